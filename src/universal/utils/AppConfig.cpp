/*
 * Answers typed reads and writes of one shared settings dictionary and decides when a counted
 * event is announced. Each class-level operation builds a StoreAccess, which fetches the installed
 * store, takes the lock and keeps the dictionary at hand until the operation ends. Reads convert
 * the stored entry through the helpers below or by QVariant's own conversion, and fill a missing
 * entry with the default. recordEvent keeps two counters per event in that same dictionary and
 * calls the store back only once the lock is released.
 */
#include "AppConfig.h"

#include "Formatter.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace {

// A derived store's settings() may itself call the class-level operations.
std::recursive_mutex configLock;

// The installed store and its dictionary, under the lock for as long as it
// lives. The store is let go after the lock, so a store replaced meanwhile is
// destroyed outside it.
class StoreAccess {
public:
    StoreAccess()
        : m_store(AppConfig::shared())
        , m_lock(configLock)
        , m_settings(m_store->settings())
    {
    }

    // An entry holding an invalid QVariant counts as absent, so the read functions then store
    // their default over it.
    std::optional<QVariant> value(const QString& key) const
    {
        if (!m_settings)
            return std::nullopt;
        const auto found = m_settings->constFind(key);
        if (found == m_settings->constEnd() || !found->isValid())
            return std::nullopt;
        return *found;
    }

    void setValue(const QString& key, const QVariant& value)
    {
        if (m_settings)
            m_settings->insert(key, value);
    }

    const std::shared_ptr<AppConfig>& store() const { return m_store; }

private:
    // The order of these members matters: they are built top to bottom, so settings() runs only
    // once the lock is held, and destroyed in reverse.
    std::shared_ptr<AppConfig> m_store;
    std::lock_guard<std::recursive_mutex> m_lock;
    QVariantMap* m_settings;
};

// Toward zero, as C converts; out of range saturates and NaN reads as 0.
qint64 integerFromDouble(double value)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(value))
        return 0;
    // The bounds differ because 2^63 itself does not fit a qint64 while -2^63 does. Both tests
    // must precede the cast, which is undefined for values out of range.
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

std::optional<qint64> integerFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // Whole numbers are parsed first because a double cannot hold every integer above 2^53. The
    // second attempt takes "2.9" as 2 and "1e3" as 1000, and saturates integers too long for 64
    // bits.
    const qint64 integer = trimmed.toLongLong(&ok);
    if (ok)
        return integer;
    const double real = trimmed.toDouble(&ok);
    if (ok)
        return integerFromDouble(real);
    return std::nullopt;
}

bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

bool isReal(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

qint64 integerValue(const QVariant& value)
{
    if (isText(value))
        return integerFromText(value.toString()).value_or(0);
    // Reals bypass QVariant::toLongLong, which would round 2.7 to 3 instead of cutting it to 2.
    if (isReal(value))
        return integerFromDouble(value.toDouble());
    return value.toLongLong();
}

// A number is yes when it is not 0, a fraction too (Qt's own conversion
// rounds 0.25 to no). A text is the flag of its number ("0.5" is yes); one
// that is no number ("yes", "abc", "0x10") reads as 0, so no.
bool flagValue(const QVariant& value)
{
    if (isText(value) || isReal(value))
        return value.toDouble() != 0;
    return value.toBool();
}

// The low 32 bits as a signed int, widened again.
qint64 asInt32(qint64 value)
{
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(value)));
}

// Works on the caller's StoreAccess, so a caller can read and write back under one lock.
qint64 readInt(StoreAccess& access, const QString& key, qint64 defaultValue)
{
    if (const std::optional<QVariant> value = access.value(key))
        return asInt32(integerValue(*value));
    access.setValue(key, defaultValue);
    return defaultValue;
}

bool readBool(StoreAccess& access, const QString& key, bool defaultValue)
{
    if (const std::optional<QVariant> value = access.value(key))
        return flagValue(*value);
    access.setValue(key, defaultValue);
    return defaultValue;
}

QString eventKey(const QString& name)
{
    return Formatter::format("event_%@", name);
}

