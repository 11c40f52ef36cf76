/*
 * Checks the help window, the texts it shows and the marker snippets it saves. The window tests
 * switch between the header and Swift forms with mouse clicks, then compare the text view, the
 * save button and the saved file with the bundled resources. A scripted presenter supplies the
 * save path, and the log is redirected into a temporary directory so that its lines can be read
 * back. The remaining tests need no window: they read each help text with the RTF reader and look
 * into the snippets, one of which is also passed to clang.
 */
#include "HelpViewController.h"

#include "Bundle.h"
#include "DXLCLLogFile.h"
#include "Localization.h"
#include "RtfReader.h"
#include "ScriptedPanelPresenter.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A missing resource fails the test here with its name, and the empty result lets the caller
// finish without dereferencing a missing path.
QByteArray resource(const QString& name, const QString& type)
{
    const std::optional<QString> path = Bundle::mainBundle()->pathForResource(name, type);
    EXPECT_TRUE(path.has_value()) << "missing resource " << name.toStdString() << '.' << type.toStdString();
    return path ? TestSupport::readFile(*path) : QByteArray();
}

// Reads the resource with RtfReader and gives an empty text if it can't be parsed. Comparing the
// window with this alone could pass on two empty texts, so the tests also look for a known phrase.
QString helpText(const QString& name)
{
    const std::unique_ptr<QTextDocument> document = RtfReader::documentFromData(resource(name, QStringLiteral("rtf")));
    return document ? document->toPlainText() : QString();
}

// The log and the string table are shared by the whole program, so SetUp puts both into a known
// state and TearDown undoes it for the tests that follow.
class HelpViewControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        // The log goes into a subdirectory, so the tests that list the files directly in the
        // temporary directory see only what was saved.
        DXLCLLogFile::setPath(directory.filePath(QStringLiteral("Logs/Test.log")));
        DXLCLLogFile::setMirrorsToStdErr(false);
        // An empty table makes the English keys themselves appear as titles, which is what the
        // comparisons expect.
        Localization::setTable({});
        controller.show();
        // The tests click with simulated mouse events, so the window has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller));
    }

    void TearDown() override
    {
        Localization::setTable({});
        DXLCLLogFile::reset();
    }

    QAbstractButton* segment(const char* name) const
    {
        auto* button = controller.languageChoice()->findChild<QAbstractButton*>(QLatin1StringView(name));
        EXPECT_NE(button, nullptr) << name;
        return button;
    }

    // Sends a press and a release through the event system, so a disabled button would not react,
    // as with a real user.
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    QString shownText() const { return controller.textView()->document()->toPlainText(); }

    // The order of these members matters: the presenter is installed before the controller is
    // built, and since destruction runs in reverse, the controller goes first and the temporary
    // directory last.
    QTemporaryDir directory;
    std::shared_ptr<ScriptedPanelPresenter> presenter = std::make_shared<ScriptedPanelPresenter>();
    PanelPresenter::ScopedInstall installedPanels{presenter};
    HelpViewController controller;
};

}

TEST_F(HelpViewControllerTest, OpensOnTheHeaderForm)
{
    EXPECT_EQ(controller.objectName(), QStringLiteral("HelpWindow"));
    EXPECT_FALSE(controller.showSwift());
    EXPECT_EQ(HelpViewController::selectedSegment(controller.languageChoice()), 0);
    EXPECT_EQ(controller.saveButton()->text(), QStringLiteral("Save Header"));
    EXPECT_EQ(shownText(), helpText(QStringLiteral("helpdialog")));
    EXPECT_TRUE(shownText().contains(QStringLiteral("#import \"dxneedle.h\""))) << shownText().toStdString();
}

TEST_F(HelpViewControllerTest, SegmentsSwitchTheTextAndTheButtonTitle)
{
    click(segment("swiftSegment"));
    EXPECT_TRUE(controller.showSwift());
    EXPECT_EQ(HelpViewController::selectedSegment(controller.languageChoice()), 1);
    EXPECT_EQ(controller.saveButton()->text(), QStringLiteral("Save Swift"));
    EXPECT_EQ(shownText(), helpText(QStringLiteral("helpswift")));
    EXPECT_TRUE(shownText().contains(QStringLiteral("DXNeedle.plant()")));

    // Switching back shows that the header form is restored in full and not only set up once at
    // the start.
    click(segment("headerSegment"));
    EXPECT_FALSE(controller.showSwift());
    EXPECT_EQ(controller.saveButton()->text(), QStringLiteral("Save Header"));
    EXPECT_EQ(shownText(), helpText(QStringLiteral("helpdialog")));
}

