/*
 * The quick folders menu and the preferences viewer are tested against a real application
 * container on disk, with the Notes application selected at the start. A test creates folders or
 * writes a property list, opens the viewer through a menu, and then reads the viewer's tree model,
 * message text and recorded workspace calls. Files are loaded and reloaded while the event loop
 * runs, so tests poll for a row, a value or a message that only the new contents can give before
 * they check the rest.
 */
#include "MainWindowTest.h"

#include "AppPreferencesViewController.h"
#include "TWDataFolders.h"
#include "TWPropertyListTreeModel.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTimeZone>
#include <QTreeView>

namespace {

using Format = PropertyListWriter::Format;

// Seven keys covering text, integer, real, boolean, date, data and an array of dictionaries; tests
// count on the seven. secondName changes only items[1].name, so a rewritten file can differ in one
// known value.
QVariantMap preferences(const QString& secondName = QStringLiteral("second"))
{
    return {
        {QStringLiteral("name"), QStringLiteral("Notes")},
        {QStringLiteral("launches"), qlonglong(42)},
        {QStringLiteral("ratio"), 0.25},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("firstLaunch"), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58), QTimeZone::utc())},
        {QStringLiteral("token"), QByteArray::fromHex("00112233")},
        {QStringLiteral("items"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("first")}},
                                               QVariantMap{{QStringLiteral("name"), secondName}}}},
    };
}

class AppPreferencesWindowTest : public MainWindowTest {
protected:
    // The device row is selected before the application row because the application table depends
    // on the chosen device. The recorded calls are cleared last, so that tests can compare the
    // whole list with what their own commands caused.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        startOnPopulatedHome();
        selectRow(QStringLiteral("simTableView"), 0);
        selectRow(QStringLiteral("appTableView"), 0);
        workspace->calls.clear();
    }

    QString preferencesFile() const { return TWDataFolders::preferencesFile(notesContainerA, kNotes); }

    // The Folders menu's quick folders as they are filled when the menu opens.
    QMenu* quickFolders() const
    {
        auto* menu = window->findChild<QMenu*>(QStringLiteral("menuQuickFolders"));
        EXPECT_NE(menu, nullptr);
        // Calling the signal by name fills the menu without opening it. The menu reflects the
        // folders on disk at that moment, so a test that creates a folder must call quickFolders
        // again.
        if (menu)
            QMetaObject::invokeMethod(menu, "aboutToShow");
        return menu;
    }

    // "Title +" for an enabled item, "Title -" for a disabled one.
    static QStringList states(const QMenu& menu)
    {
        QStringList shown;
        for (const QAction* action : menu.actions()) {
            if (!action->isSeparator())
                shown << action->text() + (action->isEnabled() ? QStringLiteral(" +") : QStringLiteral(" -"));
        }
        return shown;
    }

    // Finds the submenu by its exact title. A missing title is recorded as a test failure here,
    // and the null result lets the caller stop.
    static QMenu* submenu(const QMenu& menu, const QString& title)
    {
        for (const QAction* action : menu.actions()) {
            if (action->text() == title)
                return action->menu();
        }
        ADD_FAILURE() << "no submenu " << title.toStdString();
        return nullptr;
    }

    // Triggers whatever carries the title. An unknown title or a disabled item does nothing and
    // reports nothing, so the caller has to check the effect.
    static void choose(const QMenu& menu, const QString& title)
    {
        for (QAction* action : menu.actions()) {
            if (action->text() == title)
                action->trigger();
        }
    }

    // Opens the viewer of the selected application from the Data menu and waits for what it first shows.
    AppPreferencesViewController* openViewer()
    {
        menuItem(QStringLiteral("actionShowPreferences"))->trigger();
        AppPreferencesViewController* viewer = controller()->appPreferencesWindow();
        EXPECT_NE(viewer, nullptr);
        if (viewer) {
            // Either rows or a message counts as loaded, so the wait also ends for a missing or
            // unreadable file. If the viewer already shows something it ends at once; tests that
            // need certain contents therefore go on to wait for a row.
            EXPECT_TRUE(TestSupport::waitUntil([viewer] { return viewer->model()->rowCount() > 0 || !viewer->messageText().isEmpty(); }));
        }
        return viewer;
    }

    // Waits until the viewer shows a row at the path.
    static bool waitForRow(AppPreferencesViewController* viewer, const QString& path)
    {
        return TestSupport::waitUntil([viewer, path] { return viewer->model()->indexForPath(path).isValid(); });
    }
};

}