QString eventLastKey(const QString& name)
{
    return Formatter::format("event_last_%@", name);
}

bool announces(qint64 count, qint64 last, qint32 every)
{
    // Zero must be handled before the division below.
    if (every == 0)
        return last == 0;
    if (every == 1)
        return true;
    // Comparing quotients finds a multiple that was passed, not just hit. With every 5 and last 5,
    // counts 6 to 9 give 1 > 1 and stay silent, and 10 gives 2 > 1. With last 3, a count of 11
    // also announces.
    return count / every > last / every;
}

}

QVariantMap* AppConfig::settings()
{
    return nullptr;
}

void AppConfig::publishEvent(const QString&)
{
}

std::shared_ptr<AppConfig> AppConfig::makeDefault()
{
    return std::make_shared<AppConfig>();
}

QString AppConfig::configGetString(const QString& key, const QString& defaultValue)
{
    StoreAccess access;
    if (const std::optional<QVariant> value = access.value(key))
        return value->toString();
    access.setValue(key, defaultValue);
    return defaultValue;
}

void AppConfig::configSetStringVal(const QString& key, const QString& value)
{
    // The temporary lives to the end of the statement, so the lock covers the insertion.
    StoreAccess().setValue(key, value);
}

double AppConfig::configGetDouble(const QString& key, double defaultValue)
{
    StoreAccess access;
    if (const std::optional<QVariant> value = access.value(key))
        return value->toDouble();
    access.setValue(key, defaultValue);
    return defaultValue;
}

void AppConfig::configSetDoubleVal(const QString& key, double value)
{
    StoreAccess().setValue(key, value);
}

qint64 AppConfig::configGetInt(const QString& key, qint64 defaultValue)
{
    StoreAccess access;
    return readInt(access, key, defaultValue);
}

void AppConfig::configSetIntVal(const QString& key, qint64 value)
{
    // All 64 bits are stored; the narrowing to 32 happens on reading.
    StoreAccess().setValue(key, value);
}

qint64 AppConfig::configIncInt(const QString& key)
{
    // One access spans the read and the write, so two threads cannot both read 4 and both store 5.
    // Without a dictionary the answer is 1 each time.
    StoreAccess access;
    const qint64 value = readInt(access, key, 0) + 1;
    access.setValue(key, value);
    return value;
}

bool AppConfig::configGetBool(const QString& key, bool defaultValue)
{
    StoreAccess access;
    return readBool(access, key, defaultValue);
}

void AppConfig::configSetBoolVal(const QString& key, bool value)
{
    StoreAccess().setValue(key, value);
}

bool AppConfig::configToggleBool(const QString& key)
{
    StoreAccess access;
    const bool value = !readBool(access, key, false);
    access.setValue(key, value);
    return value;
}

QVariantList AppConfig::configGetArray(const QString& key, const QVariantList& defaultValue)
{
    StoreAccess access;
    if (const std::optional<QVariant> value = access.value(key))
        return value->toList();
    access.setValue(key, defaultValue);
    return defaultValue;
}

void AppConfig::configSetArrayVal(const QString& key, const QVariantList& value)
{
    StoreAccess().setValue(key, value);
}

qint64 AppConfig::getEventOccurence(const QString& name)
{
    StoreAccess access;
    // Asking about an event not yet recorded also creates its counter at 0.
    return readInt(access, eventKey(name), 0);
}

void AppConfig::recordEvent(const QString& name, qint32 every)
{
    std::shared_ptr<AppConfig> announcer;
    {
        StoreAccess access;
        const qint64 count = readInt(access, eventKey(name), 0) + 1;
        // The count is stored before the decision, so occurrences that are not announced still
        // count.
        access.setValue(eventKey(name), count);
        const qint64 last = readInt(access, eventLastKey(name), 0);
        if (!announces(count, last, every))
            return;
        access.setValue(eventLastKey(name), count);
        // This copy keeps the store alive past the block and ensures that the store that was
        // counted in is the one notified, even if another is installed meanwhile.
        announcer = access.store();
    }
    // Outside the lock: the store may do anything with the news.
    announcer->publishEvent(name);
}
