#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTableView;
class QWidget;

// Takes a picture of a window once the first scan has filled it: selects a
// device and one of its applications (by UID, identifier or name; the first
// row when nothing matches), the first downloaded package if there is one,
// saves the window as a PNG file and quits the application.
class ScreenshotSession : public QObject {
    Q_OBJECT

public:
    ScreenshotSession(QWidget* window, QString device, QString application, QString path, QObject* parent = nullptr);

private:
    void selectDevice();
    void selectApplication();
    void capture();
    // Selects the row whose name or tool tip matches the text, else the first; false for an empty table.
    static bool selectRow(QTableView* table, const QString& text);

    QPointer<QWidget> m_window;
    QString m_device;
    QString m_application;
    QString m_path;
    bool m_started = false;
};