// Application row 1 has no data container and gets one disabled entry instead of folders. Notes
// starts with Documents alone; after Library/Caches and tmp are created, a refilled menu must
// enable those, while Preferences stays disabled down to its three commands.
TEST_F(AppPreferencesWindowTest, TheFoldersMenuOffersTheQuickFoldersThatAreThere)
{
    selectRow(QStringLiteral("appTableView"), 1);
    EXPECT_EQ(states(*quickFolders()), QStringList{QStringLiteral("No Data Container -")});

    selectRow(QStringLiteral("appTableView"), 0);
    EXPECT_EQ(states(*quickFolders()), (QStringList{QStringLiteral("Documents +"), QStringLiteral("Library -"), QStringLiteral("Caches -"),
                                                    QStringLiteral("Preferences -"), QStringLiteral("tmp -")}));
    TestSupport::makeDirectory(notesContainerA + QStringLiteral("/Library/Caches"));
    TestSupport::makeDirectory(notesContainerA + QStringLiteral("/tmp"));
    QMenu* menu = quickFolders();
    EXPECT_EQ(states(*menu), (QStringList{QStringLiteral("Documents +"), QStringLiteral("Library +"), QStringLiteral("Caches +"),
                                          QStringLiteral("Preferences -"), QStringLiteral("tmp +")}));
    EXPECT_EQ(states(*submenu(*menu, QStringLiteral("Preferences"))),
              (QStringList{QStringLiteral("Open Folder -"), QStringLiteral("Terminal -"), QStringLiteral("Copy Path -")}));

    // Three folders and three different commands are used, so the recorded calls prove both the
    // path and the kind of action. Caches must resolve to Library/Caches inside the container.
    choose(*submenu(*menu, QStringLiteral("Documents")), QStringLiteral("Open Folder"));
    choose(*submenu(*menu, QStringLiteral("Caches")), QStringLiteral("Terminal"));
    choose(*submenu(*menu, QStringLiteral("tmp")), QStringLiteral("Copy Path"));
    EXPECT_EQ(workspace->calls, (QStringList{QStringLiteral("open ") + notesContainerA + QStringLiteral("/Documents"),
                                             QStringLiteral("terminal ") + notesContainerA + QStringLiteral("/Library/Caches"),
                                             QStringLiteral("clipboard ") + notesContainerA + QStringLiteral("/tmp")}));
}

// The link's target holds a real Caches folder and a readable preferences file for Notes, so code
// that followed the link would find both. The folders must be disabled all the same, and the
// viewer must report a missing file.
TEST_F(AppPreferencesWindowTest, ASymlinkedLibraryIsNotFollowedOutOfTheContainer)
{
    const QString elsewhere = home.home() + QStringLiteral("/elsewhere");
    TestSupport::makeDirectory(elsewhere + QStringLiteral("/Caches"));
    SimulatorHome::writePropertyList(elsewhere + QStringLiteral("/Preferences/") + kNotes + QStringLiteral(".plist"), preferences(),
                                     Format::Binary);
    ASSERT_TRUE(QFile::link(elsewhere, notesContainerA + QStringLiteral("/Library")));
    const LogCapture log;

    const std::unique_ptr<QMenu> rowMenu = controller()->menuForRow(table(QStringLiteral("appTableView")), 0);
    ASSERT_NE(rowMenu, nullptr);
    for (const QString& title : {QStringLiteral("Library"), QStringLiteral("Caches"), QStringLiteral("Preferences")}) {
        const QMenu* folder = submenu(*rowMenu, title);
        ASSERT_NE(folder, nullptr);
        EXPECT_FALSE(folder->isEnabled()) << title.toStdString();
    }
    // Refusing the link must also leave a warning in the log, so that a user can find out why the
    // folders are disabled.
    EXPECT_FALSE(log.linesContaining(QStringLiteral("WARN")).filter(QStringLiteral("is a symbolic link")).isEmpty());

    AppPreferencesViewController* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->model()->rowCount(), 0);
    EXPECT_TRUE(viewer->messageText().contains(QStringLiteral("has no preferences file yet")));
}

