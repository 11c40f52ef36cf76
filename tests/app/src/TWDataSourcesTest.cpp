/*
 * Builds simulator devices, applications and containers in memory and checks what the table models
 * and their text filter show for them. The helpers put a device list into an organizer; a model
 * takes its rows from there when it is made or given another organizer, and again when reloadData
 * is called. A download model likewise takes its rows from an application. Many tests attach a
 * QAbstractItemModelTester in Fatal mode, so a model that breaks the rules of its row signals
 * stops the run. Selection and change notifications are counted by a NotificationCounter, which
 * must exist before the call it watches.
 */
#include "TWDataSourceApplications.h"
#include "TWDataSourceDevices.h"
#include "TWDataSourceDownloads.h"
#include "TWDataSourceFilter.h"

#include "NotificationCounter.h"
#include "QueuedCallThread.h"
#include "TWNotifications.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"
#include "TestSupport.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QSignalSpy>
#include <QThread>
#include <QTimeZone>
#include <QUrl>

#include <atomic>

#include <gtest/gtest.h>

namespace {

using DeviceList = TWSimulatorOrganizer::DeviceList;

// The models read nothing from disk: their devices live in a home that does not exist.
TWLocations nowhere()
{
    return TWLocations::forHome(QStringLiteral("/nonexistent"));
}

// Identifier and name are the caller's, but the runtime is the same for every device, iOS-17-2,
// which the tests later read as "17.2". Applications are numbered from 0: the second one is "App
// 1" with the identifier com.example.app1, and the filter tests rely on that difference in
// spacing.
std::shared_ptr<TWSimulatorDevice> makeDevice(const QString& identifier, const QString& name, int applications)
{
    auto device = std::make_shared<TWSimulatorDevice>(identifier, nowhere().deviceSets().first());
    device->setName(name);
    device->setInfo({{QStringLiteral("UDID"), identifier},
                     {QStringLiteral("runtime"), QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-2")}});
    TWSimulatorDevice::ApplicationList list;
    for (int index = 0; index < applications; ++index) {
        auto application = std::make_shared<TWSimulatorApplication>(device, QStringLiteral("BUNDLE-%1").arg(index));
        application->setInfo(QVariantMap{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.app%1").arg(index)},
                                          {QStringLiteral("CFBundleName"), QStringLiteral("App %1").arg(index)}});
        list.push_back(application);
    }
    // With a count of 0 the list is left unset instead of being set to an empty one. That is the
    // case in which the count column is expected to stay blank.
    if (applications > 0)
        device->setApplications(list);
    return device;
}

// The arguments are files first, then bytes, while the constructor below takes bytes before files.
// makeContainer(2, 1536) is therefore two files of together 1536 bytes, and 1536 / 1024 gives the
// text "2 files (1.5 Kb)".
std::shared_ptr<TWSimulatorDataContainer> makeContainer(uint64_t files, uint64_t bytes, std::optional<QString> version = {},
                                                        const QString& directory = QStringLiteral("/containers/DATA"))
{
    // The date is fixed in UTC, so the date column can be compared with one literal text ending in
    // +0000.
    return std::make_shared<TWSimulatorDataContainer>(
        QStringLiteral("com.example.app0"), QStringLiteral("DATA"),
        QDateTime(QDate(2016, 5, 12), QTime(9, 41, 7), QTimeZone::utc()), directory, std::move(version), bytes, files);
}

// The rows of a filter over the model, by the text of their first column.
QStringList shownNames(const QAbstractItemModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data().toString();
    return names;
}

// The null first argument stands where the test of the worker thread passes its thread; the other
// tests run without one. The list is handed over as shared and const, so a test changes the
// devices by setting a whole new list.
std::shared_ptr<TWSimulatorOrganizer> organizerWith(DeviceList devices)
{
    auto organizer = std::make_shared<TWSimulatorOrganizer>(nullptr, nowhere());
    organizer->setDevices(std::make_shared<const DeviceList>(std::move(devices)));
    return organizer;
}

QString text(const QAbstractItemModel& model, int row, int column)
{
    return model.index(row, column).data().toString();
}

// Icons are compared by their pixels at 16 by 16. A variant without an icon gives a null image
// here, and two null images are equal.
QImage imageOf(const QVariant& decoration)
{
    return decoration.value<QIcon>().pixmap(16, 16).toImage();
}

// Takes the same way through QIcon and pixmap as imageOf, so both sides of a comparison are scaled
// alike.
QImage resourceImage(const QString& name)
{
    return QIcon(QPixmap::fromImage(TestSupport::inventoryArtwork(name))).pixmap(16, 16).toImage();
}

}

TEST(TWDataSourceDevices, WithoutAnOrganizerTheTableIsEmpty)
{
    const auto source = TWDataSourceDevices::dataSourceForOrganizer(nullptr);
    QAbstractItemModelTester tester(source.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(source->rowCount(), 0);
    EXPECT_EQ(source->columnCount(), 5);
    // Row 5 does not exist in this empty table: the height is answered without looking for a
    // device.
    EXPECT_EQ(source->heightOfRow(5), 20);
}

TEST(TWDataSourceDevices, CellsShowNameCountAndRuntime)
{
    const auto source = TWDataSourceDevices::dataSourceForOrganizer(organizerWith(
        {makeDevice(QStringLiteral("A"), QStringLiteral("iPhone 15"), 0), makeDevice(QStringLiteral("B"), QStringLiteral("iPad Air"), 1),
         makeDevice(QStringLiteral("C"), QStringLiteral("iPhone SE"), 12)}));
    QAbstractItemModelTester tester(source.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    ASSERT_EQ(source->rowCount(), 3);
    EXPECT_EQ(source->rowForDeviceUID(QStringLiteral("B")), 1);
    // An identifier that is not in the list gives -1, not an error.
    EXPECT_EQ(source->rowForDeviceUID(QStringLiteral("Z")), -1);
    EXPECT_EQ(text(*source, 0, 0), QStringLiteral("iPhone 15"));
    // This device has no application list, and the cell is blank instead of showing a count of
    // zero.
    EXPECT_EQ(text(*source, 0, 1), QString());
    EXPECT_EQ(text(*source, 1, 1), QStringLiteral("1 applications"));
    EXPECT_EQ(text(*source, 2, 1), QStringLiteral("12 applications"));
    EXPECT_EQ(text(*source, 2, 2), QStringLiteral("17.2"));
    // None of these devices has a deviceType in its info, so the name is the only text that tells
    // the iPad from the iPhones.
    EXPECT_EQ(imageOf(source->index(0, 0).data(Qt::DecorationRole)), resourceImage(QStringLiteral("iphone")));
    EXPECT_EQ(imageOf(source->index(1, 0).data(Qt::DecorationRole)), resourceImage(QStringLiteral("ipad")));
    // Guards the two comparisons above: if both resources came out as null images, or as the same
    // picture, those would pass without proving anything.
    EXPECT_NE(resourceImage(QStringLiteral("iphone")), resourceImage(QStringLiteral("ipad")));
    EXPECT_FALSE(source->index(0, 1).data(Qt::DecorationRole).isValid());
}

TEST(TWDataSourceDevices, RowsChangeOnlyWithAReload)
{
    const auto organizer = organizerWith({makeDevice(QStringLiteral("A"), QStringLiteral("iPhone 15"), 0)});
    const auto source = TWDataSourceDevices::dataSourceForOrganizer(nullptr);
    QAbstractItemModelTester tester(source.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Changing the organizer fills the rows at once; no reloadData is needed for the first list.
    source->changeOrganizer(organizer);
    EXPECT_EQ(source->rowCount(), 1);

    organizer->setDevices(std::make_shared<const DeviceList>(
        DeviceList{makeDevice(QStringLiteral("B"), QStringLiteral("iPad"), 0), makeDevice(QStringLiteral("C"), QStringLiteral("iPad mini"), 0)}));
    // The organizer already holds two devices, but the model still answers from the list it took
    // before, in count and in names. Views thus see no row change that was not announced by a
    // signal.
    EXPECT_EQ(source->rowCount(), 1);
    EXPECT_EQ(text(*source, 0, 0), QStringLiteral("iPhone 15"));

    source->reloadData();
    EXPECT_EQ(source->rowCount(), 2);
    EXPECT_EQ(text(*source, 1, 0), QStringLiteral("iPad mini"));
}

// A reload moves, inserts, removes and changes rows, never resets: each case goes from one list to the
// next. A letter is a device by its UDID; "A" in both lists is the very same object, "A'" a rescanned
// copy of it named anew, "A=" a rescanned copy that looks the same.
TEST(TWDataSourceDevices, AReloadChangesOnlyTheRowsThatChanged)
{
    using namespace Qt::StringLiterals;
    // The four numbers count signals, not rows. "A B C" to "A D E C" inserts two rows but expects
    // one rowsInserted, because neighbouring rows go in as one block; emptying the table likewise
    // removes three rows with one signal.
    struct Case {
        QString before;
        QString after;
        int inserted;
        int removed;
        int moved;
        int changed;
    };
    // Two cases traced: "A B C" to "B E A" removes C, moves B before A and inserts E between them,
    // one signal of each kind. "A B C D" to "D C B A" takes three moves, D, C and B each going
    // ahead of A, while A itself stays. In "B= A'" both objects are new, but just A' looks
    // different, so one change is expected.
    const std::vector<Case> cases = {
        {u"A B C"_s, u"A B' C"_s, 0, 0, 0, 1},
        {u"A B C"_s, u"C A B"_s, 0, 0, 1, 0},
        {u"A B C"_s, u"A D E C"_s, 1, 1, 0, 0},
        {u"A B C"_s, u""_s, 0, 1, 0, 0},
        {u""_s, u"A B"_s, 1, 0, 0, 0},
        {u"A B"_s, u"B= A'"_s, 0, 0, 1, 1},
        {u"A B C D"_s, u"D C B A"_s, 0, 0, 3, 0},
        {u"A B C"_s, u"B E A"_s, 1, 1, 1, 0},
    };
    for (const Case& change : cases) {
        const auto describe = [&change] { return (change.before + QStringLiteral(" -> ") + change.after).toStdString(); };
        // Keeps the objects of the first list, so that a plain letter in the second list gives the
        // identical pointer and not an equal copy.
        QHash<QString, std::shared_ptr<TWSimulatorDevice>> byLetter;
        DeviceList before;
        for (const QString& letter : change.before.split(u' ', Qt::SkipEmptyParts)) {
            byLetter.insert(letter, makeDevice(letter, QStringLiteral("iPhone ") + letter, 1));
            before.push_back(byLetter.value(letter));
        }
        DeviceList after;
        for (const QString& item : change.after.split(u' ', Qt::SkipEmptyParts)) {
            // The first character is the UDID and a mark after it picks the variant: "A'" is
            // device A named "iPad A", "A=" is a new object still named "iPhone A". A plain letter
            // that was not in the first list gets a new device.
            const QString letter = item.left(1);
            if (item.endsWith(u'\''))
                after.push_back(makeDevice(letter, QStringLiteral("iPad ") + letter, 1));
            else if (item.endsWith(u'='))
                after.push_back(makeDevice(letter, QStringLiteral("iPhone ") + letter, 1));
            else
                after.push_back(byLetter.value(letter, makeDevice(letter, QStringLiteral("iPhone ") + letter, 1)));
        }
        const auto organizer = organizerWith(before);
        const auto source = TWDataSourceDevices::dataSourceForOrganizer(organizer);
        QAbstractItemModelTester tester(source.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        TWDataSourceFilter filter;
        filter.setSourceModel(source.get());
        // Set before the reload, so the filter has to keep up through the row signals alone. A
        // device renamed from "iPhone A" to "iPad A" must drop out of it.
        filter.setFilterText(QStringLiteral("iphone"));
        // The spies are attached after the model and filter are set up, so they count just what
        // the reload below emits.
        QSignalSpy resets(source.get(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy inserted(source.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(source.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(source.get(), &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(source.get(), &QAbstractItemModel::dataChanged);

        organizer->setDevices(std::make_shared<const DeviceList>(after));
        source->reloadData();

        EXPECT_EQ(resets.count(), 0) << describe();
        EXPECT_EQ(inserted.count(), change.inserted) << describe();
        EXPECT_EQ(removed.count(), change.removed) << describe();
        EXPECT_EQ(moved.count(), change.moved) << describe();
        EXPECT_EQ(changed.count(), change.changed) << describe();
        ASSERT_EQ(source->rowCount(), int(after.size())) << describe();
        QStringList iphones;
        for (std::size_t row = 0; row < after.size(); ++row) {
            // Compares pointers: a rescanned copy that looks the same causes no dataChanged, yet
            // the model must hand out the new object from then on.
            EXPECT_EQ(source->deviceAtRow(int(row)), after[row]) << describe();
            // The expected names are collected in the order of the new list, so the check of the
            // filter covers moved rows as well as renamed ones.
            if (after[row]->deviceName()->startsWith(QStringLiteral("iPhone")))
                iphones.append(*after[row]->deviceName());
        }
        // The filter in front follows the rows it was shown, the renamed ones included.
        EXPECT_EQ(shownNames(filter), iphones) << describe();
    }
}

TEST(TWDataSourceDevices, TheReplacedListIsFreedOnTheWorkerThread)
{
    QueuedCallThread worker(QStringLiteral("Worker"));
    worker.start();
    // Atomic because the deleter writes it on one thread while the test polls it on another.
    std::atomic<QThread*> freedOn = nullptr;
    // The custom deleter records which thread destroys the device, which is why this one is not
    // built by makeDevice.
    std::shared_ptr<TWSimulatorDevice> watched(new TWSimulatorDevice(QStringLiteral("A"), nowhere().deviceSets().first()),
                                               [&freedOn](TWSimulatorDevice* device) {
                                                   freedOn = QThread::currentThread();
                                                   delete device;
                                               });
    const auto organizer = std::make_shared<TWSimulatorOrganizer>(&worker, nowhere());
    organizer->setDevices(std::make_shared<const DeviceList>(DeviceList{watched}));
    const auto source = TWDataSourceDevices::dataSourceForOrganizer(organizer);
    // The organizer gives up the old list here, but the model took it when it was made and still
    // holds it. The release under test is therefore the one in reloadData.
    organizer->setDevices(std::make_shared<const DeviceList>(DeviceList{makeDevice(QStringLiteral("B"), QStringLiteral("iPad"), 0)}));
    const std::weak_ptr<TWSimulatorDevice> old = watched;
    // The test must drop its own pointer before the reload. Otherwise it would be the last owner,
    // the device would outlive the replaced list and the wait below would fail.
    watched.reset();

    source->reloadData();

    // The last owner lets go before its deleter runs: wait for the deleter itself.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return freedOn.load() != nullptr; }));
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(freedOn.load(), &worker);
    EXPECT_EQ(text(*source, 0, 0), QStringLiteral("iPad"));
}

TEST(TWDataSourceDevices, SelectionChangePostsDeviceChanged)
{
    NotificationCounter devices(kNotifyDeviceChanged);
    NotificationCounter applications(kNotifyApplicationChanged);

    // No event loop runs between this call and the check of the counts, so the notification has to
    // be delivered within the call.
    TWDataSourceDevices::dataSourceForOrganizer(nullptr)->tableViewSelectionDidChange();

    EXPECT_EQ(devices.count, 1);
    EXPECT_EQ(applications.count, 0);
}

TEST(TWDataSourceApplications, WithoutADeviceTheTableIsEmptyAndNoDeviceIsTheSame)
{
    const auto source = TWDataSourceApplications::dataSourceForDevice(nullptr);
    QAbstractItemModelTester tester(source.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(source->rowCount(), 0);
    EXPECT_EQ(source->heightOfRow(3), 32);
    // With no device held, nothing counts as the same device.
    EXPECT_FALSE(source->isSameDevice(makeDevice(QStringLiteral("A"), QStringLiteral("iPhone"), 0)));
}

TEST(TWDataSourceApplications, CellsShowNameIconAndDataContainer)
{
    const auto device = makeDevice(QStringLiteral("A"), QStringLiteral("iPhone 15"), 3);
    device->applicationAtIndex(0)->noticeDataContainer(makeContainer(2, 1536));
    // Without info the application has no name to show, and its row stays in the table with the
    // text "error".
    device->applicationAtIndex(2)->setInfo(std::nullopt);
    const auto source = TWDataSourceApplications::dataSourceForDevice(device);
    QAbstractItemModelTester tester(source.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    ASSERT_EQ(source->rowCount(), 3);
    EXPECT_EQ(text(*source, 0, 0), QStringLiteral("App 0"));
    EXPECT_EQ(text(*source, 0, 1), QStringLiteral("2 files (1.5 Kb)"));
    // No data container was noticed for this application, so its cell is blank.
    EXPECT_EQ(text(*source, 1, 1), QString());
    EXPECT_EQ(text(*source, 2, 0), QStringLiteral("error"));
    // Without an icon of its own an application shows the "missing" image.
    EXPECT_EQ(imageOf(source->index(0, 0).data(Qt::DecorationRole)), resourceImage(QStringLiteral("missing")));
    EXPECT_EQ(source->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("com.example.app0"));
}

TEST(TWDataSourceApplications, SameDeviceKeepsTheHeldObject)
{
    const auto held = makeDevice(QStringLiteral("A"), QStringLiteral("iPhone 15"), 1);
    const auto source = TWDataSourceApplications::dataSourceForDevice(held);
    QAbstractItemModelTester tester(source.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    NotificationCounter applications(kNotifyApplicationChanged);

    const auto rescanned = makeDevice(QStringLiteral("A"), QStringLiteral("iPhone 15"), 4);
    EXPECT_TRUE(source->isSameDevice(rescanned));
    // The call changes nothing, as another object with the same identifier counts as the device
    // already held: the four applications of the copy do not appear. To take over a rescanned copy
    // there is followRescan.
    source->changeDevice(rescanned);
    EXPECT_EQ(source->device(), held);
    EXPECT_EQ(source->rowCount(), 1);

    const auto other = makeDevice(QStringLiteral("B"), QStringLiteral("iPad"), 2);
    source->changeDevice(other);
    EXPECT_EQ(source->device(), other);
    EXPECT_EQ(source->rowCount(), 2);
    // Changing the device posts no application notification, in contrast to changeApplication of
    // the downloads model, which posts on each call.
    EXPECT_EQ(applications.count, 0);
}

TEST(TWDataSourceApplications, SelectionChangePostsApplicationChanged)
{
    NotificationCounter applications(kNotifyApplicationChanged);

    TWDataSourceApplications::dataSourceForDevice(nullptr)->tableViewSelectionDidChange();

    EXPECT_EQ(applications.count, 1);
}

TEST(TWDataSourceDownloads, AbsentListsGiveNoRows)
{
    const auto device = makeDevice(QStringLiteral("A"), QStringLiteral("iPhone 15"), 1);
    // Covers both ways to have no list: no application at all, and an application whose download
    // list was never set.
    for (const auto& application : {std::shared_ptr<TWSimulatorApplication>(), device->applicationAtIndex(0)}) {
        const auto source = TWDataSourceDownloads::dataSourceFor(application);
        QAbstractItemModelTester tester(source.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        EXPECT_EQ(source->rowCount(), 0);
        // Absent is reported as nullopt, which is not the same as a list that is present but
        // empty, though both give no rows.
        EXPECT_EQ(source->downloadContainers(), std::nullopt);
    }
}

TEST(TWDataSourceDownloads, CellsShowNameDateContentsAndVersion)
{
    // The test keeps the application and no pointer to its device; the cells checked below need
    // nothing but the containers.
    const auto application = makeDevice(QStringLiteral("A"), QStringLiteral("iPhone 15"), 1)->applicationAtIndex(0);
    application->setDownloadContainers(
        TWSimulatorApplication::DataContainerList{makeContainer(3, 2048, QStringLiteral("2.1")), makeContainer(0, 0)});
    const auto source = TWDataSourceDownloads::dataSourceFor(application);
    QAbstractItemModelTester tester(source.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    ASSERT_EQ(source->rowCount(), 2);
    EXPECT_EQ(text(*source, 0, TWDataSourceDownloads::NameColumn), QStringLiteral("DATA"));
    EXPECT_EQ(text(*source, 0, TWDataSourceDownloads::DateColumn), QStringLiteral("2016-05-12 09:41:07 +0000"));
    EXPECT_EQ(text(*source, 0, TWDataSourceDownloads::InfoColumn), QStringLiteral("3 files (2.0 Kb)"));
    EXPECT_EQ(text(*source, 0, TWDataSourceDownloads::VersionColumn), QStringLiteral("2.1"));
    EXPECT_EQ(text(*source, 1, TWDataSourceDownloads::VersionColumn), QString());
    EXPECT_EQ(source->headerData(TWDataSourceDownloads::NameColumn, Qt::Horizontal).toString(), QStringLiteral("Name"));
}

TEST(TWDataSourceDownloads, ChangeApplicationAlwaysPostsAndTheRowsFollowOnReload)
{
    const auto application = makeDevice(QStringLiteral("A"), QStringLiteral("iPhone 15"), 1)->applicationAtIndex(0);
    application->setDownloadContainers(TWSimulatorApplication::DataContainerList{makeContainer(1, 1)});
    const auto source = TWDataSourceDownloads::dataSourceFor(nullptr);
    QAbstractItemModelTester tester(source.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    NotificationCounter downloads(NotifyDownloadChanged);

    source->changeApplication(application);
    // The same application a second time still posts, hence the count of 2.
    source->changeApplication(application);

    EXPECT_EQ(downloads.count, 2);
    // The rows lag behind on purpose of the contract tested here: the application has one
    // container, but the row appears after reloadData.
    EXPECT_EQ(source->rowCount(), 0);
    source->reloadData();
    EXPECT_EQ(source->rowCount(), 1);
    source->changeApplication(nullptr);
    // Unlike the rows, downloadContainers answers for the new application at once, before any
    // reload.
    EXPECT_EQ(source->downloadContainers(), std::nullopt);
    EXPECT_EQ(downloads.count, 3);
    source->reloadData();
    EXPECT_EQ(source->rowCount(), 0);
}

TEST(TWDataSourceFilter, NormalisedTextIgnoresCaseAndAccents)
{
    // The full-width letters need a compatibility decomposition, as a canonical one splits off
    // accents but leaves such letters as they are. Dots and spaces stay in the text.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("iPhone 15"), QStringLiteral("iphone 15")},
        {QStringLiteral("École"), QStringLiteral("ecole")},
        {QStringLiteral("ÅNGSTRÖM"), QStringLiteral("angstrom")},
        {QStringLiteral("Ｆｕｌｌ"), QStringLiteral("full")},
        {QStringLiteral("com.Example.App"), QStringLiteral("com.example.app")},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TWDataSourceFilter::normalized(text), expected) << text.toStdString();
}

TEST(TWDataSourceFilter, DevicesMatchTheirOwnFieldsAndTheirApplications)
{
    // The three devices are told apart by different fields: the iPad by its applications, the last
    // one by its runtime and deviceType.
    auto weather = makeDevice(QStringLiteral("UDID-AAAA"), QStringLiteral("iPhone 15"), 0);
    auto ipad = makeDevice(QStringLiteral("UDID-BBBB"), QStringLiteral("iPad Air"), 2);
    ipad->applicationAtIndex(1)->setInfo(QVariantMap{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.example.crepes")},
                                                     {QStringLiteral("CFBundleName"), QStringLiteral("Crêpes")}});
    auto old = makeDevice(QStringLiteral("UDID-CCCC"), QStringLiteral("iPhone SE"), 0);
    old->setInfo({{QStringLiteral("UDID"), QStringLiteral("UDID-CCCC")},
                  {QStringLiteral("runtime"), QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-15-5")},
                  {QStringLiteral("deviceType"), QStringLiteral("com.apple.CoreSimulator.SimDeviceType.iPhone-SE")}});
    const auto source = TWDataSourceDevices::dataSourceForOrganizer(organizerWith({weather, ipad, old}));
    TWDataSourceFilter filter;
    filter.setSourceModel(source.get());
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Words are split at spaces and all have to match, each in whatever field it likes. "  iphone
    // 17.2 " finds "iPhone 15" by name and runtime; "iPad Air" has the runtime but not the name,
    // "iPhone SE" the name but runtime 15.5. "iphone-se" with its hyphen is found in the
    // deviceType, since the name has a space there.
    const QList<std::pair<QString, QStringList>> cases = {
        {QString(), {QStringLiteral("iPhone 15"), QStringLiteral("iPad Air"), QStringLiteral("iPhone SE")}},
        {QStringLiteral("IPHONE"), {QStringLiteral("iPhone 15"), QStringLiteral("iPhone SE")}},
        {QStringLiteral("bbbb"), {QStringLiteral("iPad Air")}},
        {QStringLiteral("crepes"), {QStringLiteral("iPad Air")}},
        {QStringLiteral("ORG.EXAMPLE"), {QStringLiteral("iPad Air")}},
        {QStringLiteral("iphone-se"), {QStringLiteral("iPhone SE")}},
        {QStringLiteral("15.5"), {QStringLiteral("iPhone SE")}},
        {QStringLiteral("  iphone   17.2 "), {QStringLiteral("iPhone 15")}},
        {QStringLiteral("nothing like it"), {}},
    };
    for (const auto& [text, expected] : cases) {
        filter.setFilterText(text);
        EXPECT_EQ(shownNames(filter), expected) << text.toStdString();
        // An empty text means no filtering and lets all rows through; a text that matches nothing
        // still counts as filtering.
        EXPECT_EQ(filter.isFiltering(), !text.trimmed().isEmpty()) << text.toStdString();
    }

    filter.setFilterText(QStringLiteral("ipad"));
    // Row numbers differ on the two sides: the iPad is row 1 of the source and row 0 of the
    // filter. A source row that is filtered out maps to -1.
    EXPECT_EQ(filter.sourceRow(filter.index(0, 0)), 1);
    EXPECT_EQ(filter.rowForSourceRow(1), 0);
    EXPECT_EQ(filter.rowForSourceRow(0), -1);
}

TEST(TWDataSourceFilter, ApplicationsMatchTheirOwnFieldsAndTheirDevice)
{
    const auto device = makeDevice(QStringLiteral("UDID-AAAA"), QStringLiteral("iPhone 15"), 3);
    const auto source = TWDataSourceApplications::dataSourceForDevice(device);
    TWDataSourceFilter filter;
    filter.setSourceModel(source.get());

    // Without a space this matches the identifier com.example.app1, not the name "App 1".
    filter.setFilterText(QStringLiteral("app1"));
    EXPECT_EQ(shownNames(filter), QStringList{QStringLiteral("App 1")});
    // The word is in the name of the device and in none of the applications, so all three rows
    // stay.
    filter.setFilterText(QStringLiteral("iphone"));
    EXPECT_EQ(filter.rowCount(), 3);
    filter.setFilterText(QStringLiteral("com.example.app2"));
    ASSERT_EQ(filter.rowCount(), 1);
    // A filter row must be turned into a source row before it is used to ask the source model for
    // its application.
    EXPECT_EQ(source->applicationAtRow(filter.sourceRow(filter.index(0, 0))), device->applicationAtIndex(2));
}

TEST(TWDataSourceApplications, FollowingARescanTakesTheRescannedRows)
{
    const auto held = makeDevice(QStringLiteral("A"), QStringLiteral("iPhone 15"), 1);
    const auto source = TWDataSourceApplications::dataSourceForDevice(held);
    QAbstractItemModelTester tester(source.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    NotificationCounter applications(kNotifyApplicationChanged);

    const auto rescanned = makeDevice(QStringLiteral("A"), QStringLiteral("iPhone 15"), 3);
    // Same identifier as the held device, but here the new object and its three applications
    // replace the old ones, where changeDevice would have kept them.
    source->followRescan(rescanned);
    EXPECT_EQ(source->device(), rescanned);
    EXPECT_EQ(source->rowCount(), 3);
    EXPECT_EQ(source->applicationAtRow(2), rescanned->applicationAtIndex(2));
    EXPECT_EQ(source->rowForApplicationIdentifier(QStringLiteral("com.example.app2")), 2);

    // A device that is gone after a rescan empties the table.
    source->followRescan(nullptr);
    EXPECT_EQ(source->rowCount(), 0);
    EXPECT_EQ(applications.count, 0);
}

TEST(TWDataSourceTable, ARowDragsOutAsItsFolder)
{
    const auto device = makeDevice(QStringLiteral("A"), QStringLiteral("iPhone 15"), 1);
    // The spaces and the apostrophe show that a path survives being turned into a URL, and that
    // the plain text carries it unescaped.
    device->applicationAtIndex(0)->setBundleDirectory(QStringLiteral("/home/me/My App's Bundle.app"));
    device->applicationAtIndex(0)->setDownloadContainers(TWSimulatorApplication::DataContainerList{
        makeContainer(1, 1, std::nullopt, QStringLiteral("/home/me/Downloads/com.example.app0 2016.xcappdata"))});
    const auto devices = TWDataSourceDevices::dataSourceForOrganizer(organizerWith({device}));
    const auto applications = TWDataSourceApplications::dataSourceForDevice(device);
    const auto downloads = TWDataSourceDownloads::dataSourceFor(device->applicationAtIndex(0));
    // The models are held by their common base, so one loop checks the same drag behaviour for all
    // three.
    const QList<std::pair<const TWDataSourceTable*, QString>> cases = {
        {devices.get(), device->path()},
        {applications.get(), device->applicationAtIndex(0)->bundlePath()},
        {downloads.get(), QStringLiteral("/home/me/Downloads/com.example.app0 2016.xcappdata")},
    };
    for (const auto& [model, folder] : cases) {
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsDragEnabled) << folder.toStdString();
        EXPECT_EQ(model->mimeTypes(), (QStringList{QStringLiteral("text/uri-list"), QStringLiteral("text/plain")}));
        // Two cells of one row are dragged, as a row selection would give them, and must yield a
        // single folder. The caller owns the returned data, hence the unique_ptr.
        const std::unique_ptr<QMimeData> data(model->mimeData({model->index(0, 0), model->index(0, 1)}));
        ASSERT_NE(data, nullptr) << folder.toStdString();
        EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(folder)});
        EXPECT_EQ(data->text(), folder);
        EXPECT_TRUE(data->data(QStringLiteral("text/uri-list")).startsWith("file:///"));
    }
    // A table without rows has no folder to offer and returns null instead of empty data.
    const auto empty = TWDataSourceDownloads::dataSourceFor(nullptr);
    EXPECT_EQ(empty->mimeData({empty->index(0, 0)}), nullptr);
}
