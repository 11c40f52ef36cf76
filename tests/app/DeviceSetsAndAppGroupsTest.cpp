/*
 * Runs the main window on a prepared simulator home and checks how device sets, device states and
 * an application's group folders appear and are acted on. The fixture writes the devices, group
 * containers and entitlements, and only then launches the window. Tests select a device and an
 * application, choose a group in the combo box, and read the result from the widgets, from the
 * controller or from the calls that the workspace double records. Actions and selections are
 * followed by settle where their effect has to arrive before the check.
 */
#include "MainWindowTest.h"

#include "NotificationCenter.h"
#include "TWDataSourceDevices.h"
#include "TWNotifications.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QDir>
#include <QFont>

namespace {

// The running window on the fixture's home, with a booted device in the
// Previews set after the main set's three, and "Notes" on the first device
// entitled to two app groups, listed in the entitlements in the opposite
// order of their containers.
class DeviceSetsAndAppGroupsTest : public MainWindowTest {
protected:
    static inline const QString kPreview = QStringLiteral("UID-P");
    static inline const QString kSync = QStringLiteral("group.com.example.notes.sync");
    static inline const QString kShared = QStringLiteral("group.com.example.shared");

    // The whole home is written before launch, so that the first scan already finds the extra
    // device and both groups.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        populateHome();
        QVariantMap preview = SimulatorHome::deviceInfo(QStringLiteral("iPhone 15 Pro"), kPreview,
                                                        QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-2"));
        // State 3 is what the device table shows as "Booted"; the other three devices show
        // "Shutdown".
        preview.insert(QStringLiteral("state"), 3);
        home.addDeviceInSet(home.previewsPath(), kPreview, preview);
        sharedGroup = home.addAppGroup(kDeviceA, QStringLiteral("AAAA-SHARED"), kShared);
        syncGroup = home.addAppGroup(kDeviceA, QStringLiteral("BBBB-SYNC"), kSync);
        // The entitlements name sync first and shared second, while the container directories sort
        // the other way, AAAA-SHARED before BBBB-SYNC. A list built in directory order would
        // therefore be told apart from one in entitlement order.
        SimulatorHome::writePropertyList(notesBundleA + QStringLiteral("/archived-expanded-entitlements.xcent"),
                                         SimulatorHome::entitlements({kSync, kShared}), SimulatorHome::Format::Xml);
        launch();
        showWindow();
    }

    QString cell(int row, int column) const
    {
        return table(QStringLiteral("simTableView"))->model()->index(row, column).data().toString();
    }

    // Finds the device by its identifier, which stands on a line of its own in the tooltip of the
    // first column. Comparing whole lines keeps an identifier that is part of another from
    // matching. Gives -1 if no row has it.
    int rowOfDevice(const QString& uid) const
    {
        const QAbstractItemModel* model = table(QStringLiteral("simTableView"))->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data(Qt::ToolTipRole).toString().split(u'\n').contains(uid))
                return row;
        }
        return -1;
    }

    QStringList deviceNames() const
    {
        QStringList names;
        const QAbstractItemModel* model = table(QStringLiteral("simTableView"))->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }

    QComboBox* groups() const
    {
        QComboBox* found = window->findChild<QComboBox*>(QStringLiteral("appGroups"));
        EXPECT_NE(found, nullptr);
        return found;
    }

    QStringList groupItems() const
    {
        QStringList items;
        for (int index = 0; index < groups()->count(); ++index)
            items << groups()->itemText(index);
        return items;
    }

    // The device comes first because the application table lists the applications of the selected
    // device. A failing ASSERT leaves only this helper; the calling test goes on, marked as
    // failed.
    void selectNotesOnTheFirstDevice()
    {
        selectRow(QStringLiteral("simTableView"), 0);
        selectRow(QStringLiteral("appTableView"), 0);
        ASSERT_EQ(controller()->selectedApplicationIdentifier(), kNotes);
    }

    // Setting the index that is already current emits no change signal, so a repeated choice
    // leaves the window as it was.
    void choose(int index)
    {
        groups()->setCurrentIndex(index);
        settle();
    }

    const QStringList groupButtons = {QStringLiteral("groupFinderButton"), QStringLiteral("groupTerminalButton"),
                                      QStringLiteral("groupClipboardButton")};
    // The container paths that addAppGroup returned in SetUp; the recorded workspace calls and the
    // controller's paths are compared with them.
    QString sharedGroup;
    QString syncGroup;
};

}

