/*
 * Checks how an application's preferences property list is found in its data container, read,
 * turned into text, searched and shown as a tree. The fixture tests build a container on disk, put
 * a real, odd or damaged file where the preferences belong, and compare the reading's state,
 * reason and log lines. The remaining tests need no disk and pass values straight to the text,
 * search and model code. Key paths such as root.items[1].name tie these together: the text code
 * builds them, a search answers with sets of them, and the model filters and finds its rows by
 * them.
 */
#include "QtPrinters.h"

#include "TWDataFolders.h"
#include "TWPreferencesReading.h"
#include "TWPropertyListSearch.h"
#include "TWPropertyListText.h"
#include "TWPropertyListTreeModel.h"

#include "LogCapture.h"
#include "PropertyListWriter.h"
#include "SimulatorHome.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Format = PropertyListWriter::Format;
using State = TWPreferencesReading::State;

// Names the preferences file in every fixture test, so the path written by a test and the path
// looked up by the reader agree.
const QString kIdentifier = QStringLiteral("com.example.notes");

// Every value type a preferences file holds, nested.
QVariantMap everyType()
{
    // The search and model tests depend on these entries. Only items[1].name holds "second", only
    // one key contains "item", and the date and token are found by their displayed text, so a new
    // entry repeating any of those would change the expected matches.
    return {
        {QStringLiteral("name"), QStringLiteral("Notes")},
        {QStringLiteral("launches"), qlonglong(42)},
        {QStringLiteral("ratio"), 0.25},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("firstLaunch"), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58), QTimeZone::utc())},
        {QStringLiteral("token"), QByteArray::fromHex("00112233445566778899aabbccddeeff0102")},
        {QStringLiteral("items"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("first")}},
                                               QVariantMap{{QStringLiteral("name"), QStringLiteral("second")}}}},
        {QStringLiteral("NSWindow Frame main"), QStringLiteral("0 0 800 600")},
        {QStringLiteral("empty"), QVariantMap()},
    };
}

// A binary property list whose top array holds an array that holds an array … levels deep.
QByteArray deepBinary(int levels)
{
    // Objects and their offsets are collected side by side in one loop instead of by recursion, so
    // the depth asked for costs no stack here. With 3 levels the objects start at bytes 8, 13 and
    // 18, and the offset table follows at byte 19.
    QByteArray objects;
    QByteArray offsets;
    // Fills the buffer from its last byte backwards while shifting the value down, which puts the
    // highest byte first as the binary format requires. For example, 300 in 4 bytes becomes 00 00
    // 01 2c.
    const auto bigEndian = [](quint64 value, int bytes) {
        QByteArray out(bytes, '\0');
        for (int index = bytes - 1; index >= 0; --index, value >>= 8)
            out[index] = char(value & 0xff);
        return out;
    };
    for (int level = 0; level < levels; ++level) {
        // Taken before the object is appended, so that it is the object's own start; the 8 is the
        // length of the bplist00 header in front of all objects.
        offsets += bigEndian(quint64(8 + objects.size()), 4);
        // Each array has one element, a reference to the object with the next index, and takes 5
        // bytes. The last object is a plain one-byte value, which ends the chain without a
        // reference past the end.
        objects += level + 1 < levels ? QByteArray("\xa1") + bigEndian(quint64(level + 1), 4) : QByteArray("\x08");
    }
    // The six zero bytes are made by count because a string literal would end at its first zero.
    // The two sizes of 4 must match the width given to bigEndian for offsets and references above;
    // then come the object count, the index of the top object and the place of the offset table.
    const QByteArray trailer = QByteArray(6, '\0') + QByteArray("\x04\x04") + bigEndian(quint64(levels), 8)
        + bigEndian(0, 8) + bigEndian(quint64(8 + objects.size()), 8);
    return QByteArray("bplist00") + objects + offsets + trailer;
}

// Gives each test its own home with one data container, so files, links and folders left by one
// test cannot reach another.
class TWAppPreferencesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The container starts with Documents only. Tests add Library and tmp themselves, as real
        // folders, files or links, and the missing cases count on their absence.
        ASSERT_TRUE(home.isValid());
        container = home.addDataContainer(QStringLiteral("UID-A"), QStringLiteral("DATA-A"), {{QStringLiteral("a.txt"), "a"}});
    }

    QString preferencesDirectory() const { return container + QStringLiteral("/Library/Preferences"); }
    // Asks the code under test for the path instead of building it, so the tests write exactly
    // where the reader will look.
    QString preferencesFile() const { return TWDataFolders::preferencesFile(container, kIdentifier); }

    SimulatorHome home;
    QString container;
};

}

