#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The entitlements an application bundle was signed with, as far as the
// inventory needs them: its application groups. They come from the bundle's
// "archived-expanded-entitlements.xcent" property list, otherwise from the
// property list in the "__TEXT,__entitlements" section of the bundle's
// executable. Without entitlements an application has no groups: groups are
// never guessed from names.
class TWBundleEntitlements {
public:
    // The "com.apple.security.application-groups" texts in their order, repeats
    // left out; empty without entitlements. A file that is there but cannot be
    // read is logged and skipped.
    static QStringList applicationGroupsOfBundle(const QString& bundlePath, const std::optional<QString>& executableName);
};
