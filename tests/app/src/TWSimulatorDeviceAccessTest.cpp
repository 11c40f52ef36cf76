// The stored grant is resolved on the first call of a run only, so every case
// here must be the first caller in its process: CTest runs each case in a
// process of its own.
#include "TWSimulatorDevice.h"

#include "DXLCLLogFile.h"
#include "OrdinaryUserAccess.h"
#include "SecurityScopedBookmark.h"
#include "SimulatorHome.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class TWSimulatorDeviceAccess : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    void storeBookmark(const QByteArray& bookmark)
    {
        UserDefaults::standardUserDefaults().setObject(bookmark, kSimulatorDeviceDirectorySecureBookmark);
    }

    QString readable() const { return QStringLiteral("INFO Readable ") + home.devicesPath(); }
    QString failed() const { return QStringLiteral("INFO Failed ") + home.devicesPath(); }

    SimulatorHome home;
};

TEST_F(TWSimulatorDeviceAccess, WithoutBookmarkTheFirstCallSaysSoOnce)
{
    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO No Security Bookmark"), readable(), readable()}));
}

TEST_F(TWSimulatorDeviceAccess, MissingBaseDirectoryRequiresAuthorization)
{
    ASSERT_TRUE(QDir(home.devicesPath()).removeRecursively());
    EXPECT_TRUE(TWSimulatorDevice::requiresAccessAuthorization());
    TestSupport::makeDirectory(home.devicesPath());
    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO No Security Bookmark"), failed(), readable()}));
}

TEST_F(TWSimulatorDeviceAccess, StoredBookmarkIsUsedOnTheFirstCallOnly)
{
    const QString chosen = home.home() + QStringLiteral("/Library/Developer/CoreSimulator");
    storeBookmark(*SecurityScopedBookmark::bookmarkDataForPath(chosen));

    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    storeBookmark(QByteArray("/elsewhere"));
    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(),
              (QStringList{QStringLiteral("INFO Used Security Bookmark for ") + chosen, readable(), readable()}));
}

TEST_F(TWSimulatorDeviceAccess, BookmarkOfAVanishedDirectoryFailsAndTheRunGoesOn)
{
    const QString vanished = home.home() + QStringLiteral("/Chosen");
    storeBookmark(*SecurityScopedBookmark::bookmarkDataForPath(vanished));

    EXPECT_FALSE(TWSimulatorDevice::requiresAccessAuthorization());
    EXPECT_EQ(home.logMessages(),
              (QStringList{QStringLiteral("INFO Failed to use Security Bookmark for ") + vanished, readable()}));
}

TEST_F(TWSimulatorDeviceAccess, UnresolvableBookmarkFailsWithoutAPath)
{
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
        const OrdinaryUserAccess ordinaryUser(home.home());
        EXPECT_TRUE(TWSimulatorDevice::requiresAccessAuthorization());
    }
    QFile::setPermissions(home.devicesPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO No Security Bookmark"), failed()}));
}

}
