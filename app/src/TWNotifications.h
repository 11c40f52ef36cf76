#pragma once

#include <QString>

// The names of the program's notifications on the default notification
// centre; all are posted on the main thread.

// The organizer replaced its device list (no object).
inline const QString kNotifyOrganizerListChanged = QStringLiteral("kNotifyOrganizerListChanged");
// How many of the directories the inventory needs watched are watched changed (no object).
inline const QString kNotifyWatchCoverageChanged = QStringLiteral("kNotifyWatchCoverageChanged");
// The device table's selection changed (no object).
inline const QString kNotifyDeviceChanged = QStringLiteral("kNotifyDeviceChanged");
// The application table's selection changed (no object).
inline const QString kNotifyApplicationChanged = QStringLiteral("kNotifyApplicationChanged");
// The download table's selection or package list changed (no object).
inline const QString NotifyDownloadChanged = QStringLiteral("NotifyDownloadChanged");
// A folder menu command; the object is the action identifier text, such as "datafinder".
inline const QString kExecuteAction = QStringLiteral("kExecuteAction");
