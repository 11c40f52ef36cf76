#include "PreferenceViewController.h"

#include "ui_Preferences.h"

#include "TWAppGlobal.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"

#include "DXLCLLogFile.h"
#include "SecurityScopedBookmark.h"
#include "UserDefaults.h"

#include <QCloseEvent>

PreferenceViewController::PreferenceViewController(QWidget* parent)
    : ViewController(parent)
    , m_ui(std::make_unique<Ui::Preferences>())
{
    setWindowFlag(Qt::Window);
    m_ui->setupUi(this);
    viewDidLoad();
}

PreferenceViewController::~PreferenceViewController() = default;

void PreferenceViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_pathLabel = findChild<QLineEdit*>(QStringLiteral("pathLabel"));
    m_foundCheckbox = findChild<QAbstractButton*>(QStringLiteral("foundCheckbox"));

    const std::optional<QString> path = UserDefaults::standardUserDefaults().stringForKey(kSimulatorDeviceDirectory);
    if (m_pathLabel) {
        m_pathLabel->setText(path.value_or(QStringLiteral("Not setup")));
        m_pathLabel->setCursorPosition(0);
    }
    if (m_foundCheckbox)
        m_foundCheckbox->setChecked(!TWSimulatorDevice::requiresAccessAuthorization());
}

void PreferenceViewController::selectNewAuthorize()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(kSimulatorDeviceDirectorySecureBookmark);
    DXLogInfo("Authorization Ask %@", TWSimulatorDevice::guessBasePath());
    const std::optional<QString> directory = runDirectoryPanel();
    if (!directory)
        return;
    if (const std::optional<QByteArray> bookmark = SecurityScopedBookmark::bookmarkDataForPath(*directory))
        defaults.setObject(*bookmark, kSimulatorDeviceDirectorySecureBookmark);
    defaults.setObject(*directory, kSimulatorDeviceDirectory);
    defaults.synchronize();
    if (const std::shared_ptr<TWSimulatorOrganizer> organizer = TWAppGlobal::organizer())
        organizer->refreshAll();
    if (m_foundCheckbox)
        m_foundCheckbox->setChecked(true);
}

void PreferenceViewController::toggleFound()
{
    if (!m_foundCheckbox || m_foundCheckbox->isChecked())
        return;
    UserDefaults::standardUserDefaults().removeObjectForKey(kSimulatorDeviceDirectorySecureBookmark);
    m_foundCheckbox->setEnabled(false);
}

void PreferenceViewController::closeEvent(QCloseEvent* event)
{
    ViewController::closeEvent(event);
    if (event->isAccepted())
        emit windowClosed();
}
