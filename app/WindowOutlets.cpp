#include "WindowOutlets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>

WindowOutlets WindowOutlets::find(QWidget* view)
{
    WindowOutlets outlets;
    const auto outlet = [view]<typename T>(QPointer<T>& field, const char* name) {
        field = view->findChild<T*>(QLatin1StringView(name));
    };
    outlet(outlets.simTableView, "simTableView");
    outlet(outlets.appTableView, "appTableView");
    outlet(outlets.downloadTableView, "downloadTableView");
    outlet(outlets.deviceType, "deviceType");
    outlet(outlets.deviceVersion, "deviceVersion");
    outlet(outlets.deviceUUID, "deviceUUID");
    outlet(outlets.appIcon, "appIcon");
    outlet(outlets.appName, "appName");
    outlet(outlets.appVersion, "appVersion");
    outlet(outlets.appBuild, "appBuild");
    outlet(outlets.appIdentifier, "appIdentifier");
    outlet(outlets.appUUID, "appUUID");
    outlet(outlets.dataModifiedDate, "dataModifiedDate");
    outlet(outlets.dataUUID, "dataUUID");
    outlet(outlets.appGroups, "appGroups");
    outlet(outlets.deviceTerminalButton, "deviceTerminalButton");
    outlet(outlets.deviceFinderButton, "deviceFinderButton");
    outlet(outlets.deviceClipboardButton, "deviceClipboardButton");
    outlet(outlets.appTerminalButton, "appTerminalButton");
    outlet(outlets.appFinderButton, "appFinderButton");
    outlet(outlets.appClipboardButton, "appClipboardButton");
    outlet(outlets.dataTerminalButton, "dataTerminalButton");
    outlet(outlets.dataFinderButton, "dataFinderButton");
    outlet(outlets.dataClipboardButton, "dataClipboardButton");
    outlet(outlets.downloadTerminalButton, "downloadTerminalButton");
    outlet(outlets.downloadClipboardButton, "downloadClipboardButton");
    outlet(outlets.downloadFinderButton, "downloadFinderButton");
    outlet(outlets.groupFinderButton, "groupFinderButton");
    outlet(outlets.groupTerminalButton, "groupTerminalButton");
    outlet(outlets.groupClipboardButton, "groupClipboardButton");
    outlet(outlets.filterField, "filterField");
    outlet(outlets.filterCount, "filterCount");
    // The preferences window has no status bar of its own.
    if (QWidget* frame = view->window(); frame != view)
        outlets.statusBar = frame->findChild<QStatusBar*>(QStringLiteral("statusBar"));
    return outlets;
}
