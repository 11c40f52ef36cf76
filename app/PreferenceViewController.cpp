/*
 * Runs the preferences window: access to the device directory, the switch for additional device
 * sets, and the choice of terminal. Construction sets the context, builds the layout and then
 * calls viewDidLoad, which needs both, as it reads the context and finds its widgets by name. The
 * user's choices go straight to the user defaults or the stored grant. A changed device-set switch
 * or a new grant also makes the organizer refresh, if there is one.
 */
#include "PreferenceViewController.h"

#include "ui_Preferences.h"

#include "CloseShortcuts.h"

#include "TWAppContext.h"
#include "TWDeviceSet.h"
#include "TWSimulatorOrganizer.h"

#include "TerminalCatalog.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QDialogButtonBox>
#include <QProcess>

PreferenceViewController::PreferenceViewController(TWAppContext& context, QWidget* parent)
    : ViewController(parent)
    , m_ui(std::make_unique<Ui::Preferences>())
{
    setContext(context);
    // Makes this a window of its own even when it has a parent, instead of a widget drawn inside
    // it.
    setWindowFlag(Qt::Window);
    m_ui->setupUi(this);
    // Every choice applies as it is made: the window only needs closing.
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    CloseShortcuts::install(this);
    viewDidLoad();
}

PreferenceViewController::~PreferenceViewController() = default;

void PreferenceViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_pathLabel = findChild<QLineEdit*>(QStringLiteral("pathLabel"));
    m_foundCheckbox = findChild<QAbstractButton*>(QStringLiteral("foundCheckbox"));

    TWDeviceAccess& access = context()->deviceAccess();
    // Readable means that no authorization is still required; the box starts out showing this.
    const bool readable = !access.requiresAccessAuthorization();
    if (m_pathLabel) {
        // The directory the devices are read from, or where a grant opened it.
        m_pathLabel->setText(TWDeviceAccess::grantedDirectory().value_or(access.devicesDirectory()));
        // Shows the start of a long path rather than its end.
        m_pathLabel->setCursorPosition(0);
    }
    if (m_foundCheckbox)
        m_foundCheckbox->setChecked(readable);
    // Without grants on this platform there is nothing to choose or withdraw: the box only reports.
    if (!access.asksForGrants()) {
        if (auto* authorize = findChild<QAbstractButton*>(QStringLiteral("authorizeButton")))
            authorize->hide();
        if (m_foundCheckbox)
            m_foundCheckbox->setEnabled(false);
    }
    loadDeviceSets();
    loadTerminal();
}

void PreferenceViewController::loadDeviceSets()
{
    m_showAdditionalDeviceSets = findChild<QAbstractButton*>(QStringLiteral("showAdditionalDeviceSets"));
    if (!m_showAdditionalDeviceSets)
        return;
    // Read as a raw value to tell "not stored" from "stored as false": a missing key switches the
    // box on, a stored false switches it off.
    const QVariant stored = UserDefaults::standardUserDefaults().objectForKey(kShowAdditionalDeviceSets);
    m_showAdditionalDeviceSets->setChecked(stored.isValid() ? stored.toBool() : true);
    // The clicked signal comes from the user's action and not from setChecked, so loading the
    // state does not write it back.
    connect(m_showAdditionalDeviceSets, &QAbstractButton::clicked, this, &PreferenceViewController::toggleAdditionalDeviceSets);
}

void PreferenceViewController::loadTerminal()
{
    m_terminalChoice = findChild<QComboBox*>(QStringLiteral("terminalChoice"));
    m_terminalCommand = findChild<QLineEdit*>(QStringLiteral("terminalCommand"));
    if (!m_terminalChoice || !m_terminalCommand)
        return;
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // An empty stored name counts as no choice, the same as a missing key.
    std::optional<QString> chosen = defaults.stringForKey(kTerminalApplication);
    if (chosen && chosen->isEmpty())
        chosen.reset();
    QStringList programs = TerminalCatalog::installedTerminals();
    // A stored program that is not found here any more stays visible as the choice.
    if (chosen && *chosen != TerminalCatalog::customChoice() && !programs.contains(*chosen))
        programs << *chosen;
    const QString automatic = Workspace::shared()->automaticTerminalName();
    // The automatic entry must come first and carry no data: index 0 is the fallback below, and
    // terminalChosen takes missing data as "automatic".
    m_terminalChoice->addItem(automatic.isEmpty() ? tr("Automatic (none found)") : tr("Automatic (%1)").arg(automatic));
    for (const QString& program : programs)
        m_terminalChoice->addItem(program, program);
    m_terminalChoice->addItem(tr("Custom command"), TerminalCatalog::customChoice());
    // With programs A and B the entries are 0 automatic, 1 A, 2 B and 3 custom, so a stored B
    // selects 2. Without a stored choice the index is 0, as it is when the lookup gives -1.
    const int index = chosen ? m_terminalChoice->findData(*chosen) : 0;
    m_terminalChoice->setCurrentIndex(index < 0 ? 0 : index);
    m_terminalCommand->setText(commandText(defaults.objectForKey(kTerminalCustomCommand).toStringList()));
    // The command can be edited only while the custom entry is current; terminalChosen keeps to
    // the same rule.
    m_terminalCommand->setEnabled(m_terminalChoice->currentData() == TerminalCatalog::customChoice());
    // Connected after the widgets are filled, and activated reports only choices made by the user,
    // so loading stores nothing.
    connect(m_terminalChoice, &QComboBox::activated, this, &PreferenceViewController::terminalChosen);
    connect(m_terminalCommand, &QLineEdit::editingFinished, this, &PreferenceViewController::terminalCommandEdited);
}

