#pragma once

#include "AppDelegate.h"
#include "MainWindow.h"

#include "AlertPresenter.h"
#include "PanelPresenter.h"

// The desktop program as its entry point runs it, on a running QApplication:
// the application's names and icon, the log file where the locations put it,
// the widget panels and alerts, the application delegate with its start-up
// context, and the main window wired to it.
class DesktopProgram {
public:
    explicit DesktopProgram(TWLocations locations);
    ~DesktopProgram();
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    AppDelegate& delegate() { return m_delegate; }
    MainWindow& window() { return m_window; }

    // The start-up sequence, then the main window on screen (which asks for the first scan).
    void launch();

private:
    PanelPresenter::ScopedInstall m_panels;
    AlertPresenter::ScopedInstall m_alerts;
    AppDelegate m_delegate;
    MainWindow m_window;
};
