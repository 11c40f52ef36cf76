/*
 * Checks how the sandboxed program gets at the devices directory: when it asks through an open
 * panel, what it keeps in the user defaults, and how the preferences show and change that. Each
 * test prepares the disk and the defaults first, then calls launchSandboxed, and only then shows
 * the main window or opens the preferences. Requests for a panel collect in panels->openPanels and
 * are answered from panels->answers; with no answer queued, a panel counts as cancelled. The
 * counter scans, compared with an earlier value, tells whether another scan took place.
 */
#include "MainWindowTest.h"

#include "PreferenceViewController.h"
#include "SecurityScopedBookmark.h"
#include "TWSimulatorDevice.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QDir>

namespace {

class AuthorizationTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        populateHome();
        chosen = home.home() + QStringLiteral("/Chosen Devices");
        TestSupport::makeDirectory(chosen);
    }

    // The program as it runs in a sandbox, where a grant can open an unreadable directory.
    void launchSandboxed()
    {
        launch();
        // Set after launch, which has to provide the delegate, and before the tests show a window,
        // where the panel would appear.
        delegate->context().deviceAccess().setAsksForGrants(true);
    }

    // Makes the devices directory unreadable for this run by taking it away.
    void withoutAccess() { ASSERT_TRUE(QDir(home.devicesPath()).removeRecursively()); }

    // Bookmark and path are separate arguments so that a test can make them disagree, for example
    // a bookmark for chosen beside the path /old/path, and see which of the two is used. The
    // bookmark is dereferenced unchecked, so bookmarkPath must be one that yields a bookmark.
    void store(const QString& bookmarkPath, const QString& path)
    {
        defaults().setObject(*SecurityScopedBookmark::bookmarkDataForPath(bookmarkPath), kSimulatorDeviceDirectorySecureBookmark);
        defaults().setObject(path, kSimulatorDeviceDirectory);
    }

    static UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }
    static bool stored(const QString& key) { return defaults().objectForKey(key).isValid(); }

    // Works without the main window, but needs the delegate, so launchSandboxed comes first. The
    // caller owns the result, which ends with the test body, before the fixture is torn down.
    std::unique_ptr<PreferenceViewController> openPreferences()
    {
        return std::make_unique<PreferenceViewController>(delegate->context());
    }

    QString chosen;
};

}

TEST_F(AuthorizationTest, ReadableDirectoryNeedsNoPanelAndIsScanned)
{
    launchSandboxed();
    showWindow();

    EXPECT_TRUE(panels->openPanels.isEmpty());
    // The three entries come from the home that populateHome filled, so the directory was really
    // read and not merely left without a question.
    EXPECT_EQ(delegate->organizer()->count(), 3u);
    EXPECT_FALSE(stored(kSimulatorDeviceDirectorySecureBookmark));
    EXPECT_FALSE(stored(kSimulatorDeviceDirectory));
}

TEST_F(AuthorizationTest, PanelAsksForTheDevicesDirectory)
{
    withoutAccess();
    launchSandboxed();
    showWindow();

    // Asserted rather than expected, because first() must not be called on an empty list.
    ASSERT_EQ(panels->openPanels.size(), 1);
    const OpenPanelOptions& panel = panels->openPanels.first();
    EXPECT_TRUE(panel.canChooseDirectories);
    EXPECT_TRUE(panel.showsHiddenFiles);
    EXPECT_EQ(panel.prompt, QStringLiteral("Authorize"));
    EXPECT_EQ(panel.message, QStringLiteral("You need to authorize access to the Simulator Devices Directory"));
    EXPECT_EQ(panel.directory, home.devicesPath());
    EXPECT_TRUE(home.logMessages().contains(QStringLiteral("INFO Authorization Ask ") + home.devicesPath()));
}

TEST_F(AuthorizationTest, CancelledPanelClearsBothKeysAndStillScans)
{
    // Both keys are filled beforehand, otherwise their absence at the end would prove nothing. The
    // bookmark for chosen does not prevent the panel while the devices directory is gone.
    store(chosen, chosen);
    withoutAccess();
    launchSandboxed();
    showWindow();

    EXPECT_EQ(panels->openPanels.size(), 1);
    EXPECT_FALSE(stored(kSimulatorDeviceDirectorySecureBookmark));
    EXPECT_FALSE(stored(kSimulatorDeviceDirectory));
    EXPECT_EQ(scans, 1);
}

TEST_F(AuthorizationTest, ChosenDirectoryIsStoredAsBookmarkAndPath)
{
    withoutAccess();
    // Queued before showWindow, since the panel is answered while the window comes up.
    panels->answers = {chosen};
    launchSandboxed();
    showWindow();

    EXPECT_EQ(defaults().dataForKey(kSimulatorDeviceDirectorySecureBookmark), SecurityScopedBookmark::bookmarkDataForPath(chosen));
    EXPECT_EQ(defaults().stringForKey(kSimulatorDeviceDirectory), chosen);
}