TEST_F(TWAppPreferencesTest, QuickFoldersAreThereOnlyAsRealFoldersInsideTheContainer)
{
    // Making Caches also makes Library above it, which is why both are expected to exist while
    // Preferences, never made, is not.
    TestSupport::makeDirectory(container + QStringLiteral("/Library/Caches"));
    // Something does exist at this path, so a check for mere existence would report tmp as a
    // folder.
    TestSupport::writeFile(container + QStringLiteral("/tmp"), "a file, not a folder");

    const QList<TWDataFolders::Folder> folders = TWDataFolders::of(container);
    QStringList shown;
    for (const TWDataFolders::Folder& folder : folders)
        shown << folder.title + (folder.exists ? QStringLiteral(" +") : QStringLiteral(" -"));
    // Compared as a list, so the order of the folders is checked along with their presence.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Documents +"), QStringLiteral("Library +"), QStringLiteral("Caches +"),
                                  QStringLiteral("Preferences -"), QStringLiteral("tmp -")}));
    EXPECT_EQ(folders[2].path, container + QStringLiteral("/Library/Caches"));
}

TEST_F(TWAppPreferencesTest, AFolderThatIsASymbolicLinkIsNotThereAndWarned)
{
    // A Library elsewhere, with every folder the menu offers.
    const QString elsewhere = home.home() + QStringLiteral("/elsewhere");
    TestSupport::makeDirectory(elsewhere + QStringLiteral("/Caches"));
    TestSupport::makeDirectory(elsewhere + QStringLiteral("/Preferences"));
    // The file behind the link is valid and has the right name, so the Missing state expected at
    // the end can come only from not following the link.
    SimulatorHome::writePropertyList(elsewhere + QStringLiteral("/Preferences/") + kIdentifier + QStringLiteral(".plist"),
                                     everyType(), Format::Binary);
    // The target comes first and the new link second. Library and tmp both lead to the same folder
    // outside the container.
    ASSERT_TRUE(QFile::link(elsewhere, container + QStringLiteral("/Library")));
    ASSERT_TRUE(QFile::link(elsewhere, container + QStringLiteral("/tmp")));
    const LogCapture log;

    for (const TWDataFolders::Folder& folder : TWDataFolders::of(container))
        EXPECT_EQ(folder.exists, folder.title == QStringLiteral("Documents")) << folder.title.toStdString();
    // Two links were made, so two warnings are due. Caches and Preferences lie behind the Library
    // link and must not add warnings of their own.
    EXPECT_EQ(log.linesContaining(QStringLiteral("is a symbolic link")).size(), 2);
    // The preferences behind the link are not read.
    EXPECT_EQ(TWPreferencesReading::read(container, kIdentifier).state(), State::Missing);
}

TEST_F(TWAppPreferencesTest, BinaryAndXmlPreferencesReadWithEveryValueType)
{
    // Both passes write to the same path, so the second also shows that a changed file is read
    // afresh.
    for (const Format format : {Format::Binary, Format::Xml}) {
        SimulatorHome::writePropertyList(preferencesFile(), everyType(), format);
        const TWPreferencesReading reading = TWPreferencesReading::read(container, kIdentifier);
        ASSERT_EQ(reading.state(), State::Read) << reading.reason().toStdString();
        EXPECT_EQ(reading.value(), QVariant(everyType()));
        EXPECT_EQ(reading.path(), preferencesFile());
    }
}

TEST_F(TWAppPreferencesTest, AMissingFileOrFolderIsMissing)
{
    // Tried first without the Preferences folder and then with the folder but no file. Neither is
    // an error, so the state must be Missing and not Unreadable.
    EXPECT_EQ(TWPreferencesReading::read(container, kIdentifier).state(), State::Missing);
    TestSupport::makeDirectory(preferencesDirectory());
    EXPECT_EQ(TWPreferencesReading::read(container, kIdentifier).state(), State::Missing);
}

