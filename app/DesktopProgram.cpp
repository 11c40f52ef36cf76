#include "DesktopProgram.h"

#include "WidgetAlertPresenter.h"
#include "WidgetPanelPresenter.h"

#include "Bundle.h"
#include "DXLCLLogFile.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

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

// The application's names and icon, and the log file where the locations put it: before
// anything logs, so that the banner is the first line of the run's log.
TWLocations prepareApplication(TWLocations locations)
{
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    // The desktop entry's name ties the running window to its entry and icon in the task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarnwick.Tarnwick"));
    QApplication::setWindowIcon(applicationIcon());
    if (const std::optional<QString>& logFile = locations.logFile())
        DXLCLLogFile::setPath(*logFile);
    return locations;
}

}

DesktopProgram::DesktopProgram(TWLocations locations)
    : m_panels(std::make_shared<WidgetPanelPresenter>())
    , m_alerts(std::make_shared<WidgetAlertPresenter>())
    , m_delegate(prepareApplication(std::move(locations)))
    , m_window(m_delegate.context())
{
    m_delegate.setViewController(m_window.viewController());
    m_delegate.connectMenuBar(m_window.menuBar());
}

DesktopProgram::~DesktopProgram() = default;

void DesktopProgram::launch()
{
    m_delegate.applicationDidFinishLaunching();
    m_window.show();
}
