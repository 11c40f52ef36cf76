// The stored grant is resolved by the first question asked of the run's grant,
// which the installed delegate owns: each case installs a delegate of its own.
#include "TWSimulatorDevice.h"

#include "DXLCLLogFile.h"
#include "OrdinaryUserAccess.h"
#include "SecurityScopedBookmark.h"
#include "SimulatorHome.h"
#include "TWAppGlobal.h"
#include "TWDeviceAccess.h"
#include "TestApplicationDelegate.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Members are built in declaration order, so the home exists before the delegate and outlives it.
// GoogleTest makes a new fixture for each case, so every case starts with a grant that has not yet
// looked for a bookmark.
class TWSimulatorDeviceAccess : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    // Has to run before the first question to take effect: the grant looks at the stored bytes
    // once.
    void storeBookmark(const QByteArray& bookmark)
    {
        UserDefaults::standardUserDefaults().setObject(bookmark, kSimulatorDeviceDirectorySecureBookmark);
    }

    QString readable() const { return QStringLiteral("INFO Readable ") + home.devicesPath(); }
    QString failed() const { return QStringLiteral("INFO Failed ") + home.devicesPath(); }

    SimulatorHome home;
    TestApplicationDelegate delegate;
};

TEST_F(TWSimulatorDeviceAccess, WithoutBookmarkTheFirstCallSaysSoOnce)
{
    // Two calls give three log lines: the bookmark lookup is logged by the first call alone, the
    // readability test by both.
    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO No Security Bookmark"), readable(), readable()}));
}

TEST_F(TWSimulatorDeviceAccess, MissingBaseDirectoryRequiresAuthorization)
{
    ASSERT_TRUE(QDir(home.devicesPath()).removeRecursively());
    EXPECT_TRUE(TWSimulatorDevice::requiresAccessAuthorization());
    // The same grant changes its answer once the directory is back, because readability is tested
    // anew on each call while the bookmark result is kept.
    TestSupport::makeDirectory(home.devicesPath());
    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO No Security Bookmark"), failed(), readable()}));
}

TEST_F(TWSimulatorDeviceAccess, StoredBookmarkIsUsedOnTheFirstCallOnly)
{
    const QString chosen = home.home() + QStringLiteral("/Library/Developer/CoreSimulator");
    storeBookmark(*SecurityScopedBookmark::bookmarkDataForPath(chosen));

    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    // Swaps in bytes that are no bookmark between the two calls. A second lookup would add another
    // bookmark line to the log, and the expected list has just one.
    storeBookmark(QByteArray("/elsewhere"));
    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(),
              (QStringList{QStringLiteral("INFO Used Security Bookmark for ") + chosen, readable(), readable()}));
}

TEST_F(TWSimulatorDeviceAccess, BookmarkOfAVanishedDirectoryFailsAndTheRunGoesOn)
{
    const QString vanished = home.home() + QStringLiteral("/Chosen");
    storeBookmark(*SecurityScopedBookmark::bookmarkDataForPath(vanished));

    // A failed bookmark does not decide the answer. The devices directory can still be read, so no
    // authorization is required.
    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(),
              (QStringList{QStringLiteral("INFO Failed to use Security Bookmark for ") + vanished, readable()}));
}

TEST_F(TWSimulatorDeviceAccess, UnresolvableBookmarkFailsWithoutAPath)
{
    // These bytes yield no path at all, so the log shows (null), whereas the vanished directory
    // above is still named.
    storeBookmark(QByteArray("\xff\xfe not a bookmark"));

    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(),
              (QStringList{QStringLiteral("INFO Failed to use Security Bookmark for (null)"), readable()}));
}

TEST_F(TWSimulatorDeviceAccess, UnreadableBaseDirectoryRequiresAuthorization)
{
    ASSERT_TRUE(QFile::setPermissions(home.devicesPath(), {}));
    DXLCLLogFile::open();
    {
        // Root can read a directory whatever its permission bits, so the question is asked under
        // ordinary access. The inner block ends that access before the permissions are restored
        // and the log is read.
        const OrdinaryUserAccess ordinaryUser(home.home());
        EXPECT_TRUE(TWSimulatorDevice::requiresAccessAuthorization());
    }
    QFile::setPermissions(home.devicesPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO No Security Bookmark"), failed()}));
}

TEST_F(TWSimulatorDeviceAccess, TheQuestionGoesToTheInstalledDelegatesGrant)
{
    ASSERT_EQ(TWAppGlobal::deviceAccess(), delegate.deviceAccess());
    EXPECT_FALSE(delegate.deviceAccess()->hasResolvedBookmark());
    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    // Turns true although no bookmark was stored: it records that the lookup took place, not that
    // it found something.
    EXPECT_TRUE(delegate.deviceAccess()->hasResolvedBookmark());
}

TEST(TWSimulatorDeviceAccessWithoutDelegate, OnlyReadabilityIsTestedAndNoBookmarkIsUsed)
{
    SimulatorHome home;
    ASSERT_TRUE(home.isValid());
    UserDefaults::standardUserDefaults().setObject(
        *SecurityScopedBookmark::bookmarkDataForPath(home.home() + QStringLiteral("/Library")),
        kSimulatorDeviceDirectorySecureBookmark);
    // With no delegate there is no grant to do the lookup, so the bookmark stored above leaves no
    // trace in the log.
    ASSERT_FALSE(TWAppGlobal::deviceAccess());
    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(), QStringList{QStringLiteral("INFO Readable ") + home.devicesPath()});
}

TEST(TWDeviceAccessGrants, EachGrantResolvesOnItsOwnFirstQuestion)
{
    SimulatorHome home;
    ASSERT_TRUE(home.isValid());
    for (int grant = 0; grant < 2; ++grant) {
        // Built inside the loop so that each pass has a fresh grant. Both use the same home, yet
        // each logs its own bookmark line, so the resolved state belongs to the object and not to
        // the process.
        TWDeviceAccess access;
        EXPECT_FALSE(access.requiresAccessAuthorization(home.devicesPath()));
    }
    const QString readable = QStringLiteral("INFO Readable ") + home.devicesPath();
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO No Security Bookmark"), readable,
                                               QStringLiteral("INFO No Security Bookmark"), readable}));
}

}
