#pragma once

#include "AppDelegate.h"
#include "MainWindow.h"
#include "PanelPresenter.h"
#include "RecordingWorkspace.h"
#include "ScriptedPanelPresenter.h"
#include "SimulatorHome.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"
#include "ViewController.h"
#include "Workspace.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

// A running program on a temporary simulator home: the application delegate,
// the main window loaded from its layout, a recording workspace and scripted
// panels. The home holds, in list order:
//   row 0 "iPhone 15" (UID-A, iOS 17.2): "Notes" com.example.notes with a data
//        container and two downloaded packages, and "Weather" com.example.weather
//        without a data container;
//   row 1 "iPad Air" (UID-B, iOS 16.4): "Notes" com.example.notes with a data container;
//   row 2 "iPhone SE" (UID-C, iOS 15.5): no applications.
class MainWindowTest : public testing::Test {
protected:
    static const QString kDeviceA;
    static const QString kDeviceB;
    static const QString kDeviceC;
    static const QString kNotes;
    static const QString kWeather;

    void SetUp() override;
    void TearDown() override;

    // Writes the home described above.
    void populateHome();
    // Creates the delegate and the main window and runs the start-up sequence.
    void launch();
    // Shows the window, which checks access and runs the first scan, and waits for that scan.
    void showWindow();
    // The three above: the program running on the home described above, its first scan shown.
    void startOnPopulatedHome();
    // Runs a scan as the refresh command does and waits until the window followed it.
    void rescan();
    // Lets the queued reloads and syncData run.
    void settle();
    void selectRow(const QString& table, int row);
    void clearSelection(const QString& table);

    ViewController* controller() const { return window->viewController(); }
    QLineEdit* field(const QString& name) const;
    QAbstractButton* button(const QString& name) const;
    QTableView* table(const QString& name) const;
    QLabel* icon() const;
    QAction* menuItem(const QString& name) const;

    QString devicePath(const QString& uid) const { return home.devicesPath() + u'/' + uid; }

    // The fifteen folder buttons and the ten detail fields, by outlet name.
    static const QStringList kButtons;
    static const QStringList kFields;

    SimulatorHome home;
    QString notesBundleA;
    QString notesContainerA;
    QString notesContainerB;
    QString olderPackage;
    QString newerPackage;

    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    std::shared_ptr<ScriptedPanelPresenter> panels = std::make_shared<ScriptedPanelPresenter>();
    Workspace::ScopedInstall installedWorkspace{workspace};
    PanelPresenter::ScopedInstall installedPanels{panels};
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<MainWindow> window;
    int scans = 0;

private:
    QObject m_observer;
};
