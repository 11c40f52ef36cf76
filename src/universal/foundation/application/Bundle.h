#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// An application bundle's facts: its info dictionary (CFBundleName,
// CFBundleExecutable, CFBundleIdentifier, CFBundleShortVersionString,
// CFBundleVersion) and where its resources are. The main bundle's
// CFBundleShortVersionString is the project's version, the one its AppStream
// metainfo states; its CFBundleVersion is the build number (the commit count
// of the build's source tree), which the log's banner shows and the version check
// sends; the version alert shows both, "1.0.0 (198)".
class Bundle {
public:
    Bundle(QVariantMap infoDictionary, QString resourcePath);

    // The running program's bundle.
    static std::shared_ptr<const Bundle> mainBundle();

    const QVariantMap& infoDictionary() const { return m_infoDictionary; }
    QVariant objectForInfoDictionaryKey(const QString& key) const;
    std::optional<QString> bundleIdentifier() const;

    // The resource directory: "Resources" beside the executable in the build
    // tree, the installed data directory's "tarnwick" (share/tarnwick beside bin) when installed.
    const QString& resourcePath() const { return m_resourcePath; }
    // The path of "name.type" in the resource directory, absent when there is no such file.
    std::optional<QString> pathForResource(const QString& name, const QString& type) const;

private:
    QVariantMap m_infoDictionary;
    QString m_resourcePath;
};
