#include "ServerAddress.h"

#include <gtest/gtest.h>

namespace {

class ServerAddressTest : public testing::Test {
protected:
    void TearDown() override { qunsetenv("TARNWICK_SERVER_URL"); }
};

}

TEST_F(ServerAddressTest, TheBuiltInAddressIsUsedWithoutTheEnvironmentVariable)
{
    qunsetenv("TARNWICK_SERVER_URL");
    EXPECT_FALSE(ServerAddress::builtInURL().isEmpty());
    EXPECT_EQ(ServerAddress::baseURL(), ServerAddress::builtInURL());
    qputenv("TARNWICK_SERVER_URL", "  ");
    EXPECT_EQ(ServerAddress::baseURL(), ServerAddress::builtInURL());
}

TEST_F(ServerAddressTest, TheEnvironmentVariableOverridesItSchemeIncluded)
{
    qputenv("TARNWICK_SERVER_URL", "https://127.0.0.1:9443/");
    EXPECT_EQ(ServerAddress::baseURL(), QStringLiteral("https://127.0.0.1:9443"));
    EXPECT_EQ(ServerAddress::urlForPath(QStringLiteral("/tarnwick/check_version.php")),
              QStringLiteral("https://127.0.0.1:9443/tarnwick/check_version.php"));
    qputenv("TARNWICK_SERVER_URL", "http://127.0.0.1:8000/base");
    EXPECT_EQ(ServerAddress::urlForPath(QStringLiteral("tarnwick/apphelp.php?app=1")),
              QStringLiteral("http://127.0.0.1:8000/base/tarnwick/apphelp.php?app=1"));
}