TEST_F(HelpViewControllerTest, ButtonTitleComesFromTheStringTable)
{
    // The window is already showing the old title, so updateText is called to apply the new table.
    // The Swift title then has to come from the table through the click alone.
    Localization::setTable({{QStringLiteral("Save Header"), QStringLiteral("Header sichern")},
                            {QStringLiteral("Save Swift"), QStringLiteral("Swift sichern")}});
    controller.updateText();
    EXPECT_EQ(controller.saveButton()->text(), QStringLiteral("Header sichern"));
    click(segment("swiftSegment"));
    EXPECT_EQ(controller.saveButton()->text(), QStringLiteral("Swift sichern"));
}

TEST_F(HelpViewControllerTest, HelpTextsShowHeadingsBoldAndCodeInFixedPitch)
{
    for (const char* form : {"headerSegment", "swiftSegment"}) {
        click(segment(form));
        // Both flags start anew for each form, so one form can't pass on the strength of the
        // other. A single hit is enough, since the word may also occur in running text that isn't
        // in fixed pitch.
        bool sawBold = false;
        bool sawCode = false;
        const QTextDocument* document = controller.textView()->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (it.fragment().text().contains(u"simneedle"))
                    sawCode = sawCode || format.fontFixedPitch();
                if (format.fontWeight() == QFont::Bold)
                    sawBold = true;
            }
        }
        EXPECT_TRUE(sawBold) << form;
        EXPECT_TRUE(sawCode) << form;
    }
}

TEST_F(HelpViewControllerTest, SavingTheSwiftFormWritesTheSnippet)
{
    const QString target = directory.filePath(QStringLiteral("dxneedle.swift"));
    // The queued path is what the scripted panel returns as the user's choice; it must be in place
    // before the save button is clicked.
    presenter->answers = {target};

    click(segment("swiftSegment"));
    click(controller.saveButton());

    ASSERT_EQ(presenter->savePanels.size(), 1);
    const SavePanelOptions& options = presenter->savePanels.first();
    EXPECT_EQ(options.message, QStringLiteral("Choose the location to save the swift file"));
    EXPECT_EQ(options.allowedFileTypes, QStringList{QStringLiteral("swift")});
    EXPECT_EQ(options.nameFieldStringValue, QStringLiteral("dxneedle"));
    // Compared byte by byte with the resource, so a change of encoding or line endings on the way
    // would fail.
    EXPECT_EQ(TestSupport::readFile(target), resource(QStringLiteral("needle"), QStringLiteral("swifttt")));
    // The log holds the target as a file URL in encoded form, not as a plain path, so the expected
    // text is built the same way.
    EXPECT_TRUE(DXLogFileContent().contains(QStringLiteral("saved ") + QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded)))
        << DXLogFileContent().toStdString();
}

TEST_F(HelpViewControllerTest, SavingTheHeaderFormReplacesAnExistingFileWhole)
{
    const QString target = directory.filePath(QStringLiteral("dxneedle.h"));
    // The old file holds 65536 bytes of 'x', so anything left of it after the save would break the
    // comparison with the snippet.
    TestSupport::writeFile(target, QByteArray(64 * 1024, 'x'));
    presenter->answers = {target};

    click(controller.saveButton());

    ASSERT_EQ(presenter->savePanels.size(), 1);
    const SavePanelOptions& options = presenter->savePanels.first();
    EXPECT_EQ(options.message, QStringLiteral("Choose the location to save the header file"));
    EXPECT_EQ(options.allowedFileTypes, QStringList{QStringLiteral("h")});
    EXPECT_EQ(options.nameFieldStringValue, QStringLiteral("dxneedle"));
    EXPECT_EQ(TestSupport::readFile(target), resource(QStringLiteral("needle"), QStringLiteral("hhh")));
    // No temporary or backup file may remain beside the target.
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("dxneedle.h")});
}

