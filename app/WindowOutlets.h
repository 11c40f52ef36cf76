#pragma once

#include <QPointer>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTableView;
class QWidget;

// The main window layout's widgets, found once by their outlet names and held
// weakly. A layout without some of them (the preferences) leaves those empty.
struct WindowOutlets {
    // The outlets among the view's children; the status bar is the one of the window around the view.
    static WindowOutlets find(QWidget* view);

    QPointer<QTableView> simTableView;
    QPointer<QTableView> appTableView;
    QPointer<QTableView> downloadTableView;

    QPointer<QLineEdit> deviceType;
    QPointer<QLineEdit> deviceVersion;
    QPointer<QLineEdit> deviceUUID;
    QPointer<QLabel> appIcon;
    QPointer<QLineEdit> appName;
    QPointer<QLineEdit> appVersion;
    QPointer<QLineEdit> appBuild;
    QPointer<QLineEdit> appIdentifier;
    QPointer<QLineEdit> appUUID;
    QPointer<QLineEdit> dataModifiedDate;
    QPointer<QLineEdit> dataUUID;
    QPointer<QComboBox> appGroups;

    QPointer<QAbstractButton> deviceTerminalButton;
    QPointer<QAbstractButton> deviceFinderButton;
    QPointer<QAbstractButton> deviceClipboardButton;
    QPointer<QAbstractButton> appTerminalButton;
    QPointer<QAbstractButton> appFinderButton;
    QPointer<QAbstractButton> appClipboardButton;
    QPointer<QAbstractButton> dataTerminalButton;
    QPointer<QAbstractButton> dataFinderButton;
    QPointer<QAbstractButton> dataClipboardButton;
    QPointer<QAbstractButton> downloadTerminalButton;
    QPointer<QAbstractButton> downloadClipboardButton;
    QPointer<QAbstractButton> downloadFinderButton;
    QPointer<QAbstractButton> groupFinderButton;
    QPointer<QAbstractButton> groupTerminalButton;
    QPointer<QAbstractButton> groupClipboardButton;

    QPointer<QLineEdit> filterField;
    QPointer<QLabel> filterCount;
    QPointer<QStatusBar> statusBar;
};