// Joins the words into one editable line in the quoting that QProcess::splitCommand reads. A word
// that is empty or holds a space, tab or double quote is wrapped in quotes, and a quote inside it
// is tripled: the words term and my dir become term "my dir", and a"b becomes "a"""b".
QString PreferenceViewController::commandText(const QStringList& command)
{
    QStringList words;
    for (const QString& word : command) {
        const bool plain = !word.isEmpty() && !word.contains(u' ') && !word.contains(u'"') && !word.contains(u'\t');
        words << (plain ? word : u'"' + QString(word).replace(u'"', QStringLiteral("\"\"\"")) + u'"');
    }
    return words.join(u' ');
}

// Splits at whitespace outside double quotes. No shell is involved, so variables and wildcards
// stay as typed. Blank text gives an empty list.
QStringList PreferenceViewController::commandFromText(const QString& text)
{
    return QProcess::splitCommand(text);
}

void PreferenceViewController::toggleAdditionalDeviceSets()
{
    if (!m_showAdditionalDeviceSets)
        return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Stored before the refresh, so that a read of the setting during refreshAll finds the new
    // value.
    defaults.setObject(m_showAdditionalDeviceSets->isChecked(), kShowAdditionalDeviceSets);
    defaults.synchronize();
    if (const std::shared_ptr<TWSimulatorOrganizer>& organizer = context()->organizer())
        organizer->refreshAll();
}

void PreferenceViewController::terminalChosen()
{
    if (!m_terminalChoice)
        return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The automatic entry has no data and reads as an empty string. Its key is then removed, so
    // the next load finds no choice and selects index 0.
    const QString choice = m_terminalChoice->currentData().toString();
    if (choice.isEmpty())
        defaults.removeObjectForKey(kTerminalApplication);
    else
        defaults.setObject(choice, kTerminalApplication);
    defaults.synchronize();
    if (m_terminalCommand)
        m_terminalCommand->setEnabled(choice == TerminalCatalog::customChoice());
}

// Runs when editing finishes, on Return or loss of focus, not at each keystroke. Clearing the
// field removes the stored command.
void PreferenceViewController::terminalCommandEdited()
{
    if (!m_terminalCommand)
        return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QStringList command = commandFromText(m_terminalCommand->text());
    if (command.isEmpty())
        defaults.removeObjectForKey(kTerminalCustomCommand);
    else
        defaults.setObject(command, kTerminalCustomCommand);
    defaults.synchronize();
}

void PreferenceViewController::selectNewAuthorize()
{
    // Forgotten before the panel shows, so it stays forgotten when the user cancels.
    TWDeviceAccess::forgetGrant();
    // No directory means that the user cancelled: nothing is stored and the organizer is not
    // refreshed.
    const std::optional<QString> directory = context()->deviceAccess().askForDirectory();
    if (!directory)
        return;
    // The new grant has to be in place before the organizer reads the devices again.
    TWDeviceAccess::storeGrant(directory);
    if (const std::shared_ptr<TWSimulatorOrganizer>& organizer = context()->organizer())
        organizer->refreshAll();
    if (m_foundCheckbox)
        m_foundCheckbox->setChecked(true);
}

// Acts only when the box has been cleared, which withdraws the stored grant; ticking it grants
// nothing.
void PreferenceViewController::toggleFound()
{
    if (!m_foundCheckbox || m_foundCheckbox->isChecked())
        return;
    TWDeviceAccess::forgetGrant();
    m_foundCheckbox->setEnabled(false);
}
