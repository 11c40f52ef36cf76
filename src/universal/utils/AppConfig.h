#pragma once

#include "Installable.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

// Typed settings kept in one key-value dictionary, and an event counter that
// decides when an occurrence is worth announcing (the first, every one, or
// every n-th).
//
// The class-level operations act on the installed store (Installable): a
// derived class supplies the dictionary through settings() and hears the
// announced events through publishEvent(); where it keeps the dictionary and
// when it saves it is its own choice. The base store has no dictionary, so on
// its own every read answers its default and every write is lost.
//
// A read with a default answers the stored value converted to the asked type,
// or, when the key is absent, stores the default and answers it. Numbers
// convert as C converts them (a double reads as an integer toward zero) and a
// numeric text reads as its number; other text reads as 0, and as a flag it
// is true unless it is empty or "false" in any case. Operations are
// serialised among themselves, so a count is never lost; publishEvent() is
// called outside that lock.
class AppConfig : public Installable<AppConfig> {
public:
    AppConfig() = default;
    virtual ~AppConfig() = default;
    AppConfig(const AppConfig&) = delete;
    AppConfig& operator=(const AppConfig&) = delete;

    // The dictionary the operations read and write, or null (the base class):
    // then reads answer their defaults and writes are dropped.
    virtual QVariantMap* settings();
    // Called with the event's name when recordEvent announces it; the base class does nothing.
    virtual void publishEvent(const QString& name);

    static QString configGetString(const QString& key, const QString& defaultValue);
    static void configSetStringVal(const QString& key, const QString& value);
    static double configGetDouble(const QString& key, double defaultValue);
    static void configSetDoubleVal(const QString& key, double value);
    // A stored value reads as a 32-bit int, sign-extended (2^32 + 5 reads as 5,
    // 2^31 as -2^31); an absent one answers the default as given.
    static qint64 configGetInt(const QString& key, qint64 defaultValue);
    static void configSetIntVal(const QString& key, qint64 value);
    // The stored integer (0 when absent) plus one, stored and answered.
    static qint64 configIncInt(const QString& key);
    static bool configGetBool(const QString& key, bool defaultValue);
    static void configSetBoolVal(const QString& key, bool value);
    // The negation of the stored flag (false when absent), stored and answered.
    static bool configToggleBool(const QString& key);
    static QVariantList configGetArray(const QString& key, const QVariantList& defaultValue);
    static void configSetArrayVal(const QString& key, const QVariantList& value);

    // How often the event was recorded: the integer setting "event_<name>", 0 when absent.
    static qint64 getEventOccurence(const QString& name);
    // Counts one occurrence of the event and announces it through
    // publishEvent() when every is 0 and nothing was announced yet (only the
    // first occurrence), when every is 1 (each occurrence), or when the count
    // has reached a new multiple of every since the last announcement, whose
    // count "event_last_<name>" keeps. A negative every announces nothing:
    // the count divided by it never grows.
    static void recordEvent(const QString& name, qint32 every);

    // What shared() answers unless a derived store is installed: the base class.
    static std::shared_ptr<AppConfig> makeDefault();
};
