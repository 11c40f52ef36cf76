#include "AppDelegate.h"
#include "MainWindow.h"
#include "ScreenshotSession.h"
#include "WidgetAlertPresenter.h"
#include "WidgetPanelPresenter.h"

#include "AlertPresenter.h"
#include "Bundle.h"
#include "PanelPresenter.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <memory>

namespace {

// The icon theme's, else the sizes among the resources (the build tree, a prefix outside the theme's search path).
QIcon applicationIcon()
{
    QIcon sizes;
    const QDir icons(Bundle::mainBundle()->resourcePath() + QStringLiteral("/icons"));
    for (const QString& file : icons.entryList({QStringLiteral("*.png")}, QDir::Files))
        sizes.addFile(icons.filePath(file));
    return QIcon::fromTheme(QStringLiteral("org.tarnwick.Tarnwick"), sizes);
}

}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    // The desktop entry's name ties the running window to its entry and icon in the task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarnwick.Tarnwick"));
    QApplication::setWindowIcon(applicationIcon());
    const PanelPresenter::ScopedInstall panels(std::make_shared<WidgetPanelPresenter>());
    const AlertPresenter::ScopedInstall alerts(std::make_shared<WidgetAlertPresenter>());

    AppDelegate delegate;
    MainWindow window;
    delegate.setViewController(window.viewController());
    delegate.connectMenuBar(window.menuBar());
    delegate.applicationDidFinishLaunching();

    // For the documentation's pictures: TARNWICK_SCREENSHOT names the PNG file to
    // write once the window shows the device and application chosen by
    // TARNWICK_SELECT_DEVICE and TARNWICK_SELECT_APP, narrowed by the filter
    // TARNWICK_FILTER, with the application row's context menu open when
    // TARNWICK_CONTEXT_MENU is set.
    std::unique_ptr<ScreenshotSession> screenshot;
    if (const QString path = qEnvironmentVariable("TARNWICK_SCREENSHOT"); !path.isEmpty()) {
        ScreenshotSession::Scene scene{qEnvironmentVariable("TARNWICK_SELECT_DEVICE"), qEnvironmentVariable("TARNWICK_SELECT_APP"),
                                       qEnvironmentVariable("TARNWICK_FILTER"),
                                       !qEnvironmentVariableIsEmpty("TARNWICK_CONTEXT_MENU")};
        screenshot = std::make_unique<ScreenshotSession>(&window, std::move(scene), path);
    }

    window.show();
    return application.exec();
}
