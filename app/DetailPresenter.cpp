/*
 * Translates the chosen device, application, app group and containers into widget text and enabled
 * state. Each show method covers one group of widgets and takes a null pointer to mean that
 * nothing is chosen, so the same call fills the group or empties it. The methods share only the
 * window's outlets and keep no selection of their own, so they can be called in any order. A
 * detail field missing from the layout is skipped.
 */
#include "DetailPresenter.h"

#include "TWSimulatorAppGroup.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"

#include "FileNameCodec.h"
#include "Formatter.h"
#include "Localization.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalBlocker>

#include <initializer_list>

namespace {

// Looked up at each use, so the text follows the localization in force at that moment.
QString placeholder()
{
    return Localization::localizedString(QStringLiteral("None"), QString());
}

// A detail field's text; an absent value shows the placeholder, and the field
// says what is missing, so a screen reader reads its name, "None" and why.
void setText(QLineEdit* field, const std::optional<QString>& text, const QString& absence)
{
    if (!field)
        return;
    // Only an absent value becomes the placeholder. A value that is present but empty leaves the
    // field blank and gives no reason.
    field->setText(text.value_or(placeholder()));
    // Setting the text leaves the cursor at its end, which would scroll a long value to its tail;
    // position 0 shows its beginning.
    field->setCursorPosition(0);
    field->setAccessibleDescription(text ? QString() : absence);
}

// Taking base-class pointers lets fields, buttons and the combo box go through one call. Null
// entries are passed over.
void enable(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* widget : widgets) {
        if (widget)
            widget->setEnabled(enabled);
    }
}

}

// Holds the outlets by reference, so they must outlive the presenter; a widget pointer changed
// there is seen by the next call.
DetailPresenter::DetailPresenter(const WindowOutlets& outlets)
    : m_outlets(outlets)
{
}

void DetailPresenter::showDevice(const std::shared_ptr<TWSimulatorDevice>& device)
{
    const QString absence = tr("No device selected");
    // The device is dereferenced only in the branch where it exists; otherwise the empty optional
    // makes setText show the placeholder and the reason.
    setText(m_outlets.deviceType, device ? std::optional(device->deviceType()) : std::nullopt, absence);
    setText(m_outlets.deviceUUID, device ? std::optional(device->deviceUID()) : std::nullopt, absence);
    setText(m_outlets.deviceVersion, device ? std::optional(device->deviceRunTime()) : std::nullopt, absence);
    enable({m_outlets.deviceVersion, m_outlets.deviceUUID, m_outlets.deviceType, m_outlets.deviceTerminalButton,
            m_outlets.deviceFinderButton, m_outlets.deviceClipboardButton},
           device != nullptr);
}

void DetailPresenter::showApplication(const std::shared_ptr<TWSimulatorApplication>& application)
{
    const QString absence = tr("No application selected");
    setText(m_outlets.appVersion, application ? std::optional(application->version()) : std::nullopt, absence);
    setText(m_outlets.appBuild, application ? std::optional(application->build()) : std::nullopt, absence);
    setText(m_outlets.appIdentifier, application ? std::optional(application->appIdentifier()) : std::nullopt, absence);
    setText(m_outlets.appUUID, application ? std::optional(application->appBundleUID()) : std::nullopt, absence);
    // The name is itself optional. An application without one gets a blank field, because "None"
    // here would wrongly say that no application is selected.
    setText(m_outlets.appName, application ? std::optional(application->displayName().value_or(QString())) : std::nullopt,
            absence);
    if (m_outlets.appIcon) {
        // A null image stands for no application as well as for an application without an icon;
        // both clear the label, so the previous application's icon does not linger.
        const QImage icon = application ? application->icon() : QImage();
        if (icon.isNull())
            m_outlets.appIcon->clear();
        else
            m_outlets.appIcon->setPixmap(QPixmap::fromImage(icon));
    }
    enable({m_outlets.appName, m_outlets.appBuild, m_outlets.appIdentifier, m_outlets.appVersion, m_outlets.appUUID,
            m_outlets.appFinderButton, m_outlets.appClipboardButton, m_outlets.appTerminalButton},
           application != nullptr);
}

void DetailPresenter::showAppGroups(const std::shared_ptr<TWSimulatorApplication>& application,
                                    const std::shared_ptr<const TWSimulatorAppGroup>& chosen)
{
    if (QComboBox* choice = m_outlets.appGroups) {
        // Refilling the box and setting its index would emit change signals as if the user had
        // chosen. They stay blocked until the end of this block.
        const QSignalBlocker quiet(choice);
        fillAppGroupChoice(application);
        // Looks the group up by its item data; an identifier that is not listed gives -1, which
        // leaves the box without a current item.
        if (chosen)
            choice->setCurrentIndex(choice->findData(chosen->identifier()));
        choice->setAccessibleDescription(
            chosen ? QString() : application ? tr("The application has no app groups") : tr("No application selected"));
    }
    // The chosen group decides, not the application: an application without groups leaves the box
    // disabled on its placeholder.
    enable({m_outlets.appGroups, m_outlets.groupFinderButton, m_outlets.groupTerminalButton, m_outlets.groupClipboardButton},
           chosen != nullptr);
}

// Needs a non-null combo box, which showAppGroups checks first, along with blocking its signals.
void DetailPresenter::fillAppGroupChoice(const std::shared_ptr<TWSimulatorApplication>& application)
{
    // A named empty list gives the loops below something to run over when there is no application.
    const TWSimulatorApplication::AppGroupList none;
    const TWSimulatorApplication::AppGroupList& groups = application ? application->appGroups() : none;
    QComboBox* choice = m_outlets.appGroups;
    QStringList identifiers;
    for (const std::shared_ptr<const TWSimulatorAppGroup>& group : groups)
        identifiers << group->identifier();
    // Compares item data, not labels. The placeholder carries no data and reads as an empty
    // string, so a box showing "None" gives one empty entry and does not match a single real
    // identifier. An empty group list skips the shortcut: a box that has no items yet would
    // otherwise match it and stay without its placeholder.
    QStringList shown;
    for (int index = 0; index < choice->count(); ++index)
        shown << choice->itemData(index).toString();
    // The same groups stay as they are, so an open choice is not disturbed by a sync.
    if (!groups.empty() && shown == identifiers)
        return;
    choice->clear();
    for (const std::shared_ptr<const TWSimulatorAppGroup>& group : groups) {
        // The identifier serves as label and as data; the data is what findData and the comparison
        // above read.
        choice->addItem(group->identifier(), group->identifier());
        choice->setItemData(choice->count() - 1, FileNameCodec::displayText(group->directory()), Qt::ToolTipRole);
    }
    if (groups.empty())
        choice->addItem(placeholder());
}

void DetailPresenter::showDataContainer(const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    const QString absence = tr("The application has no data container");
    setText(m_outlets.dataUUID, container ? std::optional(container->containerUID()) : std::nullopt, absence);
    setText(m_outlets.dataModifiedDate,
            container ? std::optional(Formatter::format("%@", container->lastModifiedDate())) : std::nullopt, absence);
    enable({m_outlets.dataUUID, m_outlets.dataFinderButton, m_outlets.dataModifiedDate, m_outlets.dataClipboardButton,
            m_outlets.dataTerminalButton},
           container != nullptr);
}

// A package has no text fields here, only its three buttons.
void DetailPresenter::showPackage(const std::shared_ptr<TWSimulatorDataContainer>& package)
{
    enable({m_outlets.downloadFinderButton, m_outlets.downloadClipboardButton, m_outlets.downloadTerminalButton},
           package != nullptr);
}
