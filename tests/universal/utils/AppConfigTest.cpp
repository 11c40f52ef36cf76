/*
 * Drives AppConfig's static calls against small stores that each test installs, then looks into
 * the store to see what was kept and what was announced. A store supplies its dictionary through
 * settings() and receives announcements through publishEvent(); the static functions reach
 * whichever store a ScopedInstall has put in place. Most tests use the fixture's in-memory store,
 * while others install one without a dictionary, one shared by several threads, or one that keeps
 * its values in the user defaults. The install has to exist before the first static call, and the
 * store has to outlive the checks that read its members.
 */
#include "AppConfig.h"

#include "UserDefaults.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Keeps its dictionary in memory and records what it is told to announce.
class MemoryConfig : public AppConfig {
public:
    // Hands out the live member, not a copy, so a static write shows up in values and an entry
    // planted in values is what the next static read finds.
    QVariantMap* settings() override { return &values; }
    void publishEvent(const QString& name) override { published.append(name); }

    QVariantMap values;
    QStringList published;
};

// No dictionary, as the base class, but records the announcements.
class ForgetfulConfig : public AppConfig {
public:
    void publishEvent(const QString& name) override { published.append(name); }

    QStringList published;
};

// Counts its announcements, which may come from any thread.
class CountingConfig : public AppConfig {
public:
    QVariantMap* settings() override { return &values; }
    void publishEvent(const QString&) override { ++announcements; }

    QVariantMap values;
    // Atomic, so that the count itself cannot lose an announcement when two threads arrive
    // together; a wrong total then points at AppConfig.
    std::atomic<int> announcements{0};
};

// Loads its dictionary from the user defaults when made and saves it there when it goes.
class DefaultsConfig : public AppConfig {
public:
    // toMap() yields an empty map when the stored object is not a map, so a first run starts with
    // no settings.
    DefaultsConfig()
        : m_values(UserDefaults::standardUserDefaults().objectForKey(storeKey()).toMap())
    {
    }

    // The values are written back only here, so the last shared pointer to this store must be gone
    // before another one is built to read them.
    ~DefaultsConfig() override
    {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(m_values, storeKey());
        defaults.synchronize();
    }

    QVariantMap* settings() override { return &m_values; }

private:
    static QString storeKey() { return QStringLiteral("kAppConfig"); }

    QVariantMap m_values;
};

class AppConfigTest : public testing::Test {
protected:
    // Declared before install because members are built in order and destroyed in reverse: the
    // store exists when it is installed and is still held when the install ends.
    std::shared_ptr<MemoryConfig> config = std::make_shared<MemoryConfig>();
    AppConfig::ScopedInstall install{config};
};

}

// Reads each kind of value twice with different defaults. The first read has to store its default,
// so the second must answer the first default and not its own.
TEST_F(AppConfigTest, AReadOfAnAbsentKeyStoresItsDefaultWhichLaterReadsAnswer)
{
    EXPECT_EQ(AppConfig::configGetString(QStringLiteral("name"), QStringLiteral("first")), QStringLiteral("first"));
    EXPECT_EQ(AppConfig::configGetDouble(QStringLiteral("ratio"), 2.5), 2.5);
    EXPECT_EQ(AppConfig::configGetInt(QStringLiteral("count"), -7), -7);
    EXPECT_TRUE(AppConfig::configGetBool(QStringLiteral("enabled"), true));
    const QVariantList list{1, QStringLiteral("two")};
    EXPECT_EQ(AppConfig::configGetArray(QStringLiteral("list"), list), list);

    // The whole map is compared, so a read that stored an additional key would fail as well.
    const QVariantMap expected{
        {QStringLiteral("name"), QStringLiteral("first")}, {QStringLiteral("ratio"), 2.5},
        {QStringLiteral("count"), qint64{-7}},            {QStringLiteral("enabled"), true},
        {QStringLiteral("list"), list},
    };
    EXPECT_EQ(config->values, expected);
    // Qt compares numeric variants by value, so an int of -7 would pass the map comparison too;
    // the type has to be checked separately.
    EXPECT_EQ(config->values.value(QStringLiteral("count")).typeId(), QMetaType::LongLong);

    EXPECT_EQ(AppConfig::configGetString(QStringLiteral("name"), QStringLiteral("second")), QStringLiteral("first"));
    EXPECT_EQ(AppConfig::configGetDouble(QStringLiteral("ratio"), 9), 2.5);
    EXPECT_EQ(AppConfig::configGetInt(QStringLiteral("count"), 9), -7);
    EXPECT_TRUE(AppConfig::configGetBool(QStringLiteral("enabled"), false));
    EXPECT_EQ(AppConfig::configGetArray(QStringLiteral("list"), {}), list);
}

