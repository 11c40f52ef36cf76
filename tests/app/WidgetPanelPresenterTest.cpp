/*
 * Drives the open and save panels of WidgetPanelPresenter through real modal file dialogs and
 * checks what the caller gets back. Because runOpenPanel and runSavePanel block until the dialog
 * closes, each test first queues an answer with whenTheDialogShows and only then makes the call.
 * The queued step reads the dialog's properties into locals, accepts or rejects it, and the
 * expectations run after the call returns. A temporary directory from the fixture serves as the
 * starting folder.
 */
#include "WidgetPanelPresenter.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers the next modal file dialog with the given step once it is up.
void whenTheDialogShows(std::function<void(QFileDialog&)> answer)
{
    // A zero timer fires only once an event loop runs, here the modal loop of the panel call that
    // follows. Queue it before that call; afterwards would be too late. Lambdas that capture
    // locals by reference stay valid because the test is still blocked inside the call.
    QTimer::singleShot(0, [answer = std::move(answer)] {
        // A failed assertion returns from this lambda alone, so answer is not run with a null
        // dialog.
        ASSERT_TRUE(TestSupport::waitUntil([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
        answer(*qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
    });
}

class WidgetPanelPresenterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporary.isValid());
        // Resolves links in the temporary path, so that expected paths are built from the
        // canonical spelling.
        directory = QDir(temporary.path()).canonicalPath();
    }

    QTemporaryDir temporary;
    QString directory;
};

}

TEST_F(WidgetPanelPresenterTest, OpenPanelAsksForADirectoryAndAnswersIt)
{
    TestSupport::makeDirectory(directory + QStringLiteral("/Devices"));
    OpenPanelOptions options;
    options.canChooseDirectories = true;
    options.showsHiddenFiles = true;
    options.prompt = QStringLiteral("Authorize");
    options.message = QStringLiteral("You need to authorize access to the Simulator Devices Directory");
    options.directory = directory;

    QString prompt;
    QString title;
    // Starts with a value other than the expected Directory, as hidden starts false, so the checks
    // below cannot pass unless the dialog was really read.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool hidden = false;
    whenTheDialogShows([&](QFileDialog& dialog) {
        prompt = dialog.labelText(QFileDialog::Accept);
        title = dialog.windowTitle();
        mode = dialog.fileMode();
        hidden = dialog.filter().testFlag(QDir::Hidden);
        // Moves away from the starting directory, so an answer that merely echoed
        // options.directory would fail.
        dialog.setDirectory(directory + QStringLiteral("/Devices"));
        // QFileDialog declares accept() protected, while QDialog has it public. The call is
        // virtual, so the file dialog's own override still runs.
        static_cast<QDialog&>(dialog).accept();
    });
    const std::optional<QString> answer = WidgetPanelPresenter().runOpenPanel(options);

    EXPECT_EQ(answer, directory + QStringLiteral("/Devices"));
    EXPECT_EQ(prompt, QStringLiteral("Authorize"));
    EXPECT_EQ(title, options.message);
    EXPECT_EQ(mode, QFileDialog::Directory);
    EXPECT_TRUE(hidden);
}

TEST_F(WidgetPanelPresenterTest, CancelledOpenPanelAnswersNothing)
{
    OpenPanelOptions options;
    options.canChooseDirectories = true;
    options.directory = directory;
    whenTheDialogShows([](QFileDialog& dialog) { dialog.reject(); });

    EXPECT_EQ(WidgetPanelPresenter().runOpenPanel(options), std::nullopt);
}

TEST_F(WidgetPanelPresenterTest, SavePanelProposesTheNameWithTheOnlyAllowedType)
{
    SavePanelOptions options;
    options.message = QStringLiteral("Choose the location to save the swift file");
    options.allowedFileTypes = {QStringLiteral("swift")};
    options.nameFieldStringValue = QStringLiteral("dxneedle");
    options.directory = directory;

    QString title;
    QStringList filters;
    whenTheDialogShows([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        filters = dialog.nameFilters();
        // Accepts without typing, so the file name comes from the proposal alone: "dxneedle" with
        // the allowed type "swift" gives "dxneedle.swift".
        static_cast<QDialog&>(dialog).accept();
    });
    const std::optional<QString> answer = WidgetPanelPresenter().runSavePanel(options);

    EXPECT_EQ(answer, directory + QStringLiteral("/dxneedle.swift"));
    EXPECT_EQ(title, options.message);
    EXPECT_EQ(filters, QStringList{QStringLiteral("*.swift")});
}
