#pragma once

#include "TWDeviceSet.h"

#include <QList>
#include <QString>

#include <optional>

// Where the program finds what it reads and writes: the home, the simulator's
// device sets, Downloads and the log file. Made once at start-up from the
// environment (fromEnvironment) and handed down; tests make one on a
// temporary folder (forHome). A plain value, safe to copy to any thread.
class TWLocations {
public:
    // The home and Downloads the process sees now, the log under that home's Library/Logs.
    static TWLocations fromEnvironment();
    // Everything under one home: Downloads in it, the log under its Library/Logs.
    static TWLocations forHome(const QString& home);

    // home: as the process sees it (inside the sandbox container when sandboxed); downloads:
    // absent when the platform names none.
    TWLocations(QString home, std::optional<QString> downloads, std::optional<QString> logFile);

    // The user's home as the process sees it.
    const QString& home() const { return m_home; }
    // The user's real home: the home cut before this application's sandbox
    // container when it lies inside it.
    const QString& realHome() const { return m_realHome; }
    // ~/Library/Developer/CoreSimulator/Devices of the real home: the main device set.
    QString devicesDirectory() const;
    // The main set, the Previews set and the test-clone set, whether they exist or not.
    QList<TWDeviceSet> deviceSets() const;
    // The folder of downloaded app-data packages; absent when the platform names none.
    const std::optional<QString>& downloads() const { return m_downloads; }
    // The log file (its backup is beside it with ".0" appended); absent when the bundle has no name.
    const std::optional<QString>& logFile() const { return m_logFile; }

    // The home cut before "Library/Containers/<bundle identifier>" when that
    // occurs in it as whole components; the home itself otherwise.
    static QString realHomeOf(const QString& home, const std::optional<QString>& bundleIdentifier);

private:
    QString m_home;
    QString m_realHome;
    std::optional<QString> m_downloads;
    std::optional<QString> m_logFile;
};
