#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// An app-data package as this program writes and reads it: a directory
// whose name ends in ".xcappdata", holding the description
// AppDataInfo.plist (the bundle identifier, the executable's version, the
// device and the date) and the application's data under AppData.
class TWDataPackage {
public:
    static inline const QString kDescriptionName = QStringLiteral("AppDataInfo.plist");
    static inline const QString kDataFolderName = QStringLiteral("AppData");
    static inline const QString kIdentifierKey = QStringLiteral("CFBundleIdentifier");
    static inline const QString kVersionKey = QStringLiteral("XCExecutableVersion");
    static inline const QString kDeviceKey = QStringLiteral("DeviceIdentifier");
    static inline const QString kDateKey = QStringLiteral("SaveDate");

    // The package at that path; absent, with why in refusal, without a description naming a bundle
    // identifier or without an AppData directory.
    static std::optional<TWDataPackage> read(const QString& directory, QString& refusal);
    // "<bundle identifier> <yyyy-MM-dd HH.mm.ss>.xcappdata", the date in local time.
    static QString fileName(const QString& identifier, const QDateTime& date);
    // The description of a package saved from a device's container at that moment; no version key
    // when the version is empty.
    static QVariantMap description(const QString& identifier, const QString& version, const QString& deviceUID,
                                   const QDateTime& date);

    const QString& directory() const { return m_directory; }
    const QString& identifier() const { return m_identifier; }
    QString dataDirectory() const;

private:
    TWDataPackage(QString directory, QString identifier);

    QString m_directory;
    QString m_identifier;
};