TEST_F(HelpViewControllerTest, CancelledPanelWritesAndLogsNothing)
{
        // No answer is queued, which the scripted presenter treats as a cancelled panel.
        click(controller.saveButton());
    ASSERT_EQ(presenter->savePanels.size(), 1);
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_FALSE(DXLogFileContent().contains(QStringLiteral("saved ")));
}

TEST_F(HelpViewControllerTest, FailedWriteIsLoggedAfterTheSavedLine)
{
    // The directory "missing" is never created, so the panel succeeds and only the write fails.
    const QString target = directory.filePath(QStringLiteral("missing/dxneedle.h"));
    presenter->answers = {target};
    click(controller.saveButton());

    EXPECT_FALSE(QFile::exists(target));
    const QString log = DXLogFileContent();
    // indexOf gives -1 for text that isn't there. With saved at 0 or more, requiring failed to be
    // greater proves both that the second line exists and that it comes later.
    const qsizetype saved = log.indexOf(QStringLiteral("saved ") + QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded));
    const qsizetype failed = log.indexOf(QStringLiteral("could not write"));
    EXPECT_GE(saved, 0) << log.toStdString();
    EXPECT_GT(failed, saved) << log.toStdString();
}

// Every help text reads with the program's own RTF reader and tells today's
// window: three sources of container ties, the marker's use, app groups, the
// filter, the device sets, the terminal choice and a window that follows the
// disk, in the words of its platform: the plain names speak for every desktop
// but macOS, which has texts of its own.
TEST(HelpTexts, EachReadsAndDescribesTheWindowOfItsPlatform)
{
    const QStringList everywhere = {
        QStringLiteral("three sources"), QStringLiteral(".com.apple.mobile_container_manager.metadata.plist"),
        QStringLiteral("LastLaunchServicesMap.plist"), QStringLiteral(".simneedle.com.example.MyApp"),
        QStringLiteral("What the marker is for"), QStringLiteral("App groups"), QStringLiteral("Escape"),
        QStringLiteral("Previews"), QStringLiteral("Tests"), QStringLiteral("Preferences"),
        QStringLiteral("custom command"), QStringLiteral("{dir}"), QStringLiteral("follows the disk by itself")};
    // Wording that must not appear in any of the four texts, such as advice to refresh by hand,
    // which would contradict the window that follows the disk.
    const QStringList nowhere = {QStringLiteral("two sources"), QStringLiteral("Refresh after you install"),
                                 QStringLiteral("then choose Refresh in Tarnwick")};
    struct Case {
        const char* name;
        QStringList present;
        QStringList absent;
    };
    const QStringList header = {QStringLiteral("Save Header"), QStringLiteral("#import \"dxneedle.h\"")};
    const QStringList swift = {QStringLiteral("Save Swift"), QStringLiteral("DXNeedle.plant()")};
    const QStringList desktop = {QStringLiteral("the file manager"), QStringLiteral("Ctrl+F"),
                                 QStringLiteral("x-terminal-emulator")};
    const QStringList macos = {QStringLiteral("Finder"), QStringLiteral(u"\u2318F"), QStringLiteral("iTerm")};
    // Each text must contain the phrases of its form and its platform and none of the other
    // platform's. For "helpdialog" that means "Save Header" and "Ctrl+F" but not "iTerm"; for
    // "helpdialog_macos" it is the other way round for the platform words.
    const Case cases[] = {
        {"helpdialog", header + desktop, macos},
        {"helpswift", swift + desktop, macos},
        {"helpdialog_macos", header + macos, desktop},
        {"helpswift_macos", swift + macos, desktop},
    };
    for (const Case& c : cases) {
        const QString name = QLatin1StringView(c.name);
        const std::optional<QList<RtfReader::Paragraph>> paragraphs =
            RtfReader::paragraphsFromData(resource(name, QStringLiteral("rtf")));
        ASSERT_TRUE(paragraphs.has_value()) << c.name;
        bool markerInCode = false;
        bool boldHeading = false;
        for (const RtfReader::Paragraph& paragraph : *paragraphs) {
            // The marker may be part of a longer monospace run, so a substring is enough. The
            // heading has to be a bold run of exactly that text, so a sentence that only mentions
            // it doesn't count.
            for (const RtfReader::Run& run : paragraph) {
                markerInCode = markerInCode || (run.style.monospace && run.text.contains(u".simneedle."));
                boldHeading = boldHeading || (run.style.bold && run.text == QStringLiteral("What the marker is for"));
            }
        }
        EXPECT_TRUE(markerInCode) << c.name;
        EXPECT_TRUE(boldHeading) << c.name;

        const QString text = helpText(name);
        EXPECT_FALSE(text.contains(u'\\')) << c.name << ": a control word shows as text";
        for (const QString& word : everywhere + c.present)
            EXPECT_TRUE(text.contains(word)) << c.name << " lacks " << word.toStdString();
        for (const QString& word : nowhere + c.absent)
            EXPECT_FALSE(text.contains(word)) << c.name << " says " << word.toStdString();
    }
}

