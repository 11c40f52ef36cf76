#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

class TWDocumentsSurveys;

// A snapshot of one application's data: a simulator data container, or an
// app-data package downloaded from a device. Built from disk and never
// changed afterwards.
class TWSimulatorDataContainer {
public:
    // How a simulator container was tied to its application.
    enum class Source {
        // A ".simneedle.<identifier>" entry in its Documents.
        Marker,
        // The device's launch-services map.
        Map,
        // The container's own metadata property list.
        Metadata,
    };

    // The container an entry of the launch-services map's "User" section names; null when
    // the entry lacks its "Container" or "CFBundleIdentifier" text or nothing is at that path.
    static std::shared_ptr<TWSimulatorDataContainer> containerForAppInfo(const QVariantMap& appInfo);
    static std::shared_ptr<TWSimulatorDataContainer> containerForAppInfo(const QVariantMap& appInfo,
                                                                         TWDocumentsSurveys& surveys);
    // The container of that name under basePath, tied to an application by the
    // ".simneedle.<identifier>" marker in its Documents; null without a marker.
    static std::shared_ptr<TWSimulatorDataContainer> containerFor(const QString& name, const QString& basePath);
    static std::shared_ptr<TWSimulatorDataContainer> containerFor(const QString& name, const QString& basePath,
                                                                  TWDocumentsSurveys& surveys);
    // The container of that name under basePath, tied to the application its metadata
    // names; null without readable metadata. Its Documents may be empty or missing.
    static std::shared_ptr<TWSimulatorDataContainer> containerForMetadata(const QString& name, const QString& basePath,
                                                                          TWDocumentsSurveys& surveys);
    // The package of that name in the Downloads folder basePath; null when its
    // AppDataInfo.plist has no "CFBundleIdentifier" text.
    static std::shared_ptr<TWSimulatorDataContainer> downloadContainerFor(const QString& name, const QString& basePath);

    TWSimulatorDataContainer(QString appIdentifier, QString containerUID, std::optional<QDateTime> lastModifiedDate,
                             QString containerDirectory, std::optional<QString> appVersion, uint64_t totalFileSize,
                             uint64_t fileCount, std::optional<Source> source = std::nullopt);

    const QString& appIdentifier() const { return m_appIdentifier; }
    const QString& containerUID() const { return m_containerUID; }
    // Latest date of the Documents entries (earliest for a package); absent when there was nothing to date.
    const std::optional<QDateTime>& lastModifiedDate() const { return m_lastModifiedDate; }
    const QString& containerDirectory() const { return m_containerDirectory; }
    // The package's "XCExecutableVersion"; absent for simulator containers.
    const std::optional<QString>& appVersion() const { return m_appVersion; }
    // Sum of the sizes of the top-level Documents entries themselves, in bytes.
    uint64_t totalFileSize() const { return m_totalFileSize; }
    // Number of top-level Documents entries.
    uint64_t fileCount() const { return m_fileCount; }
    // Which source tied a simulator container to its application; absent for a package.
    const std::optional<Source>& source() const { return m_source; }

    // The total size as "1.5 Kb": units b, Kb, Mb, Gb of 1024, one decimal.
    QString formatTotalFileSize() const;

    // The same application, folder, counts, size, date, version and source.
    bool operator==(const TWSimulatorDataContainer& other) const = default;

private:
    QString m_appIdentifier;
    QString m_containerUID;
    std::optional<QDateTime> m_lastModifiedDate;
    QString m_containerDirectory;
    std::optional<QString> m_appVersion;
    uint64_t m_totalFileSize;
    uint64_t m_fileCount;
    std::optional<Source> m_source;
};
