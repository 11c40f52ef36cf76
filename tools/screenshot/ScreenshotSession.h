#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QMenu;
class QPixmap;
class QTableView;
class QWidget;

// Takes a picture of a window once the first scan has filled it: types the
// filter text if one is given, selects a device and one of its applications
// (by UID, identifier or name; the first row when nothing matches), the first
// downloaded package if there is one, opens the application row's context menu
// if asked to, or the application's preferences or database viewer, saves the
// window (or that viewer) as a PNG file and quits the application. With the
// menu open, the picture is taken of the screen around the window, since the
// menu is a window of its own.
class ScreenshotSession : public QObject {
    Q_OBJECT

public:
    struct Scene {
        QString device;
        QString application;
        QString filter;
        bool contextMenu = false;
        // "preferences" or "database" pictures that viewer of the chosen application instead.
        QString viewer;
    };

    ScreenshotSession(QWidget* window, Scene scene, QString path, QObject* parent = nullptr);
    ~ScreenshotSession() override;

private:
    void selectDevice();
    void openContextMenu();
    void openViewer();
    void selectApplication();
    void capture();
    // The window alone, or the screen around it and its open menu.
    QPixmap picture() const;
    // Selects the row whose name or tool tip matches the text, else the first; false for an empty table.
    static bool selectRow(QTableView* table, const QString& text);

    QPointer<QWidget> m_window;
    Scene m_scene;
    QString m_path;
    std::unique_ptr<QMenu> m_menu;
    QPointer<QWidget> m_viewer;
    bool m_started = false;
};
