/*
 * Runs the desktop application: it installs the file panels and alerts, joins the delegate to the
 * main window and hands control to Qt's event loop. The delegate gets its view controller and menu
 * bar before it is told that launching finished. An optional screenshot session is then set up on
 * the same window.
 */
#include "AppDelegate.h"
#include "MainWindow.h"
#include "ScreenshotSession.h"
#include "WidgetAlertPresenter.h"
#include "WidgetPanelPresenter.h"

#include "AlertPresenter.h"
#include "PanelPresenter.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    // Qt widgets need this object first; declared first, it is also destroyed last, after the
    // window and delegate.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    const PanelPresenter::ScopedInstall panels(std::make_shared<WidgetPanelPresenter>());
    const AlertPresenter::ScopedInstall alerts(std::make_shared<WidgetAlertPresenter>());

    AppDelegate delegate;
    MainWindow window;
    delegate.setViewController(window.viewController());
    delegate.connectMenuBar(window.menuBar());
    delegate.applicationDidFinishLaunching();

    // For the documentation's picture: TARNWICK_SCREENSHOT names the PNG file to
    // write once the window shows the device and application chosen by
    // TARNWICK_SELECT_DEVICE and TARNWICK_SELECT_APP.
    std::unique_ptr<ScreenshotSession> screenshot;
    if (const QString path = qEnvironmentVariable("TARNWICK_SCREENSHOT"); !path.isEmpty())
        screenshot = std::make_unique<ScreenshotSession>(&window, qEnvironmentVariable("TARNWICK_SELECT_DEVICE"),
                                                         qEnvironmentVariable("TARNWICK_SELECT_APP"), path);

    window.show();
    return application.exec();
}