// The menu item follows the selected application: enabled for Notes, disabled for row 1, which has
// no container. Triggering the disabled item must open nothing, since a disabled QAction does not
// emit triggered.
TEST_F(AppPreferencesWindowTest, TheViewerOpensForAnApplicationWithAContainer)
{
    QAction* item = menuItem(QStringLiteral("actionShowPreferences"));
    delegate->validateMenuItems();
    EXPECT_TRUE(item->isEnabled());
    selectRow(QStringLiteral("appTableView"), 1);
    delegate->validateMenuItems();
    EXPECT_FALSE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(controller()->appPreferencesWindow(), nullptr);

    // The row menu is asked for row 0 while row 1 is still selected, so the viewer must take its
    // application from the row the menu was made for.
    const std::unique_ptr<QMenu> rowMenu = controller()->menuForRow(table(QStringLiteral("appTableView")), 0);
    ASSERT_NE(rowMenu, nullptr);
    choose(*rowMenu, QStringLiteral("Show Preferences…"));
    AppPreferencesViewController* viewer = controller()->appPreferencesWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->appIdentifier(), kNotes);
    EXPECT_EQ(viewer->preferencesFile(), notesContainerA + QStringLiteral("/Library/Preferences/com.example.notes.plist"));
    EXPECT_TRUE(viewer->isVisible());
}

// The same dictionary is written in both formats and must give the same rows, so the format on
// disk makes no difference to what is shown.
TEST_F(AppPreferencesWindowTest, BinaryAndXmlFilesShowAsATreeOfKeyTypeAndValue)
{
    for (const Format format : {Format::Binary, Format::Xml}) {
        SimulatorHome::writePropertyList(preferencesFile(), preferences(), format);
        AppPreferencesViewController* viewer = openViewer();
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(waitForRow(viewer, QStringLiteral("root.firstLaunch")));
        const TWPropertyListTreeModel* model = viewer->model();
        EXPECT_TRUE(viewer->tree()->isExpanded(model->index(0, 0)));
        // The top row is the dictionary itself, expanded from the start, and its seven children
        // are the keys that preferences() writes.
        EXPECT_EQ(model->rowCount(model->index(0, 0)), 7);
        // Paths join keys with dots and number array elements from 0, so root.items[1].name is the
        // second element's name. The four bytes of token appear as a size followed by their
        // hexadecimal digits, and the date is shown in UTC.
        const QList<std::tuple<QString, QString, QString>> rows = {
            {QStringLiteral("root.firstLaunch"), QStringLiteral("Date"), QStringLiteral("2026-12-31 23:59:58 UTC")},
            {QStringLiteral("root.token"), QStringLiteral("Data"), QStringLiteral("4.0 b: 00 11 22 33")},
            {QStringLiteral("root.enabled"), QStringLiteral("Boolean"), QStringLiteral("YES")},
            {QStringLiteral("root.items"), QStringLiteral("Array"), QStringLiteral("2 items")},
            {QStringLiteral("root.items[1].name"), QStringLiteral("String"), QStringLiteral("second")},
        };
        for (const auto& [path, type, value] : rows) {
            const QModelIndex index = model->indexForPath(path);
            ASSERT_TRUE(index.isValid()) << path.toStdString();
            EXPECT_EQ(index.siblingAtColumn(TWPropertyListTreeModel::TypeColumn).data(), type) << path.toStdString();
            EXPECT_EQ(index.siblingAtColumn(TWPropertyListTreeModel::ValueColumn).data(), value) << path.toStdString();
        }
        EXPECT_TRUE(viewer->messageText().isEmpty());
    }
}