TEST_F(DeviceSetsAndAppGroupsTest, TheDeviceTableShowsTheSetAndABootedDeviceStandsOut)
{
    const QAbstractItemModel* model = table(QStringLiteral("simTableView"))->model();
    EXPECT_EQ(model->headerData(TWDataSourceDevices::SetColumn, Qt::Horizontal).toString(), QStringLiteral("Set"));
    EXPECT_EQ(model->headerData(TWDataSourceDevices::StateColumn, Qt::Horizontal).toString(), QStringLiteral("State"));
    // The main set's three devices take rows 0 to 2, so the Previews device has to come after
    // them. The checks below use 3 as a fixed row, which is why this is an ASSERT.
    ASSERT_EQ(rowOfDevice(kPreview), 3);
    EXPECT_EQ(cell(3, TWDataSourceDevices::NameColumn), QStringLiteral("iPhone 15 Pro"));
    EXPECT_EQ(cell(3, TWDataSourceDevices::SetColumn), QStringLiteral("Previews"));
    EXPECT_EQ(cell(3, TWDataSourceDevices::StateColumn), QStringLiteral("Booted"));
    EXPECT_TRUE(model->index(3, TWDataSourceDevices::StateColumn).data(Qt::FontRole).value<QFont>().bold());
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(cell(row, TWDataSourceDevices::SetColumn), QStringLiteral("Devices")) << row;
        EXPECT_EQ(cell(row, TWDataSourceDevices::StateColumn), QStringLiteral("Shutdown")) << row;
        EXPECT_FALSE(model->index(row, TWDataSourceDevices::StateColumn).data(Qt::FontRole).value<QFont>().bold()) << row;
    }
}

TEST_F(DeviceSetsAndAppGroupsTest, TheFilterMatchesTheSetAndTheState)
{
    // The cases show that case is ignored and that the words of a filter may match in different
    // columns: "shutdown ipad" takes one word from the state and one from the name, and leaves out
    // the other devices that are shut down.
    const struct {
        QString filter;
        QStringList devices;
    } cases[] = {
        {QStringLiteral("booted"), {QStringLiteral("iPhone 15 Pro")}},
        {QStringLiteral("PREVIEWS"), {QStringLiteral("iPhone 15 Pro")}},
        {QStringLiteral("shutdown ipad"), {QStringLiteral("iPad Air")}},
    };
    for (const auto& row : cases) {
        controller()->setFilterText(row.filter);
        settle();
        EXPECT_EQ(deviceNames(), row.devices) << row.filter.toStdString();
    }
}

TEST_F(DeviceSetsAndAppGroupsTest, TheGroupsAreListedInTheOrderOfTheEntitlements)
{
    selectNotesOnTheFirstDevice();

    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // two macro arguments.
    EXPECT_EQ(groupItems(), (QStringList{kSync, kShared}));
    EXPECT_EQ(groups()->currentIndex(), 0);
    EXPECT_TRUE(groups()->isEnabled());
    for (const QString& name : groupButtons)
        EXPECT_TRUE(button(name)->isEnabled()) << name.toStdString();
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("appGroupsLabel"))->text(), QStringLiteral("App Groups"));
}

TEST_F(DeviceSetsAndAppGroupsTest, EachButtonActsOnTheChosenGroup)
{
    selectNotesOnTheFirstDevice();
    const struct {
        int choice;
        QString button;
        QString call;
    } cases[] = {
        {0, QStringLiteral("groupFinderButton"), QStringLiteral("open ") + syncGroup},
        {0, QStringLiteral("groupTerminalButton"), QStringLiteral("terminal ") + syncGroup},
        {0, QStringLiteral("groupClipboardButton"), QStringLiteral("clipboard ") + syncGroup},
        {1, QStringLiteral("groupFinderButton"), QStringLiteral("open ") + sharedGroup},
        {1, QStringLiteral("groupTerminalButton"), QStringLiteral("terminal ") + sharedGroup},
        {1, QStringLiteral("groupClipboardButton"), QStringLiteral("clipboard ") + sharedGroup},
    };
    for (const auto& row : cases) {
        choose(row.choice);
        // Cleared after the choice and before the click, so the comparison also proves that the
        // click made exactly one call.
        workspace->calls.clear();
        button(row.button)->click();
        settle();
        EXPECT_EQ(workspace->calls, QStringList{row.call}) << row.button.toStdString() << ' ' << row.choice;
    }

    // The folder commands' identifiers take the same way.
    workspace->calls.clear();
    // Sends the command as a notification instead of a click. The last case left index 1 chosen,
    // so the shared group's folder is expected.
    NotificationCenter::defaultCenter()->postNotificationName(kExecuteAction, QStringLiteral("groupfinder"));
    settle();
    EXPECT_EQ(workspace->calls, QStringList{QStringLiteral("open ") + sharedGroup});
}