TEST_F(TWAppPreferencesTest, WhatCannotBeReadSaysWhyAndIsLogged)
{
    TestSupport::makeDirectory(preferencesDirectory());
    // A readable property list outside the container. The link case points to it, so its refusal
    // must come from the link and not from what the target holds.
    const QString other = home.home() + QStringLiteral("/other.plist");
    SimulatorHome::writePropertyList(other, everyType(), Format::Binary);
    // Each case has a name for failure output, a function that puts the bad item in place, and the
    // exact reason expected. The truncated file keeps its first 60 bytes and with them the binary
    // header, so its reason speaks of a binary property list, while the garbage has no such header
    // and gets the general one.
    const QList<std::tuple<QString, std::function<void()>, QString>> cases = {
        {QStringLiteral("garbage"), [this] { TestSupport::writeFile(preferencesFile(), "no property list at all"); },
         QStringLiteral("it is not a well-formed property list")},
        {QStringLiteral("truncated binary"),
         [this] { TestSupport::writeFile(preferencesFile(), PropertyListWriter::data(everyType(), Format::Binary)->left(60)); },
         QStringLiteral("it is not a well-formed binary property list")},
        {QStringLiteral("empty"), [this] { TestSupport::writeFile(preferencesFile(), QByteArray()); }, QStringLiteral("it is empty")},
        {QStringLiteral("deep XML"),
         [this] {
             // The tags are balanced, so the document is well formed and its depth of 100000 is
             // the only ground for refusing it.
             TestSupport::writeFile(preferencesFile(), "<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(100000)
                                                           + QByteArray("</array>").repeated(100000) + "</plist>");
         },
         QStringLiteral("it is nested more than 512 levels deep")},
        {QStringLiteral("deep binary"), [this] { TestSupport::writeFile(preferencesFile(), deepBinary(100000)); },
         QStringLiteral("it is nested more than 512 levels deep")},
        {QStringLiteral("link"), [this, other] { ASSERT_TRUE(QFile::link(other, preferencesFile())); },
         QStringLiteral("it is a symbolic link")},
        {QStringLiteral("fifo"), [this] { ASSERT_EQ(::mkfifo(QFile::encodeName(preferencesFile()).constData(), 0600), 0); },
         QStringLiteral("it is not a regular file")},
        {QStringLiteral("folder"), [this] { TestSupport::makeDirectory(preferencesFile()); }, QStringLiteral("it is not a regular file")},
    };
    for (const auto& [name, write, reason] : cases) {
        // Removes a file, a fifo or a link, but not a folder, which the next line takes care of.
        // Going first also means a link is gone before the recursive removal could look at its
        // target. With both lines the cases can stand in any order.
        QFile::remove(preferencesFile());
        QDir(preferencesFile()).removeRecursively();
        write();
        // Made anew for each case, after the bad item is in place, so the count of one below
        // covers this reading alone: the reason must be logged, and not twice.
        const LogCapture log;
        const TWPreferencesReading reading = TWPreferencesReading::read(container, kIdentifier);
        EXPECT_EQ(reading.state(), State::Unreadable) << name.toStdString();
        EXPECT_EQ(reading.reason(), reason) << name.toStdString();
        EXPECT_EQ(log.linesContaining(QStringLiteral("could not be read: ") + reason).size(), 1) << name.toStdString();
    }
}

TEST(TWPropertyListText, KeyPathsNameEveryValue)
{
    // A key that starts with a letter or underscore and goes on with letters, digits, hyphens or
    // dollar signs is joined with a dot. A space, a dot, a quote, a leading digit or an empty key
    // calls for brackets and quotes, with quotes and backslashes escaped; otherwise the key a.b
    // would read as b inside a.
    const QList<std::pair<QString, QString>> keys = {
        {QStringLiteral("items"), QStringLiteral("root.items")},
        {QStringLiteral("_private-key$2"), QStringLiteral("root._private-key$2")},
        {QStringLiteral("NSWindow Frame main"), QStringLiteral("root[\"NSWindow Frame main\"]")},
        {QStringLiteral("a.b"), QStringLiteral("root[\"a.b\"]")},
        {QStringLiteral("say \"hi\" \\"), QStringLiteral("root[\"say \\\"hi\\\" \\\\\"]")},
        {QStringLiteral("2nd"), QStringLiteral("root[\"2nd\"]")},
        {QString(), QStringLiteral("root[\"\"]")},
    };
    for (const auto& [key, path] : keys)
        EXPECT_EQ(TWPropertyListText::childPath(TWPropertyListText::rootPath(), key), path);
    // An integer gives an array step and a string a dictionary step: root.items with 3 becomes
    // root.items[3], and then name is added with a dot.
    EXPECT_EQ(TWPropertyListText::childPath(TWPropertyListText::childPath(QStringLiteral("root.items"), 3), QStringLiteral("name")),
              QStringLiteral("root.items[3].name"));
}

