#pragma once

#include "ViewController.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace Ui {
class Preferences;
}

// The preferences window, loaded from the layout "Preferences": the stored
// simulator devices directory, whether it can be read, and the commands to
// choose it again or to forget the permission; whether the preview and test
// device sets are listed; and the terminal every Terminal action opens (one
// found on this system, or a custom command: a program and its arguments,
// with {dir} standing for the folder, run without a shell). Each choice is
// written to the user defaults as it is made. It is a ViewController with
// none of the main window's widgets, so the inherited parts show nothing; it
// inherits the authorization check that runs when a window appears.
class PreferenceViewController : public ViewController {
    Q_OBJECT

public:
    explicit PreferenceViewController(TWAppContext& context, QWidget* parent = nullptr);
    ~PreferenceViewController() override;

    void viewDidLoad() override;

    QLineEdit* pathLabel() const { return m_pathLabel; }
    QAbstractButton* foundCheckbox() const { return m_foundCheckbox; }
    QAbstractButton* showAdditionalDeviceSets() const { return m_showAdditionalDeviceSets; }
    QComboBox* terminalChoice() const { return m_terminalChoice; }
    QLineEdit* terminalCommand() const { return m_terminalCommand; }

    // A command as the custom-command field shows it: arguments with blanks or quotes are quoted.
    static QString commandText(const QStringList& command);
    // The field's text as a program and its arguments, split as commandText joins them.
    static QStringList commandFromText(const QString& text);

public slots:
    // Forgets the stored permission and asks for the directory again.
    void selectNewAuthorize();
    // Forgets the stored permission when the check box was turned off.
    void toggleFound();
    // Stores the state of the check box for the preview and test device sets and rescans.
    void toggleAdditionalDeviceSets();
    // Stores the chosen terminal: none for the automatic choice, a program name, or "custom".
    void terminalChosen();
    // Stores the custom command, or removes it when the field is empty.
    void terminalCommandEdited();

private:
    void loadDeviceSets();
    void loadTerminal();

    std::unique_ptr<Ui::Preferences> m_ui;
    QPointer<QLineEdit> m_pathLabel;
    QPointer<QAbstractButton> m_foundCheckbox;
    QPointer<QAbstractButton> m_showAdditionalDeviceSets;
    QPointer<QComboBox> m_terminalChoice;
    QPointer<QLineEdit> m_terminalCommand;
};