TEST_F(DeviceSetsAndAppGroupsTest, WithoutGroupsTheChoiceSaysNoneAndNothingActs)
{
    // Checks the box, the three buttons and the controller together, so that the display and the
    // path a command would use can't disagree. The label tells which situation failed.
    const auto expectNone = [this](const char* where) {
        EXPECT_EQ(groupItems(), QStringList{QStringLiteral("None")}) << where;
        EXPECT_FALSE(groups()->isEnabled()) << where;
        for (const QString& name : groupButtons)
            EXPECT_FALSE(button(name)->isEnabled()) << name.toStdString() << ' ' << where;
        EXPECT_EQ(controller()->directoryPathForIdenfier(QStringLiteral("groupfinder")), std::nullopt) << where;
    };
    expectNone("before a selection");
    EXPECT_EQ(groups()->accessibleDescription(), QStringLiteral("No application selected"));

    // Notes is selected first so that the box is filled and enabled; the switch to an application
    // without groups must then empty it again.
    selectNotesOnTheFirstDevice();
    selectRow(QStringLiteral("appTableView"), 1);
    ASSERT_EQ(controller()->selectedApplicationIdentifier(), kWeather);
    expectNone("an application without groups");
    EXPECT_EQ(groups()->accessibleDescription(), QStringLiteral("The application has no app groups"));

    workspace->calls.clear();
    // Goes straight to the controller, past the disabled buttons, because a command can also
    // arrive by its identifier. With no group chosen it must not reach the workspace.
    for (const QString& identifier : {QStringLiteral("groupfinder"), QStringLiteral("groupterminal"), QStringLiteral("groupclipboard")})
        controller()->executeAction(identifier);
    settle();
    EXPECT_EQ(workspace->calls, QStringList());
}

TEST_F(DeviceSetsAndAppGroupsTest, TheChoiceSurvivesARescanWhileItsGroupIsThere)
{
    selectNotesOnTheFirstDevice();
    // Index 1 is the shared group and not the default, so a rescan that simply fell back to the
    // first entry would be noticed.
    choose(1);
    rescan();
    EXPECT_EQ(groups()->currentText(), kShared);
    EXPECT_EQ(controller()->directoryPathForIdenfier(QStringLiteral("groupclipboard")), sharedGroup);

    // Another application and back: the choice is still the one made.
    selectRow(QStringLiteral("appTableView"), 1);
    selectRow(QStringLiteral("appTableView"), 0);
    EXPECT_EQ(groups()->currentText(), kShared);

    // With the folder gone the remembered choice has nothing to point to. After the rescan the
    // list holds only the sync group, and the commands must use that one rather than the removed
    // path.
    ASSERT_TRUE(QDir(sharedGroup).removeRecursively());
    rescan();
    EXPECT_EQ(groupItems(), QStringList{kSync});
    EXPECT_EQ(controller()->directoryPathForIdenfier(QStringLiteral("groupclipboard")), syncGroup);
}

TEST_F(DeviceSetsAndAppGroupsTest, TheGroupButtonsHaveTheirOwnNames)
{
    const struct {
        QString button;
        QString name;
    } cases[] = {
        {QStringLiteral("groupFinderButton"), QStringLiteral("Open the app group folder")},
        {QStringLiteral("groupTerminalButton"), QStringLiteral("Open a terminal in the app group folder")},
        {QStringLiteral("groupClipboardButton"), QStringLiteral("Copy the app group folder's path")},
    };
    for (const auto& row : cases) {
        // The interface belongs to Qt's accessibility cache and must not be deleted here.
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(button(row.button));
        ASSERT_NE(interface, nullptr);
        EXPECT_EQ(interface->text(QAccessible::Name), row.name);
    }
}