// Every read passes a default that differs from the value set, so an answer taken from the default
// cannot pass. 2147483647 is the largest count that the 32-bit integer read returns unchanged.
TEST_F(AppConfigTest, SettersReplaceWhatReadsAnswer)
{
    AppConfig::configSetStringVal(QStringLiteral("name"), QStringLiteral("set"));
    AppConfig::configSetDoubleVal(QStringLiteral("ratio"), -0.25);
    AppConfig::configSetIntVal(QStringLiteral("count"), 2147483647);
    AppConfig::configSetBoolVal(QStringLiteral("enabled"), false);
    AppConfig::configSetArrayVal(QStringLiteral("list"), {QStringLiteral("x")});

    EXPECT_EQ(AppConfig::configGetString(QStringLiteral("name"), {}), QStringLiteral("set"));
    EXPECT_EQ(AppConfig::configGetDouble(QStringLiteral("ratio"), 1), -0.25);
    EXPECT_EQ(AppConfig::configGetInt(QStringLiteral("count"), 1), 2147483647);
    EXPECT_FALSE(AppConfig::configGetBool(QStringLiteral("enabled"), true));
    EXPECT_EQ(AppConfig::configGetArray(QStringLiteral("list"), {}), QVariantList{QStringLiteral("x")});
}

// Plants a value of some other kind and reads it as integer, real and flag. The three reads
// convert the stored value independently: 2^32 is 0 as an integer but still true as a flag, and
// 0.5 is likewise 0 and true. Integers keep the low 32 bits with their sign, so 4294967301, which
// is 2^32 + 5, reads as 5.
TEST_F(AppConfigTest, NumericReadsConvertTheStoredValueItself)
{
    struct Case {
        const char* name;
        QVariant stored;
        qint64 asInt;
        double asDouble;
        bool asBool;
    };
    const Case cases[] = {
        {"integer text", QStringLiteral("12"), 12, 12, true},
        {"real text with blanks", QStringLiteral(" 2.5 "), 2, 2.5, true},
        {"negative real text", QStringLiteral("-2.5"), -2, -2.5, true},
        {"zero text", QStringLiteral("0"), 0, 0, false},
        {"word false", QStringLiteral("false"), 0, 0, false},
        // A text is its number, so a word is no (0) and a fraction yes.
        {"other word", QStringLiteral("abc"), 0, 0, false},
        {"word yes", QStringLiteral("yes"), 0, 0, false},
        {"word true", QStringLiteral("true"), 0, 0, false},
        {"hexadecimal text", QStringLiteral("0x10"), 0, 0, false},
        {"real text below one", QStringLiteral("0.5"), 0, 0.5, true},
        {"negative real text above minus one", QStringLiteral(" -0.25"), 0, -0.25, true},
        {"tiny real text", QStringLiteral("1e-300"), 0, 1e-300, true},
        {"real zero text", QStringLiteral("0.0"), 0, 0, false},
        {"empty text", QString(), 0, 0, false},
        {"real toward zero", 3.7, 3, 3.7, true},
        {"negative real toward zero", -3.7, -3, -3.7, true},
        {"real below one", 0.5, 0, 0.5, true},
        {"real below a half", 0.25, 0, 0.25, true},
        {"negative real above minus a half", -0.25, 0, -0.25, true},
        {"low 32 bits of a large integer", qint64{4294967301}, 5, 4294967301.0, true},
        {"2^31 sign-extends", qint64{2147483648}, -2147483648LL, 2147483648.0, true},
        {"2^32 reads as zero", qint64{4294967296}, 0, 4294967296.0, true},
        {"minus one", qint64{-1}, -1, -1, true},
        {"flag yes", true, 1, 1, true},
        {"flag no", false, 0, 0, false},
    };
    // The defaults, 99 and the opposite flag, appear in no row as the expected answer, so falling
    // back to the default is noticed. Since the key is present each time, none of them may be
    // used.
    for (const Case& c : cases) {
        config->values.insert(QStringLiteral("key"), c.stored);
        EXPECT_EQ(AppConfig::configGetInt(QStringLiteral("key"), 99), c.asInt) << c.name;
        EXPECT_EQ(AppConfig::configGetDouble(QStringLiteral("key"), 99), c.asDouble) << c.name;
        EXPECT_EQ(AppConfig::configGetBool(QStringLiteral("key"), !c.asBool), c.asBool) << c.name;
        EXPECT_EQ(config->values.value(QStringLiteral("key")), c.stored) << c.name << ": a read changes nothing";
    }
}