TEST(TWPropertyListText, ValuesAreShownReadably)
{
    // At 18 bytes this is two longer than the 16 the summary shows, so the summary ends in an
    // ellipsis while the copied text has all 36 hex digits.
    const QByteArray token = QByteArray::fromHex("00112233445566778899aabbccddeeff0102");
    // The 250 milliseconds tell the two forms apart: the summary stops at whole seconds and the
    // copied text keeps .250.
    const QDateTime date(QDate(2026, 12, 31), QTime(23, 59, 58, 250), QTimeZone::utc());
    // Each row holds a value, its type name, its one-line summary and its copied text. The empty
    // copy of the array and dictionary is only a filler that the loop skips; the empty copy of the
    // empty data is a real expectation.
    const QList<std::tuple<QVariant, QString, QString, QString>> values = {
        {QStringLiteral("Notes"), QStringLiteral("String"), QStringLiteral("Notes"), QStringLiteral("Notes")},
        {QStringLiteral("line one\nline two"), QStringLiteral("String"), QStringLiteral("line one…"), QStringLiteral("line one\nline two")},
        {qlonglong(-42), QStringLiteral("Integer"), QStringLiteral("-42"), QStringLiteral("-42")},
        {0.25, QStringLiteral("Real"), QStringLiteral("0.25"), QStringLiteral("0.25")},
        {true, QStringLiteral("Boolean"), QStringLiteral("YES"), QStringLiteral("YES")},
        {date, QStringLiteral("Date"), QStringLiteral("2026-12-31 23:59:58 UTC"), QStringLiteral("2026-12-31T23:59:58.250Z")},
        {token, QStringLiteral("Data"), QStringLiteral("18.0 b: 00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff …"),
         QString::fromLatin1(token.toHex())},
        {QByteArray(), QStringLiteral("Data"), QStringLiteral("0.0 b"), QString()},
        {QVariantList{1, 2}, QStringLiteral("Array"), QStringLiteral("2 items"), QString()},
        {QVariantMap{{QStringLiteral("a"), 1}}, QStringLiteral("Dictionary"), QStringLiteral("1 item"), QString()},
    };
    for (const auto& [value, type, summary, copy] : values) {
        EXPECT_EQ(TWPropertyListText::typeName(value), type);
        EXPECT_EQ(TWPropertyListText::summary(value), summary);
        if (!TWPropertyListText::isContainer(value)) {
            EXPECT_EQ(TWPropertyListText::copyText(value), copy);
        }
    }
    // The ellipsis is added after the kept characters, so a shortened summary is one character
    // longer than kSummaryLength.
    EXPECT_EQ(TWPropertyListText::summary(QString(500, u'x')), QString(TWPropertyListText::kSummaryLength, u'x') + QStringLiteral("…"));
    // A container is copied as the XML property list of what it holds.
    const QVariantMap container{{QStringLiteral("a"), qlonglong(1)}};
    EXPECT_EQ(TWPropertyListText::copyText(container), QString::fromUtf8(*PropertyListWriter::data(container, Format::Xml)));
}

TEST(TWPropertyListSearch, MatchesKeysAndValuesWithTheContainersAboveThem)
{
    const QVariant document = everyType();
    // The document has the word in lower case, so this match also shows that case is ignored.
    const TWPropertyListSearch::Result byValue = TWPropertyListSearch::find(document, QStringLiteral("SECOND"));
    EXPECT_EQ(byValue.matched, (QSet<QString>{QStringLiteral("root.items[1].name")}));
    EXPECT_EQ(byValue.shown, (QSet<QString>{QStringLiteral("root"), QStringLiteral("root.items"), QStringLiteral("root.items[1]"),
                                            QStringLiteral("root.items[1].name")}));
    // Lists only the containers to open, outermost first, and leaves out the matching value itself
    // because it has nothing to expand.
    EXPECT_EQ(byValue.expand, (QStringList{QStringLiteral("root"), QStringLiteral("root.items"), QStringLiteral("root.items[1]")}));

    // Part of a key is enough to match. The item counts shown for containers are not searched, or
    // the root, with its nine entries, would match as well.
    const TWPropertyListSearch::Result byKey = TWPropertyListSearch::find(document, QStringLiteral("item"));
    EXPECT_EQ(byKey.matched, (QSet<QString>{QStringLiteral("root.items")}));
    // Dates and data are searched as they are shown.
    EXPECT_EQ(TWPropertyListSearch::find(document, QStringLiteral("2026-12-31")).matched,
              (QSet<QString>{QStringLiteral("root.firstLaunch")}));
    // The space matters: the data is searched in its summary form with spaced bytes, not in the
    // copied form, where the digits run together.
    EXPECT_EQ(TWPropertyListSearch::find(document, QStringLiteral("aa bb")).matched, (QSet<QString>{QStringLiteral("root.token")}));
    EXPECT_TRUE(TWPropertyListSearch::find(document, QStringLiteral("nowhere to be found")).shown.isEmpty());
}

