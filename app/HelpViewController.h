#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QPushButton;
class QTextBrowser;
class QTextDocument;

namespace Ui {
class HelpWindow;
}

// The help window: a two-segment choice between the Objective-C header and
// the Swift form of the marker snippet, the help text for the chosen form
// (styled text read from the resources "helpdialog.rtf" and "helpswift.rtf", on
// macOS their "_macos" forms, which speak of Finder and Terminal),
// and a button that saves the chosen snippet (TWAppGlobal saveHeaderFile /
// saveSwiftFile). Loaded from the layout "HelpWindow"; it starts on the header
// form, segment 0, which the layout shows selected.
class HelpViewController : public QWidget {
    Q_OBJECT

public:
    explicit HelpViewController(QWidget* parent = nullptr);
    ~HelpViewController() override;

    // The layout's widgets; null once a widget is gone.
    QTextBrowser* textView() const;
    // A segmented control: its segments are its checkable buttons, in layout order.
    QWidget* languageChoice() const;
    QPushButton* saveButton() const;

    // True for the Swift form, false for the header form.
    bool showSwift() const { return m_showSwift; }
    void setShowSwift(bool showSwift) { m_showSwift = showSwift; }

    // Shows the help text of the chosen form and names the form on the save button.
    void updateText();

    // Action of the segmented control: segment 1 is the Swift form.
    void languageChanged(QWidget* sender);
    // Action of the save button, for both forms.
    void saveHeader();

    // The index of the checked segment of a segmented control; -1 when none is.
    static int selectedSegment(const QWidget* segmentedControl);

private:
    void viewDidLoad();
    void showHelpText(std::unique_ptr<QTextDocument> text);

    std::unique_ptr<Ui::HelpWindow> m_ui;
    QPointer<QTextBrowser> m_textView;
    QPointer<QWidget> m_languageChoice;
    QPointer<QPushButton> m_saveButton;
    bool m_showSwift = false;
    QPointer<QTextDocument> m_shownText;
};
