#pragma once

#include <QList>
#include <QString>

// User-defaults key (bool, default true): whether the Previews and test-clone
// device sets are listed beside the main devices directory.
inline const QString kShowAdditionalDeviceSets = QStringLiteral("kShowAdditionalDeviceSets");

// One directory of simulator devices and the name it is known by: "devices"
// (CoreSimulator's own set), "previews" (the Previews devices) or "tests"
// (the clones made for parallel testing).
class TWDeviceSet {
public:
    static const QString kDevices;
    static const QString kPreviews;
    static const QString kTests;

    TWDeviceSet(QString name, QString path);

    // Whether the user defaults ask for the Previews and test-clone sets to be listed.
    static bool showsAdditionalDeviceSets();

    const QString& name() const { return m_name; }
    const QString& path() const { return m_path; }
    bool isMainSet() const { return m_name == kDevices; }

    bool operator==(const TWDeviceSet& other) const = default;

private:
    QString m_name;
    QString m_path;
};
