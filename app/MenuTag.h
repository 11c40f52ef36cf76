#pragma once

// The integer tags that tell the menu items apart; the window layout sets them
// on the items as the property "tag". The folder tags name the directory an
// item acts on.
enum class MenuTag : int {
    None = 0,
    DeviceFolder = 1,
    ApplicationBundle = 2,
    DataContainer = 3,
    DownloadedPackage = 4,
    // The selected application's preferences: enabled when it has a data container.
    ApplicationPreferences = 5,
    MainWindow = 10,
    OnlineHelp = 20,
    BugReport = 21,
};
