#include "SimulatorHome.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"

#include <gtest/gtest.h>

namespace {

const QString kDevice = QStringLiteral("DEVICE-1");

QStringList names(const std::optional<TWSimulatorApplication::DataContainerList>& packages)
{
    QStringList result;
    for (const auto& package : packages.value_or(TWSimulatorApplication::DataContainerList()))
        result.append(package->containerUID());
    return result;
}

}

// Every package here records the application's identifier; only a file name
// that begins with it is matched by name, one that merely holds it is not.
TEST(TWPackageNameMatch, TheFileNameBeginsWithTheIdentifier)
{
    SimulatorHome home;
    ASSERT_TRUE(home.isValid());
    home.addDevice(kDevice, SimulatorHome::deviceInfo(QStringLiteral("iPhone 6s"), kDevice, QStringLiteral("r.iOS-9-3")));
    home.addApplication(kDevice, QStringLiteral("U"),
                        SimulatorHome::appInfo(QStringLiteral("com.example.app"), QStringLiteral("Example")));
    const QStringList packages{QStringLiteral("Copy of com.example.app.xcappdata"),
                               QStringLiteral("com.example.app 2016-01-01.xcappdata"),
                               QStringLiteral("old-com.example.app-xcappdata"), QStringLiteral("xcom.example.app.xcappdata")};
    for (const QString& package : packages)
        home.addPackage(package, SimulatorHome::packageInfo(QStringLiteral("com.example.app")), {});

    const std::shared_ptr<TWSimulatorDevice> scanned = home.readDevice(kDevice);
    ASSERT_TRUE(scanned);
    const std::shared_ptr<TWSimulatorApplication> application = scanned->applicationAtIndex(0);
    ASSERT_TRUE(application);
    EXPECT_EQ(names(application->downloadContainers()), packages);
    EXPECT_EQ(names(application->findDownloadContainers()),
              QStringList{QStringLiteral("com.example.app 2016-01-01.xcappdata")});
}
