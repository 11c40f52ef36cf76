// The stored grant is resolved by the first question asked of a grant: each
// case makes a grant of its own, as each run does.
#include "TWDeviceAccess.h"

#include "DXLCLLogFile.h"
#include "OrdinaryUserAccess.h"
#include "PanelPresenter.h"
#include "ScriptedPanelPresenter.h"
#include "SecurityScopedBookmark.h"
#include "SimulatorHome.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Each test gets a new fixture object from GoogleTest, so its grant has not yet been asked
// anything. The simulator home is shared by the helpers, which build the expected log lines from
// its path.
class TWSimulatorDeviceAccess : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    // Writes the raw bytes under the key that the grant reads. It has to run before the grant's
    // first question, because a later change is not picked up.
    void storeBookmark(const QByteArray& bookmark)
    {
        UserDefaults::standardUserDefaults().setObject(bookmark, kSimulatorDeviceDirectorySecureBookmark);
    }

    // These are the two lines a question can end with: this one goes with the answer false (no
    // authorization needed), failed() with the answer true.
    QString readable() const { return QStringLiteral("INFO Readable ") + home.devicesPath(); }
    QString failed() const { return QStringLiteral("INFO Failed ") + home.devicesPath(); }

    // Has to stay above access, whose initializer calls home.devicesPath(): members are built in
    // the order of their declaration.
    SimulatorHome home;
    TWDeviceAccess access{home.devicesPath()};
};

TEST_F(TWSimulatorDeviceAccess, WithoutBookmarkTheFirstCallSaysSoOnce)
{
    EXPECT_FALSE(access.requiresAccessAuthorization());
    EXPECT_FALSE(access.requiresAccessAuthorization());
    // Two calls give three lines: the bookmark is reported once, while the directory check is made
    // and logged by each call.
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO No Security Bookmark"), readable(), readable()}));
}