// The snippets write the marker that the inventory looks for: ".simneedle." and
// the bundle identifier, in Documents, only in the simulator.
TEST(MarkerSnippets, NameTheMarkerTheInventoryLooksFor)
{
    // Looks for fragments of source text instead of running the snippet. The quotes in the first
    // fragment belong to it, so the marker prefix must stand there as a complete string literal
    // with both dots.
    const QString swift = QString::fromUtf8(resource(QStringLiteral("needle"), QStringLiteral("swifttt")));
    for (const char* expected : {"\".simneedle.\"", "Bundle.main.bundleIdentifier", ".documentDirectory",
                                 "#if targetEnvironment(simulator)", "static func plant()"})
        EXPECT_TRUE(swift.contains(QLatin1StringView(expected))) << expected;

    const QString header = QString::fromUtf8(resource(QStringLiteral("needle"), QStringLiteral("hhh")));
    // The constructor attribute makes a C function run when the binary is loaded, so the header
    // works by being imported, whereas the Swift form offers plant() to be called.
    for (const char* expected : {"@\".simneedle.\"", "bundleIdentifier", "NSDocumentDirectory", "#if TARGET_OS_SIMULATOR",
                                 "__attribute__((constructor))"})
        EXPECT_TRUE(header.contains(QLatin1StringView(expected))) << expected;
}

// The header parses as Objective-C, for the simulator and for a device, against a
// minimal declaration of the few Foundation classes it uses.
TEST(MarkerSnippets, HeaderCompilesAsObjectiveC)
{
    // Clang is optional on the machine that runs the tests; without it the test is reported as
    // skipped, not as failed.
    const QString clang = QStandardPaths::findExecutable(QStringLiteral("clang"));
    if (clang.isEmpty())
        GTEST_SKIP() << "clang is not installed";
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    TestSupport::writeFile(directory.filePath(QStringLiteral("dxneedle.h")),
                           resource(QStringLiteral("needle"), QStringLiteral("hhh")));
    // Imports the header twice on purpose: #import takes a file in only once, so the second line
    // must not cause a redefinition.
    TestSupport::writeFile(directory.filePath(QStringLiteral("main.m")),
                           "#import \"dxneedle.h\"\n#import \"dxneedle.h\"\nint main(void) { return 0; }\n");
    // The header's code stands under #if TARGET_OS_SIMULATOR, so both values are tried to parse
    // the file with that code and without it.
    for (const char* simulator : {"1", "0"}) {
        QProcess compiler;
        compiler.setWorkingDirectory(directory.path());
        // Checking the syntax only needs neither a linker nor a runtime library, and the fixture's
        // include directory supplies the declarations. With -Werror a mere warning gives a nonzero
        // exit code as well.
        compiler.start(clang, {QStringLiteral("-fsyntax-only"), QStringLiteral("-Werror"), QStringLiteral("-Wall"),
                               QStringLiteral("-fobjc-arc"), QStringLiteral("-fobjc-runtime=gnustep-2.0"),
                               QStringLiteral("-DTARGET_OS_SIMULATOR=") + QLatin1StringView(simulator),
                               QStringLiteral("-I") + TestSupport::fixturePath(QStringLiteral("objc-sdk")),
                               QStringLiteral("-x"), QStringLiteral("objective-c"), QStringLiteral("main.m")});
        // Fails if clang can't be started or takes longer than 60 seconds, before the exit code is
        // read.
        ASSERT_TRUE(compiler.waitForFinished(60000));
        EXPECT_EQ(compiler.exitCode(), 0) << "TARGET_OS_SIMULATOR=" << simulator << "\n"
                                          << compiler.readAllStandardError().toStdString();
    }
}
