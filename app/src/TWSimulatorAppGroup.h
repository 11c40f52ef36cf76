#pragma once

#include <QString>

// One app-group container of a device: a directory under
// data/Containers/Shared/AppGroup shared by the applications whose
// entitlements list its group identifier. Built by the scan, never changed.
class TWSimulatorAppGroup {
public:
    TWSimulatorAppGroup(QString identifier, QString directory);

    // The group identifier, "group.…", as the container's metadata names it.
    const QString& identifier() const { return m_identifier; }
    // The container directory that the window opens, shows or copies.
    const QString& directory() const { return m_directory; }

private:
    QString m_identifier;
    QString m_directory;
};
