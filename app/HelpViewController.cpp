#include "HelpViewController.h"

#include "ui_HelpWindow.h"

#include "CloseShortcuts.h"

#include "Bundle.h"
#include "DXLCLLogFile.h"
#include "FileManager.h"
#include "Localization.h"
#include "RtfReader.h"
#include "TWAppGlobal.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QLayout>
#include <QTextDocument>
#include <QTextOption>

namespace {

// The help texts are a few pages; a larger resource is not one of them.
constexpr qint64 kMaximumHelpTextSize = 4 * 1024 * 1024;

// The help text of one form as styled text; an empty text when the resource
// is missing or is not RTF.
std::unique_ptr<QTextDocument> readHelpText(const QString& name)
{
    const std::optional<QString> path = Bundle::mainBundle()->pathForResource(name, QStringLiteral("rtf"));
    const std::optional<QByteArray> bytes = path ? FileManager::contentsOfRegularFile(*path, kMaximumHelpTextSize) : std::nullopt;
    std::unique_ptr<QTextDocument> text;
    if (bytes)
        text = RtfReader::documentFromData(*bytes);
    if (!text) {
        DXLogWarn("help text %@.rtf could not be read", name);
        text = std::make_unique<QTextDocument>();
    }
    return text;
}

// The segments of a segmented control, in layout order.
QList<QAbstractButton*> segmentsOf(const QWidget* segmentedControl)
{
    QList<QAbstractButton*> segments;
    const QLayout* layout = segmentedControl ? segmentedControl->layout() : nullptr;
    for (int index = 0; layout && index < layout->count(); ++index) {
        auto* button = qobject_cast<QAbstractButton*>(layout->itemAt(index)->widget());
        if (button && button->isCheckable())
            segments.append(button);
    }
    return segments;
}

}

HelpViewController::HelpViewController(QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::HelpWindow>())
{
    m_ui->setupUi(this);
    m_textView = m_ui->textView;
    m_languageChoice = m_ui->languageChoice;
    m_saveButton = m_ui->saveButton;

    for (QAbstractButton* segment : segmentsOf(m_languageChoice)) {
        connect(segment, &QAbstractButton::toggled, this, [this](bool checked) {
            // Only the segment that became checked reports, so one choice is one action.
            if (checked)
                languageChanged(m_languageChoice);
        });
    }
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveHeader(); });
    CloseShortcuts::install(this);

    viewDidLoad();
}

HelpViewController::~HelpViewController() = default;

QTextBrowser* HelpViewController::textView() const
{
    return m_textView;
}

QWidget* HelpViewController::languageChoice() const
{
    return m_languageChoice;
}

QPushButton* HelpViewController::saveButton() const
{
    return m_saveButton;
}

void HelpViewController::viewDidLoad()
{
    m_showSwift = false;
    updateText();
}

void HelpViewController::updateText()
{
    std::unique_ptr<QTextDocument> text = readHelpText(m_showSwift ? QStringLiteral("helpswift" TARNWICK_HELP_PLATFORM)
                                                                   : QStringLiteral("helpdialog" TARNWICK_HELP_PLATFORM));
    if (m_saveButton) {
        m_saveButton->setText(Localization::localizedString(m_showSwift ? QStringLiteral("Save Swift")
                                                                        : QStringLiteral("Save Header")));
    }
    showHelpText(std::move(text));
}

void HelpViewController::languageChanged(QWidget* sender)
{
    m_showSwift = selectedSegment(sender) == 1;
    updateText();
}

void HelpViewController::saveHeader()
{
    if (m_showSwift)
        TWAppGlobal::saveSwiftFile();
    else
        TWAppGlobal::saveHeaderFile();
}

int HelpViewController::selectedSegment(const QWidget* segmentedControl)
{
    const QList<QAbstractButton*> segments = segmentsOf(segmentedControl);
    for (qsizetype index = 0; index < segments.size(); ++index) {
        if (segments[index]->isChecked())
            return int(index);
    }
    return -1;
}

// The text view shows a document it does not own; this one belongs to the view,
// and the one it replaces goes.
void HelpViewController::showHelpText(std::unique_ptr<QTextDocument> text)
{
    if (!m_textView)
        return;
    text->setDocumentMargin(12);
    // Tabs in the help texts set list markers off from their items, not columns.
    QTextOption option = text->defaultTextOption();
    option.setTabStopDistance(26);
    text->setDefaultTextOption(option);
    text->setParent(m_textView);
    QTextDocument* previous = m_shownText;
    m_shownText = text.release();
    m_textView->setDocument(m_shownText);
    delete previous;
}
