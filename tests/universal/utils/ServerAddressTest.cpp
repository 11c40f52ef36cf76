/*
 * Checks how the server's base address is chosen and joined with a path. The fixture's override
 * starts without a value, and each test sets it before asking again, so the address must be read
 * anew on every call.
 */
#include "ServerAddress.h"

#include "EnvironmentOverride.h"

#include <gtest/gtest.h>

namespace {

class ServerAddressTest : public testing::Test {
protected:
    EnvironmentOverride serverURL{"TARNWICK_SERVER_URL", std::nullopt};
};

}

TEST_F(ServerAddressTest, TheBuiltInAddressIsUsedWithoutTheEnvironmentVariable)
{
    EXPECT_FALSE(ServerAddress::builtInURL().isEmpty());
    EXPECT_EQ(ServerAddress::baseURL(), ServerAddress::builtInURL());
    // A value of blanks only counts as not set.
    serverURL.set("  ");
    EXPECT_EQ(ServerAddress::baseURL(), ServerAddress::builtInURL());
}

TEST_F(ServerAddressTest, TheEnvironmentVariableOverridesItSchemeIncluded)
{
    // The trailing slash is dropped, so joining a path that starts with one does not double it.
    serverURL.set("https://127.0.0.1:9443/");
    EXPECT_EQ(ServerAddress::baseURL(), QStringLiteral("https://127.0.0.1:9443"));
    EXPECT_EQ(ServerAddress::urlForPath(QStringLiteral("/tarnwick/check_version.php")),
              QStringLiteral("https://127.0.0.1:9443/tarnwick/check_version.php"));
    // A base path is kept, and a missing slash is added.
    serverURL.set("http://127.0.0.1:8000/base");
    EXPECT_EQ(ServerAddress::urlForPath(QStringLiteral("tarnwick/apphelp.php?app=1")),
              QStringLiteral("http://127.0.0.1:8000/base/tarnwick/apphelp.php?app=1"));
}
