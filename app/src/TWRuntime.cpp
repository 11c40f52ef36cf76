/*
 * Reads a platform and version out of an identifier piece, and gives the text and the list order
 * for the result. A piece that cannot be read fully is still kept as text, so an unknown runtime
 * can be shown and sorted among others of its kind.
 */
#include "TWRuntime.h"

#include "Localization.h"

#include <QStringList>

#include <array>
#include <utility>

namespace {

// The prefix includes its dash, so what follows it is the version. Two prefixes may share a
// platform, which makes "xrOS-1-0" and "visionOS-1-0" equal runtimes.
struct PlatformName {
    TWRuntime::Platform platform;
    QLatin1StringView prefix;
    QLatin1StringView name;
};

// "xrOS" is how the runtime identifiers name visionOS.
constexpr std::array kPlatforms = {
    PlatformName{TWRuntime::Platform::iOS, QLatin1StringView("iOS-"), QLatin1StringView("iOS")},
    PlatformName{TWRuntime::Platform::watchOS, QLatin1StringView("watchOS-"), QLatin1StringView("watchOS")},
    PlatformName{TWRuntime::Platform::tvOS, QLatin1StringView("tvOS-"), QLatin1StringView("tvOS")},
    PlatformName{TWRuntime::Platform::visionOS, QLatin1StringView("xrOS-"), QLatin1StringView("visionOS")},
    PlatformName{TWRuntime::Platform::visionOS, QLatin1StringView("visionOS-"), QLatin1StringView("visionOS")},
};

// "17-2" as 17.2; absent when any part is not a number.
std::optional<QVersionNumber> versionOf(const QString& text)
{
    QList<int> parts;
    // An empty part is no number either, so a bare "iOS-" or a doubled dash gives no version.
    for (const QString& part : text.split(u'-')) {
        bool number = false;
        const int value = part.toInt(&number);
        if (!number || value < 0)
            return std::nullopt;
        parts << value;
    }
    return QVersionNumber(parts);
}

}

TWRuntime TWRuntime::fromIdentifierPiece(const std::optional<QString>& piece)
{
    TWRuntime runtime;
    if (!piece)
        return runtime;
    // Kept for known platforms too: text() takes an empty piece to mean that there is no runtime.
    runtime.m_piece = QString(*piece).replace(u'-', u'.');
    for (const PlatformName& known : kPlatforms) {
        if (!piece->startsWith(known.prefix))
            continue;
        if (const std::optional<QVersionNumber> version = versionOf(piece->mid(known.prefix.size()))) {
            runtime.m_platform = known.platform;
            runtime.m_version = *version;
            runtime.m_known = true;
        }
        // No prefix begins with another, so no later entry could match. With an unreadable version
        // the runtime stays unknown: "iOS-beta" shows as "iOS.beta".
        break;
    }
    return runtime;
}

QString TWRuntime::text() const
{
    if (m_piece.isEmpty())
        return Localization::localizedString(QStringLiteral("Unknown"));
    if (!m_known)
        return m_piece;
    if (m_platform == Platform::iOS)
        return m_version.toString();
    for (const PlatformName& known : kPlatforms) {
        if (known.platform == m_platform)
            return known.name + u' ' + m_version.toString();
    }
    return m_piece;
}

std::weak_ordering TWRuntime::operator<=>(const TWRuntime& other) const
{
    // Known runtimes come before unknown ones.
    if (m_known != other.m_known)
        return m_known ? std::weak_ordering::less : std::weak_ordering::greater;
    // The operands are swapped for descending order, which puts a device without a runtime last.
    if (!m_known)
        return QString::compare(other.m_piece, m_piece) <=> 0;
    if (m_platform != other.m_platform)
        return m_platform <=> other.m_platform;
    // Swapped as well: for 17.2 against 16.4 this compares 16.4 with 17.2, gives less, and so
    // lists 17.2 first.
    return QVersionNumber::compare(other.m_version, m_version) <=> 0;
}
