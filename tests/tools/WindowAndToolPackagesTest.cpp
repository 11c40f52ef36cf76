#include "HomeOverride.h"
#include "MainWindowTest.h"
#include "TWDataSourceDownloads.h"

#include <QAbstractProxyModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <map>
#include <utility>

namespace {

// (device UID, application identifier) → the package folders listed for that application.
using PackageLists = std::map<std::pair<QString, QString>, QStringList>;

// The window and tarnwick-inventory on one home, whose Downloads holds packages
// on which the rule by file name and the identifier the packages record disagree.
class WindowAndToolPackagesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        populateHome();
        // Named for Notes but recorded for another identifier; recorded for Notes but named for none;
        // named for Weather with more after the identifier.
        home.addPackage(kNotes + QStringLiteral(" copy.xcappdata"), SimulatorHome::packageInfo(QStringLiteral("com.example.other")), {});
        home.addPackage(QStringLiteral("Notes backup.xcappdata"), SimulatorHome::packageInfo(kNotes), {});
        home.addPackage(kWeather + QStringLiteral("-old-xcappdata"), SimulatorHome::packageInfo(kWeather), {});
    }

    // The package folders of the downloads table's rows, as the window shows them now.
    QStringList shownPackages() const
    {
        QAbstractItemModel* model = table(QStringLiteral("downloadTableView"))->model();
        QStringList folders;
        for (int row = 0; row < model->rowCount(); ++row) {
            QModelIndex index = model->index(row, 0);
            while (auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model()))
                index = proxy->mapToSource(index);
            const auto* downloads = qobject_cast<const TWDataSourceDownloads*>(index.model());
            EXPECT_NE(downloads, nullptr);
            if (downloads)
                folders.append(downloads->packageAtRow(index.row())->containerDirectory());
        }
        return folders;
    }

    // Selects every application of every device in turn.
    PackageLists windowLists()
    {
        PackageLists lists;
        const int devices = table(QStringLiteral("simTableView"))->model()->rowCount();
        for (int device = 0; device < devices; ++device) {
            selectRow(QStringLiteral("simTableView"), device);
            const int applications = table(QStringLiteral("appTableView"))->model()->rowCount();
            for (int application = 0; application < applications; ++application) {
                selectRow(QStringLiteral("appTableView"), application);
                lists[{controller()->selectedDeviceUID().value_or(QString()),
                       controller()->selectedApplicationIdentifier().value_or(QString())}] = shownPackages();
            }
        }
        return lists;
    }

    PackageLists toolLists() const
    {
        QProcess tool;
        tool.start(QStringLiteral(TARNWICK_INVENTORY_PATH), {QStringLiteral("--json")});
        EXPECT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        PackageLists lists;
        const QJsonArray devices = QJsonDocument::fromJson(tool.readAllStandardOutput()).object().value(QStringLiteral("devices")).toArray();
        for (const QJsonValue& device : devices) {
            for (const QJsonValue& application : device.toObject().value(QStringLiteral("applications")).toArray()) {
                QStringList folders;
                for (const QJsonValue& package : application.toObject().value(QStringLiteral("downloads")).toArray())
                    folders.append(package.toObject().value(QStringLiteral("directory")).toString());
                lists[{device.toObject().value(QStringLiteral("deviceUID")).toString(),
                       application.toObject().value(QStringLiteral("identifier")).toString()}] = folders;
            }
        }
        return lists;
    }

    QString folder(const QString& package) const { return home.downloadsPath() + u'/' + package + QStringLiteral("/AppData"); }

    // The tool finds the home in the environment it inherits.
    HomeOverride childHome{home.home()};
};

}

TEST_F(WindowAndToolPackagesTest, TheWindowAndTheToolListTheSamePackages)
{
    launch();
    showWindow();
    const PackageLists shown = windowLists();
    const QStringList notes{folder(kNotes + QStringLiteral(" 2016-01-01.xcappdata")), folder(kNotes + QStringLiteral(" 2016-02-01.xcappdata")),
                            folder(kNotes + QStringLiteral(" copy.xcappdata"))};
    const PackageLists expected{
        {{kDeviceA, kNotes}, notes},
        {{kDeviceA, kWeather}, {folder(kWeather + QStringLiteral("-old-xcappdata"))}},
        {{kDeviceB, kNotes}, notes},
    };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(toolLists(), expected);
}