TEST_F(TWSimulatorDeviceAccess, MissingBaseDirectoryRequiresAuthorization)
{
    // Removing and then recreating the directory shows that the answer is not cached: the same
    // grant says true, then false. The bookmark line still appears once, ahead of both.
    ASSERT_TRUE(QDir(home.devicesPath()).removeRecursively());
    EXPECT_TRUE(access.requiresAccessAuthorization());
    TestSupport::makeDirectory(home.devicesPath());
    EXPECT_FALSE(access.requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO No Security Bookmark"), failed(), readable()}));
}

TEST_F(TWSimulatorDeviceAccess, StoredBookmarkIsUsedOnTheFirstCallOnly)
{
    // The chosen directory is the parent of the devices directory, so the log tells the two apart:
    // the bookmark line names this path and the readable line names home.devicesPath().
    const QString chosen = home.home() + QStringLiteral("/Library/Developer/CoreSimulator");
    storeBookmark(*SecurityScopedBookmark::bookmarkDataForPath(chosen));

    EXPECT_FALSE(access.requiresAccessAuthorization());
    // Replaces the bookmark after it was resolved. A second read of the defaults would add another
    // bookmark line to the log.
    storeBookmark(QByteArray("/elsewhere"));
    EXPECT_FALSE(access.requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(),
              (QStringList{QStringLiteral("INFO Used Security Bookmark for ") + chosen, readable(), readable()}));
}

TEST_F(TWSimulatorDeviceAccess, BookmarkOfAVanishedDirectoryFailsAndTheRunGoesOn)
{
    // Nothing creates this directory, yet a bookmark can be made for it and its path is still
    // logged. The answer stays false because the devices directory itself is readable.
    const QString vanished = home.home() + QStringLiteral("/Chosen");
    storeBookmark(*SecurityScopedBookmark::bookmarkDataForPath(vanished));

    EXPECT_FALSE(access.requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(),
              (QStringList{QStringLiteral("INFO Failed to use Security Bookmark for ") + vanished, readable()}));
}

TEST_F(TWSimulatorDeviceAccess, UnresolvableBookmarkFailsWithoutAPath)
{
    // No path can be recovered from these bytes, so the log shows (null) where the vanished
    // directory above still had its name.
    storeBookmark(QByteArray("\xff\xfe not a bookmark"));

    EXPECT_FALSE(access.requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(),
              (QStringList{QStringLiteral("INFO Failed to use Security Bookmark for (null)"), readable()}));
}

TEST_F(TWSimulatorDeviceAccess, UnreadableBaseDirectoryRequiresAuthorization)
{
    // Clears every permission bit. Those bits do not stop a superuser, so the question is asked
    // while ordinaryUser is in scope.
    ASSERT_TRUE(QFile::setPermissions(home.devicesPath(), {}));
    DXLCLLogFile::open();
    {
        const OrdinaryUserAccess ordinaryUser(home.home());
        EXPECT_TRUE(access.requiresAccessAuthorization());
    }
    // Runs after ordinaryUser has gone out of scope. The execute bit is needed too, as a directory
    // cannot be entered without it.
    QFile::setPermissions(home.devicesPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO No Security Bookmark"), failed()}));
}

TEST_F(TWSimulatorDeviceAccess, TheContextsGrantAsksForItsLocationsDevicesDirectory)
{
    TWAppContext context(home.locations());
    EXPECT_EQ(context.deviceAccess().devicesDirectory(), home.devicesPath());
    // Reading the directory or this flag does not resolve the bookmark; the authorization question
    // does. The state must therefore last from one deviceAccess() call to the next.
    EXPECT_FALSE(context.deviceAccess().hasResolvedBookmark());
    EXPECT_FALSE(context.deviceAccess().requiresAccessAuthorization());
    EXPECT_TRUE(context.deviceAccess().hasResolvedBookmark());
}

TEST_F(TWSimulatorDeviceAccess, AChosenDirectoryIsAskedForStoredAndForgotten)
{
    const auto panels = std::make_shared<ScriptedPanelPresenter>();
    // The scripted presenter stands in for the real panel for as long as this object is in scope,
    // so it must be installed before askForDirectory().
    const PanelPresenter::ScopedInstall installed(panels);
    const QString chosen = home.home() + QStringLiteral("/Library/Developer/CoreSimulator");
    panels->answers = {chosen};

    const std::optional<QString> directory = access.askForDirectory();
    ASSERT_EQ(directory, chosen);
    // Must be an assertion that ends the test, since first() on an empty list is not allowed.
    ASSERT_EQ(panels->openPanels.size(), 1);
    EXPECT_EQ(panels->openPanels.first().directory, home.devicesPath());
    EXPECT_EQ(home.logMessages(), QStringList{QStringLiteral("INFO Authorization Ask ") + home.devicesPath()});

    TWDeviceAccess::storeGrant(directory);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.dataForKey(kSimulatorDeviceDirectorySecureBookmark), SecurityScopedBookmark::bookmarkDataForPath(chosen));
    EXPECT_EQ(TWDeviceAccess::grantedDirectory(), chosen);

    // Forgetting removes the stored bookmark but leaves grantedDirectory() as it was. Storing
    // nullopt, further down, clears both.
    TWDeviceAccess::forgetGrant();
    EXPECT_FALSE(defaults.dataForKey(kSimulatorDeviceDirectorySecureBookmark));
    EXPECT_EQ(TWDeviceAccess::grantedDirectory(), chosen);

    TWDeviceAccess::storeGrant(std::nullopt);
    EXPECT_FALSE(defaults.dataForKey(kSimulatorDeviceDirectorySecureBookmark));
    EXPECT_FALSE(TWDeviceAccess::grantedDirectory());
}

TEST(TWDeviceAccessGrants, EachGrantResolvesOnItsOwnFirstQuestion)
{
    SimulatorHome home;
    ASSERT_TRUE(home.isValid());
    // Both grants share one home and one set of defaults, so the repeated bookmark line shows that
    // the resolved state belongs to the grant and not to the process.
    for (int grant = 0; grant < 2; ++grant) {
        TWDeviceAccess access(home.devicesPath());
        EXPECT_FALSE(access.requiresAccessAuthorization());
    }
    const QString readable = QStringLiteral("INFO Readable ") + home.devicesPath();
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO No Security Bookmark"), readable,
                                               QStringLiteral("INFO No Security Bookmark"), readable}));
}

}
