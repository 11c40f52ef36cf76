/*
 * Checks which download packages are listed for an application. The rule is first tried on bare
 * strings, then through a scanned device whose packages carry a file name and a recorded
 * identifier that may disagree. The last case holds the application's own lists, the rule applied
 * to all downloads, and the inventory count against the same expectation.
 */
#include "SimulatorHome.h"
#include "TWInventoryCounts.h"
#include "TWPackageNameRule.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const QString kDevice = QStringLiteral("DEVICE-1");

// Gives the file names in list order, so comparisons check order too. An absent list and an empty
// one both come out empty and cannot be told apart here.
QStringList names(const std::optional<TWSimulatorApplication::DataContainerList>& packages)
{
    QStringList result;
    for (const auto& package : packages.value_or(TWSimulatorApplication::DataContainerList()))
        result.append(package->containerUID());
    return result;
}

}

TEST(TWPackageNameRule, APackageBelongsWhenItsNameBeginsWithTheIdentifier)
{
    struct Case {
        const char16_t* name;
        bool belongs;
    };
    const QString identifier = QStringLiteral("com.example.app");
    // The match is a plain, case-sensitive prefix with no boundary after it, so
    // com.example.application belongs to com.example.app. The last name fails at its fifteenth
    // character, where it has a dot and the identifier a p.
    for (const Case& check : {Case{u"com.example.app 2016-01-01.xcappdata", true}, Case{u"com.example.app.xcappdata", true},
                              Case{u"com.example.application 2016.xcappdata", true}, Case{u"com.example.app-notes-xcappdata", true},
                              Case{u"Copy of com.example.app.xcappdata", false}, Case{u"xcom.example.app.xcappdata", false},
                              Case{u"COM.EXAMPLE.APP.xcappdata", false}, Case{u"com.example.ap.xcappdata", false}})
        EXPECT_EQ(TWPackageNameRule::packageBelongsTo(QString::fromUtf16(check.name), identifier), check.belongs)
            << QString::fromUtf16(check.name).toStdString();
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
    // This is the order in which the packages are added and also their code-point order, capital C
    // before small c. The full list is compared in this order below.
    const QStringList packages{QStringLiteral("Copy of com.example.app.xcappdata"),
                               QStringLiteral("com.example.app 2016-01-01.xcappdata"),
                               QStringLiteral("old-com.example.app-xcappdata"), QStringLiteral("xcom.example.app.xcappdata")};
    for (const QString& package : packages)
        home.addPackage(package, SimulatorHome::packageInfo(QStringLiteral("com.example.app")), {});

    const std::shared_ptr<TWSimulatorDevice> scanned = home.readDevice(kDevice);
    ASSERT_TRUE(scanned);
    const std::shared_ptr<TWSimulatorApplication> application = scanned->applicationAtIndex(0);
    ASSERT_TRUE(application);
    // Asked before findDownloadContainers(), this gives the packages by recorded identifier, so
    // all four appear. Then the search by name leaves the one that begins with it.
    EXPECT_EQ(names(application->downloadContainers()), packages);
    EXPECT_EQ(names(application->findDownloadContainers()),
              QStringList{QStringLiteral("com.example.app 2016-01-01.xcappdata")});
}

// What the window lists on selection (findDownloadContainers), what the tool prints
// (namedDownloadContainers) and what the status bar counts are the rule's packages.
TEST(TWPackageNameMatch, TheWindowTheToolAndTheCountListTheRulesPackages)
{
    SimulatorHome home;
    ASSERT_TRUE(home.isValid());
    home.addDevice(kDevice, SimulatorHome::deviceInfo(QStringLiteral("iPhone 6s"), kDevice, QStringLiteral("r.iOS-9-3")));
    const QString app = QStringLiteral("com.example.app");
    const QString application = QStringLiteral("com.example.application");
    home.addApplication(kDevice, QStringLiteral("A"), SimulatorHome::appInfo(app, QStringLiteral("App")));
    home.addApplication(kDevice, QStringLiteral("B"), SimulatorHome::appInfo(application, QStringLiteral("Application")));
    // Recorded for one identifier, named for another; named for both; named for none.
    home.addPackage(QStringLiteral("com.example.app copy.xcappdata"), SimulatorHome::packageInfo(QStringLiteral("com.example.other")), {});
    home.addPackage(QStringLiteral("com.example.app second.xcappdata"), SimulatorHome::packageInfo(QStringLiteral("com.example.other")), {});
    home.addPackage(QStringLiteral("com.example.application 1.xcappdata"), SimulatorHome::packageInfo(application), {});
    home.addPackage(QStringLiteral("Backup of App.xcappdata"), SimulatorHome::packageInfo(app), {});

    const std::shared_ptr<TWSimulatorDevice> scanned = home.readDevice(kDevice);
    ASSERT_TRUE(scanned);
    // Holds the packages of the whole home, not of one application, as packagesFor() does its own
    // selection.
    const TWSimulatorApplication::DownloadContainerMap all = home.downloads();
    // "com.example.application 1" stands under both identifiers because the longer one begins with
    // the shorter. The lists hold 3 + 1 = 4 entries but 3 different packages, which is the count
    // expected at the end. "Backup of App" is in neither, although it is recorded for
    // com.example.app.
    const std::map<QString, QStringList> expected{
        {app, {QStringLiteral("com.example.app copy.xcappdata"), QStringLiteral("com.example.app second.xcappdata"),
               QStringLiteral("com.example.application 1.xcappdata")}},
        {application, {QStringLiteral("com.example.application 1.xcappdata")}},
    };
    for (std::size_t index = 0; index < scanned->countOfApplications(); ++index) {
        const std::shared_ptr<TWSimulatorApplication> listed = scanned->applicationAtIndex(index);
        const QString identifier = listed->appIdentifier();
        // at() throws for an identifier that is not in the map, so an unexpected application fails
        // the test instead of being compared with an empty list.
        EXPECT_EQ(names(listed->namedDownloadContainers()), expected.at(identifier)) << identifier.toStdString();
        EXPECT_EQ(names(TWPackageNameRule::packagesFor(identifier, all)), expected.at(identifier)) << identifier.toStdString();
        EXPECT_EQ(names(listed->findDownloadContainers()), expected.at(identifier)) << identifier.toStdString();
        // Read after findDownloadContainers(), this now gives the list by name. For
        // com.example.app that leaves out "Backup of App", which is the one package recorded for
        // it.
        EXPECT_EQ(names(listed->downloadContainers()), expected.at(identifier)) << identifier.toStdString();
    }
    // Each listed package once, the one listed by both applications too; the one named for neither not.
    EXPECT_EQ(TWInventoryCounts::of({scanned}).packages, 3u);
}