TEST(TWPropertyListTreeModel, RowsAreMadeAsTheyAreAskedFor)
{
    TWPropertyListTreeModel model;
    QVariantList many;
    // Large enough that the rows made on demand, and the last index looked up below, are far from
    // the first ones.
    for (int index = 0; index < 50000; ++index)
        many << QVariantMap{{QStringLiteral("value"), index}};
    model.setDocument(QVariantMap{{QStringLiteral("many"), many}, {QStringLiteral("one"), 1}});

    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(model.data(root), QStringLiteral("root"));
    EXPECT_EQ(model.data(model.index(0, TWPropertyListTreeModel::ValueColumn)), QStringLiteral("2 items"));
    ASSERT_EQ(model.rowCount(root), 2);
    // A QVariantMap keeps its keys sorted, so many is row 0 and one is row 1.
    const QModelIndex manyRow = model.index(0, 0, root);
    EXPECT_TRUE(model.hasChildren(manyRow));
    EXPECT_EQ(model.keyPath(manyRow), QStringLiteral("root.many"));
    EXPECT_EQ(model.data(model.index(1, TWPropertyListTreeModel::TypeColumn, root)), QStringLiteral("Integer"));

    // A deep row is found by its path, its containers made on the way.
    const QModelIndex deep = model.indexForPath(QStringLiteral("root.many[49999].value"));
    ASSERT_TRUE(deep.isValid());
    EXPECT_EQ(model.valueAt(deep), QVariant(49999));
    // Two steps up lead from value past [49999] to many. The result must equal the index fetched
    // earlier, so looking up a path has to reuse rows that already exist.
    EXPECT_EQ(model.parent(model.parent(deep)), manyRow);
    EXPECT_EQ(model.data(model.index(49999, 0, manyRow)), QStringLiteral("[49999]"));
    // Indexes count from 0, so 50000 is one past the last element and must give an invalid index.
    EXPECT_FALSE(model.indexForPath(QStringLiteral("root.many[50000]")).isValid());
    EXPECT_FALSE(model.indexForPath(QStringLiteral("root.none")).isValid());
}

TEST(TWPropertyListTreeModel, ASearchShowsItsMatchesTheirContainersAndWhatIsInsideAMatch)
{
    TWPropertyListTreeModel model;
    const QVariant document = everyType();
    model.setDocument(document, std::make_shared<const TWPropertyListSearch::Result>(
                                    TWPropertyListSearch::find(document, QStringLiteral("items"))));
    const QModelIndex root = model.index(0, 0);
    // The document has nine entries at the top, and the search leaves only the matching one.
    ASSERT_EQ(model.rowCount(root), 1);
    const QModelIndex items = model.index(0, 0, root);
    EXPECT_EQ(model.keyPath(items), QStringLiteral("root.items"));
    // Inside the match everything shows.
    ASSERT_EQ(model.rowCount(items), 2);
    // Neither this element nor its name matches the text; it shows only because the array around
    // it does.
    EXPECT_EQ(model.rowCount(model.index(1, 0, items)), 1);

    // A search without matches hides even the root row, unlike passing no search at all, which
    // shows the whole document.
    model.setDocument(document, std::make_shared<const TWPropertyListSearch::Result>(
                                    TWPropertyListSearch::find(document, QStringLiteral("nowhere"))));
    EXPECT_EQ(model.rowCount(), 0);
    // No search is passed here, so the model is empty because the document is an invalid value and
    // not because of a filter.
    model.setDocument(QVariant());
    EXPECT_EQ(model.rowCount(), 0);
}