// A present value is converted, never replaced by the default: the number 42 becomes the text
// "42", a string list becomes a variant list, and a number read as an array gives an empty list
// even though a default was passed.
TEST_F(AppConfigTest, TextAndArrayReadsTakeTheValueAsItIs)
{
    config->values.insert(QStringLiteral("number"), 42);
    config->values.insert(QStringLiteral("names"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(AppConfig::configGetString(QStringLiteral("number"), {}), QStringLiteral("42"));
    EXPECT_EQ(AppConfig::configGetArray(QStringLiteral("names"), {}),
              (QVariantList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(AppConfig::configGetArray(QStringLiteral("number"), {QStringLiteral("default")}), QVariantList{});
}

TEST_F(AppConfigTest, IncrementCountsFromZeroAndToggleStartsFromNo)
{
    EXPECT_EQ(AppConfig::configIncInt(QStringLiteral("runs")), 1);
    EXPECT_EQ(AppConfig::configIncInt(QStringLiteral("runs")), 2);
    EXPECT_EQ(config->values.value(QStringLiteral("runs")), QVariant(qint64{2}));
    AppConfig::configSetIntVal(QStringLiteral("wide"), 2147483647);
    // The result of the addition is returned and stored in full width, so 2147483647 + 1 gives
    // 2147483648. Only the next read narrows it, to -2147483648, and adding 1 to that gives
    // -2147483647.
    EXPECT_EQ(AppConfig::configIncInt(QStringLiteral("wide")), 2147483648LL);
    EXPECT_EQ(AppConfig::configIncInt(QStringLiteral("wide")), -2147483647LL) << "the stored 2^31 reads as -2^31";

    EXPECT_TRUE(AppConfig::configToggleBool(QStringLiteral("flag")));
    EXPECT_EQ(config->values.value(QStringLiteral("flag")), QVariant(true));
    EXPECT_FALSE(AppConfig::configToggleBool(QStringLiteral("flag")));
    EXPECT_EQ(config->values.value(QStringLiteral("flag")), QVariant(false));
}

// Records one event ten times for each interval and notes which occurrences were announced. An
// interval of 0 announces just the first, a positive n each nth, and a negative one none. For 3
// the quotient count / 3 grows at 3, 6 and 9.
TEST_F(AppConfigTest, EveryNthOccurrenceIsAnnounced)
{
    struct Case {
        qint32 every;
        QList<int> announced;
    };
    const Case cases[] = {
        {0, {1}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {3, {3, 6, 9}},
        {4, {4, 8}},
        {-3, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        // Each interval gets a fresh store, because the counts live in the dictionary and would
        // otherwise carry over from the previous case.
        const auto store = std::make_shared<MemoryConfig>();
        const AppConfig::ScopedInstall installStore(store);
        QList<int> announced;
        for (int occurrence = 1; occurrence <= 10; ++occurrence) {
            // recordEvent() is observed through the growth of published, which ties an
            // announcement to the occurrence that caused it.
            const qsizetype before = store->published.size();
            AppConfig::recordEvent(QStringLiteral("launch"), c.every);
            if (store->published.size() > before)
                announced.append(occurrence);
        }
        EXPECT_EQ(announced, c.announced) << "every " << c.every;
        // Comparing the whole list also catches an occurrence announced twice, which the size
        // check in the loop would take for one.
        EXPECT_EQ(store->published, QStringList(announced.size(), QStringLiteral("launch"))) << "every " << c.every;
        EXPECT_EQ(AppConfig::getEventOccurence(QStringLiteral("launch")), 10) << "every " << c.every;
        EXPECT_EQ(store->values.value(QStringLiteral("event_launch")), QVariant(qint64{10}));
        // The entry must hold 0 even when nothing was announced; an absent key would give an
        // invalid variant, which does not equal 0.
        EXPECT_EQ(store->values.value(QStringLiteral("event_last_launch")),
                  QVariant(qint64{announced.isEmpty() ? 0 : announced.last()}))
            << "every " << c.every;
    }
}

TEST_F(AppConfigTest, EventsAreCountedApartAndTheLastAnnouncementCarriesOver)
{
    EXPECT_EQ(AppConfig::getEventOccurence(QStringLiteral("never")), 0);
    // Plants a count of 5 with the last announcement at 3, as if earlier runs had left them. The
    // next "sync" makes 6, and 6 / 3 = 2 exceeds 3 / 3 = 1, so it is announced and 6 becomes the
    // new last value. "other" has its own count of 1, and 1 / 3 = 0 announces nothing.
    AppConfig::configSetIntVal(QStringLiteral("event_sync"), 5);
    AppConfig::configSetIntVal(QStringLiteral("event_last_sync"), 3);
    AppConfig::recordEvent(QStringLiteral("sync"), 3);
    AppConfig::recordEvent(QStringLiteral("other"), 3);
    AppConfig::recordEvent(QStringLiteral("sync"), 3);
    EXPECT_EQ(config->published, QStringList{QStringLiteral("sync")}) << "6 / 3 passes 3 / 3; 7 does not";
    EXPECT_EQ(AppConfig::getEventOccurence(QStringLiteral("sync")), 7);
    EXPECT_EQ(AppConfig::getEventOccurence(QStringLiteral("other")), 1);
    EXPECT_EQ(AppConfig::configGetInt(QStringLiteral("event_last_sync"), 0), 6);
}

TEST(AppConfig, TheBaseStoreAnswersDefaultsAndForgetsWrites)
{
    const AppConfig::ScopedInstall install(std::make_shared<AppConfig>());
    // Repeating the calls shows that nothing builds up: every increment starts from 0 again and
    // every toggle from no.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(AppConfig::configGetInt(QStringLiteral("count"), 5), 5);
        EXPECT_EQ(AppConfig::configIncInt(QStringLiteral("count")), 1);
        EXPECT_TRUE(AppConfig::configToggleBool(QStringLiteral("flag")));
    }
    AppConfig::configSetStringVal(QStringLiteral("name"), QStringLiteral("lost"));
    EXPECT_EQ(AppConfig::configGetString(QStringLiteral("name"), QStringLiteral("default")), QStringLiteral("default"));
    EXPECT_EQ(AppConfig::configGetArray(QStringLiteral("list"), {1}), QVariantList{1});
    EXPECT_EQ(AppConfig::getEventOccurence(QStringLiteral("launch")), 0);
}

// With nothing remembered, each call sees count 1 and last announcement 0. Interval 1 compares 1 /
// 1 with 0 / 1 and announces, while interval 3 compares 1 / 3 = 0 with 0 and stays silent.
TEST(AppConfig, WithoutADictionaryEveryZeroAnnouncesEachTimeAndEveryThreeNever)
{
    const auto store = std::make_shared<ForgetfulConfig>();
    const AppConfig::ScopedInstall install(store);
    for (int i = 0; i < 3; ++i) {
        AppConfig::recordEvent(QStringLiteral("first"), 0);
        AppConfig::recordEvent(QStringLiteral("each"), 1);
        AppConfig::recordEvent(QStringLiteral("third"), 3);
    }
    EXPECT_EQ(store->published, (QStringList{QStringLiteral("first"), QStringLiteral("each"), QStringLiteral("first"),
                                             QStringLiteral("each"), QStringLiteral("first"), QStringLiteral("each")}))
        << "the count is always 1 and the last announcement always 0";
}

// Four threads record the same event 500 times each. Reading, adding and storing must happen as
// one step, or two threads could store the same count and the total would fall short of 2000. With
// an interval of 100 that total also means exactly 20 announcements.
TEST(AppConfig, IncrementsFromSeveralThreadsAreNotLost)
{
    const auto store = std::make_shared<CountingConfig>();
    const AppConfig::ScopedInstall install(store);
    constexpr int threads = 4;
    constexpr int perThread = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < perThread; ++i)
                AppConfig::recordEvent(QStringLiteral("tick"), 100);
        });
    }
    // The totals are read only after every worker has been joined, so no increment is still under
    // way.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(AppConfig::getEventOccurence(QStringLiteral("tick")), threads * perThread);
    EXPECT_EQ(store->announcements.load(), threads * perThread / 100);
}

TEST(AppConfig, ADerivedStoreKeepsItsSettingsInTheUserDefaults)
{
    // Declared first and therefore destroyed last, so the directory still exists when the second
    // store saves itself at the end of the test.
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("defaults.ini"));
    UserDefaults::useStoreAtPath(path);
    const QVariantList list{1, QStringLiteral("two"), 3.5};
    {
        // The install is given the only pointer to this store, so closing this block destroys the
        // store and thereby writes its values out.
        const AppConfig::ScopedInstall install(std::make_shared<DefaultsConfig>());
        AppConfig::configSetStringVal(QStringLiteral("name"), QStringLiteral("Größe"));
        AppConfig::configSetDoubleVal(QStringLiteral("ratio"), 0.1);
        AppConfig::configSetIntVal(QStringLiteral("count"), -12);
        AppConfig::configSetBoolVal(QStringLiteral("enabled"), true);
        AppConfig::configSetArrayVal(QStringLiteral("list"), list);
        AppConfig::recordEvent(QStringLiteral("launch"), 2);
        AppConfig::recordEvent(QStringLiteral("launch"), 2);
    }

    UserDefaults::useStoreAtPath(path);
    // The constructor loads the dictionary, so the defaults must already point at the file when
    // this store is made. It is kept in a variable for the look into its settings below.
    const auto reinstalled = std::make_shared<DefaultsConfig>();
    const AppConfig::ScopedInstall install(reinstalled);
    EXPECT_EQ(AppConfig::configGetString(QStringLiteral("name"), {}), QStringLiteral("Größe"));
    EXPECT_EQ(AppConfig::configGetDouble(QStringLiteral("ratio"), 0), 0.1);
    EXPECT_EQ(AppConfig::configGetInt(QStringLiteral("count"), 0), -12);
    EXPECT_TRUE(AppConfig::configGetBool(QStringLiteral("enabled"), false));
    EXPECT_EQ(AppConfig::configGetArray(QStringLiteral("list"), {}), list);
    EXPECT_EQ(AppConfig::getEventOccurence(QStringLiteral("launch")), 2);
    EXPECT_EQ(AppConfig::configGetInt(QStringLiteral("event_last_launch"), 0), 2);
    // A count that came back as the text "-12" would also read as -12, so only the type shows that
    // the number survived as a number.
    EXPECT_EQ(reinstalled->settings()->value(QStringLiteral("count")).typeId(), QMetaType::LongLong)
        << "numbers keep their kind in the store";
}