// A reload must carry the view state over by key path. The file is rewritten in the other format,
// with one value changed and one key added; the added key shows that the new contents have
// arrived.
TEST_F(AppPreferencesWindowTest, AChangedFileIsShownAgainWithItsExpansionAndCurrentRow)
{
    SimulatorHome::writePropertyList(preferencesFile(), preferences(), Format::Binary);
    AppPreferencesViewController* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitForRow(viewer, QStringLiteral("root.items")));
    QTreeView* tree = viewer->tree();
    const TWPropertyListTreeModel* model = viewer->model();
    tree->expand(model->indexForPath(QStringLiteral("root.items")));
    tree->expand(model->indexForPath(QStringLiteral("root.items[1]")));
    tree->setCurrentIndex(model->indexForPath(QStringLiteral("root.items[1].name")));

    QVariantMap changed = preferences(QStringLiteral("renamed"));
    changed.insert(QStringLiteral("added"), QStringLiteral("by the application"));
    SimulatorHome::writePropertyList(preferencesFile(), changed, Format::Xml);
    ASSERT_TRUE(waitForRow(viewer, QStringLiteral("root.added")));

    for (const QString& path : {QStringLiteral("root"), QStringLiteral("root.items"), QStringLiteral("root.items[1]")})
        EXPECT_TRUE(tree->isExpanded(model->indexForPath(path))) << path.toStdString();
    // items[0] was never expanded; its staying closed shows that the old state is restored rather
    // than the whole tree opened.
    EXPECT_FALSE(tree->isExpanded(model->indexForPath(QStringLiteral("root.items[0]"))));
    EXPECT_EQ(model->keyPath(tree->currentIndex()), QStringLiteral("root.items[1].name"));
    // The current row keeps its path but must show the new value, which proves that it points into
    // the reloaded contents and not into stale ones.
    EXPECT_EQ(model->valueAt(tree->currentIndex()), QStringLiteral("renamed"));
}

// The scroll position is kept by key path, not by value. With 300 entries, root.many[150] is
// scrolled to the top; after one entry is put in front, the top row is still root.many[150],
// although that path now holds "entry 149".
TEST_F(AppPreferencesWindowTest, AChangedFileKeepsTheRowAtTheTop)
{
    QVariantList many;
    for (int index = 0; index < 300; ++index)
        many << QStringLiteral("entry %1").arg(index);
    SimulatorHome::writePropertyList(preferencesFile(), QVariantMap{{QStringLiteral("many"), many}}, Format::Binary);
    AppPreferencesViewController* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitForRow(viewer, QStringLiteral("root.many")));
    QTreeView* tree = viewer->tree();
    const TWPropertyListTreeModel* model = viewer->model();
    tree->expand(model->indexForPath(QStringLiteral("root.many")));
    tree->scrollTo(model->indexForPath(QStringLiteral("root.many[150]")), QAbstractItemView::PositionAtTop);
    const QString top = model->keyPath(tree->indexAt(QPoint(1, 1)));
    // The later comparison means something only if scrolling really brought this row to the top,
    // so the test stops here otherwise.
    ASSERT_EQ(top, QStringLiteral("root.many[150]"));

    many.prepend(QStringLiteral("new first entry"));
    SimulatorHome::writePropertyList(preferencesFile(), QVariantMap{{QStringLiteral("many"), many}}, Format::Binary);
    // root.many[0] exists before and after the change, so the wait has to look at its value and
    // not just at the path.
    ASSERT_TRUE(TestSupport::waitUntil([model] {
        return model->valueAt(model->indexForPath(QStringLiteral("root.many[0]"))) == QStringLiteral("new first entry");
    }));
    EXPECT_EQ(model->keyPath(tree->indexAt(QPoint(1, 1))), top);
}