TEST_F(AuthorizationTest, PreferencesWithNothingStoredShowTheDirectoryThatIsRead)
{
    launchSandboxed();
    const auto preferences = openPreferences();

    EXPECT_EQ(preferences->pathLabel()->text(), home.devicesPath());
    EXPECT_TRUE(preferences->foundCheckbox()->isChecked());
}

TEST_F(AuthorizationTest, PreferencesShowTheStoredPathAndMissingAccess)
{
    // The path differs from the bookmarked directory, so the label can only have its text from the
    // path key. The check box reports access instead, and stays off although a bookmark is stored.
    store(chosen, QStringLiteral("/Users/ann/Library/Developer/CoreSimulator/Devices"));
    withoutAccess();
    launchSandboxed();
    const auto preferences = openPreferences();

    EXPECT_EQ(preferences->pathLabel()->text(), QStringLiteral("/Users/ann/Library/Developer/CoreSimulator/Devices"));
    EXPECT_FALSE(preferences->foundCheckbox()->isChecked());
}

TEST_F(AuthorizationTest, OpeningPreferencesWhileAccessIsMissingShowsThePanelAgain)
{
    withoutAccess();
    launchSandboxed();
    showWindow();
    ASSERT_EQ(panels->openPanels.size(), 1);

    // The new scan may come after showPreferences has returned, so the test remembers the count
    // and waits for it to grow.
    const int before = scans;
    delegate->showPreferences(nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return scans > before; }));

    EXPECT_EQ(panels->openPanels.size(), 2);
}

TEST_F(AuthorizationTest, ChoosingANewDirectoryInThePreferences)
{
    store(chosen, QStringLiteral("/old/path"));
    launchSandboxed();
    const auto preferences = openPreferences();
    // Switched off by code so that the tick expected later must come from selectNewAuthorize.
    // Unlike click(), setChecked does not emit clicked.
    preferences->foundCheckbox()->setChecked(false);
    const QString newer = home.home() + QStringLiteral("/Newer");
    TestSupport::makeDirectory(newer);
    panels->answers = {newer};
    const int before = scans;

    preferences->selectNewAuthorize();

    EXPECT_TRUE(preferences->foundCheckbox()->isChecked());
    // The open window keeps the path it was built with, while the defaults already hold the newer
    // one.
    EXPECT_EQ(preferences->pathLabel()->text(), QStringLiteral("/old/path"));
    EXPECT_EQ(defaults().dataForKey(kSimulatorDeviceDirectorySecureBookmark), SecurityScopedBookmark::bookmarkDataForPath(newer));
    EXPECT_EQ(defaults().stringForKey(kSimulatorDeviceDirectory), newer);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return scans > before; }));
    EXPECT_TRUE(home.logMessages().contains(QStringLiteral("INFO Authorization Ask ") + home.devicesPath()));
}

TEST_F(AuthorizationTest, CancellingThePreferencesPanelForgetsOnlyTheBookmark)
{
    store(chosen, chosen);
    launchSandboxed();
    const auto preferences = openPreferences();
    const int before = scans;

    preferences->selectNewAuthorize();
    // Gives a scan that might be pending the chance to run; without it the unchanged count could
    // be seen too early.
    settle();

    EXPECT_EQ(panels->openPanels.size(), 1);
    EXPECT_FALSE(stored(kSimulatorDeviceDirectorySecureBookmark));
    // Cancelling here keeps the path, whereas cancelling the panel of the main window removes both
    // keys.
    EXPECT_EQ(defaults().stringForKey(kSimulatorDeviceDirectory), chosen);
    EXPECT_EQ(scans, before);
}

TEST_F(AuthorizationTest, TurningTheCheckBoxOffForgetsTheBookmarkAtOnce)
{
    store(chosen, chosen);
    launchSandboxed();
    const auto preferences = openPreferences();
    ASSERT_TRUE(preferences->foundCheckbox()->isChecked());

    preferences->foundCheckbox()->click();

    EXPECT_FALSE(preferences->foundCheckbox()->isChecked());
    EXPECT_FALSE(preferences->foundCheckbox()->isEnabled());
    EXPECT_FALSE(stored(kSimulatorDeviceDirectorySecureBookmark));
    EXPECT_EQ(defaults().stringForKey(kSimulatorDeviceDirectory), chosen);
}

TEST_F(AuthorizationTest, TurningTheCheckBoxOnForgetsNothing)
{
    store(chosen, chosen);
    withoutAccess();
    launchSandboxed();
    const auto preferences = openPreferences();
    ASSERT_FALSE(preferences->foundCheckbox()->isChecked());

    preferences->foundCheckbox()->click();

    EXPECT_TRUE(preferences->foundCheckbox()->isEnabled());
    EXPECT_TRUE(stored(kSimulatorDeviceDirectorySecureBookmark));
}

TEST_F(AuthorizationTest, ChooseButtonRunsThePanel)
{
    launchSandboxed();
    const auto preferences = openPreferences();

    preferences->findChild<QAbstractButton*>(QStringLiteral("authorizeButton"))->click();

    EXPECT_EQ(panels->openPanels.size(), 1);
}
