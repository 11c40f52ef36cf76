#pragma once

#include "ViewController.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>

#include <memory>

namespace Ui {
class Preferences;
}

// The preferences window, loaded from the layout "Preferences": the stored
// simulator devices directory, whether it can be read, and the commands to
// choose it again or to forget the permission. It is a ViewController with
// none of the main window's widgets, so the inherited parts show nothing; it
// inherits the authorization check that runs when a window appears.
class PreferenceViewController : public ViewController {
    Q_OBJECT

public:
    explicit PreferenceViewController(QWidget* parent = nullptr);
    ~PreferenceViewController() override;

    void viewDidLoad() override;

    QLineEdit* pathLabel() const { return m_pathLabel; }
    QAbstractButton* foundCheckbox() const { return m_foundCheckbox; }

public slots:
    // Forgets the stored permission and asks for the directory again.
    void selectNewAuthorize();
    // Forgets the stored permission when the check box was turned off.
    void toggleFound();

signals:
    // The user closed the window; the owner may drop this controller (later, not inside the signal).
    void windowClosed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::Preferences> m_ui;
    QPointer<QLineEdit> m_pathLabel;
    QPointer<QAbstractButton> m_foundCheckbox;
};