// The viewer is opened while the file and its parent folders are still missing. It must name the
// application in its message, notice the file once it is written, and drop the message when the
// rows appear.
TEST_F(AppPreferencesWindowTest, AMissingFileIsSaidAndAppearsWhenWritten)
{
    AppPreferencesViewController* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->messageText().contains(QStringLiteral("Notes has no preferences file yet"))) << viewer->messageText().toStdString();

    // Library and Library/Preferences come first, as a first launch makes them.
    SimulatorHome::writePropertyList(preferencesFile(), preferences(), Format::Binary);
    ASSERT_TRUE(waitForRow(viewer, QStringLiteral("root.name")));
    EXPECT_TRUE(viewer->messageText().isEmpty());
}

// The viewer shows a good file first, so the empty model checked below proves that old rows are
// removed when a reload fails. A good file at the end must bring the rows back and clear the
// message.
TEST_F(AppPreferencesWindowTest, MalformedAndTooDeepFilesAreSaidInTheWindow)
{
    SimulatorHome::writePropertyList(preferencesFile(), preferences(), Format::Binary);
    AppPreferencesViewController* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitForRow(viewer, QStringLiteral("root.name")));

    const LogCapture log;
    // The first file has the start of a binary property list and no valid structure after it. The
    // second opens 100000 dictionaries without closing them, so the limit of 512 levels must be
    // reported before the parser gets to the missing end tags.
    const QList<std::pair<QByteArray, QString>> files = {
        {"bplist00 but nothing after it", QStringLiteral("it is not a well-formed binary property list")},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<dict><key>a</key>").repeated(100000) + "</plist>",
         QStringLiteral("it is nested more than 512 levels deep")},
    };
    for (const auto& [bytes, reason] : files) {
        TestSupport::writeFile(preferencesFile(), bytes);
        const QString expected = QStringLiteral("could not be read: ") + reason;
        // The expected text includes the reason for this very file, so the message left by the
        // previous one cannot end the wait.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return viewer->messageText().contains(expected); })) << viewer->messageText().toStdString();
        EXPECT_EQ(viewer->model()->rowCount(), 0);
        EXPECT_FALSE(log.linesContaining(expected).isEmpty());
    }
    SimulatorHome::writePropertyList(preferencesFile(), preferences(), Format::Xml);
    ASSERT_TRUE(waitForRow(viewer, QStringLiteral("root.name")));
    EXPECT_TRUE(viewer->messageText().isEmpty());
}

// The upper-case search text must find the lower-case value "second", so matching ignores case. Of
// the root's seven keys only items leads to a match and remains.
TEST_F(AppPreferencesWindowTest, TheSearchFiltersAndTheCopyCommandsTakeTheCurrentRow)
{
    SimulatorHome::writePropertyList(preferencesFile(), preferences(), Format::Binary);
    AppPreferencesViewController* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitForRow(viewer, QStringLiteral("root.name")));
    const TWPropertyListTreeModel* model = viewer->model();

    viewer->searchField()->setText(QStringLiteral("SECOND"));
    // The filter may reach the model some time after the text is set, so the test waits for the
    // model to hold it before it counts rows.
    ASSERT_TRUE(TestSupport::waitUntil([model] { return model->filter() && model->filter()->text == QStringLiteral("SECOND"); }));
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 1);
    // Filtering hides items[0] but does not renumber: the match is still root.items[1].name, so
    // the key path copied below is valid for the whole file.
    const QModelIndex match = model->indexForPath(QStringLiteral("root.items[1].name"));
    ASSERT_TRUE(match.isValid());
    EXPECT_TRUE(viewer->tree()->isExpanded(model->parent(match)));
    EXPECT_FALSE(model->indexForPath(QStringLiteral("root.items[0]")).isValid());

    viewer->tree()->setCurrentIndex(match);
    viewer->copyKeyPath();
    viewer->copyValue();
    EXPECT_EQ(workspace->calls, (QStringList{QStringLiteral("clipboard root.items[1].name"), QStringLiteral("clipboard second")}));

    viewer->searchField()->clear();
    // An empty search field must remove the filter altogether, after which all seven keys are
    // back.
    ASSERT_TRUE(TestSupport::waitUntil([model] { return !model->filter(); }));
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 7);
}
