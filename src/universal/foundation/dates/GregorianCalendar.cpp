/*
 * Answers calendar questions with one ICU calendar that serves as a scratch pad. A date operation
 * takes the lock, loads a date or fields into it, reads or moves them, and hands back fields or a
 * time stamp. Even const methods therefore change the ICU calendar's current time, and the lock
 * must be held from loading to reading. Between calls that time has no meaning; the locale, zone
 * and week settings are what persist. A unit table links the component codes to ICU's fields and
 * fixes the order of work.
 */
#include "GregorianCalendar.h"

#include "DateDefaults.h"
#include "IcuSupport.h"

#include <unicode/gregocal.h>

#include <cmath>

namespace {

struct UnitField {
    uint64_t unit;
    UCalendarDateFields field;
};

// Largest unit first: the order in which differences are taken and amounts added.
constexpr UnitField kUnitFields[] = {
    {CalendarUnitEra, UCAL_ERA},
    {CalendarUnitYear, UCAL_YEAR},
    {CalendarUnitYearForWeekOfYear, UCAL_YEAR_WOY},
    {CalendarUnitMonth, UCAL_MONTH},
    {CalendarUnitWeekOfYear, UCAL_WEEK_OF_YEAR},
    {CalendarUnitWeekOfMonth, UCAL_WEEK_OF_MONTH},
    {CalendarUnitWeekday, UCAL_DAY_OF_WEEK},
    {CalendarUnitWeekdayOrdinal, UCAL_DAY_OF_WEEK_IN_MONTH},
    {CalendarUnitDay, UCAL_DATE},
    {CalendarUnitHour, UCAL_HOUR_OF_DAY},
    {CalendarUnitMinute, UCAL_MINUTE},
    {CalendarUnitSecond, UCAL_SECOND},
};

std::optional<UCalendarDateFields> fieldFor(uint64_t unit)
{
    for (const UnitField& entry : kUnitFields) {
        if (entry.unit == unit)
            return entry.field;
    }
    return std::nullopt;
}

// Units that count elapsed periods; weekday and weekday ordinal name positions, not amounts.
bool countsPeriods(uint64_t unit)
{
    return unit != CalendarUnitWeekday && unit != CalendarUnitWeekdayOrdinal;
}

// ICU counts months from 0; the components count them from 1 like every other field.
int fromIcuValue(UCalendarDateFields field, int32_t value)
{
    return field == UCAL_MONTH ? value + 1 : value;
}

int32_t toIcuValue(UCalendarDateFields field, int value)
{
    return field == UCAL_MONTH ? value - 1 : value;
}

}

// Takes no lock itself; the public methods hold the mutex around their calls into it.
class GregorianCalendar::Private {
public:
    Private(const QString& locale, const QString& timeZone)
        : localeIdentifier(locale)
    {
        UErrorCode status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(IcuSupport::locale(locale), status);
        if (U_FAILURE(status))
            calendar = std::make_unique<icu::GregorianCalendar>(icu::Locale::getRoot(), status);
        // An unknown zone leaves the calendar on UTC, and timeZoneIdentifier then reads UTC as
        // well.
        if (!adoptZone(timeZone))
            adoptZone(QStringLiteral("UTC"));
    }

    // The ICU calendar is cloned with its zone and week settings, so moving the copy's time leaves
    // the original alone.
    Private(const Private& other)
        : localeIdentifier(other.localeIdentifier)
        , timeZoneIdentifier(other.timeZoneIdentifier)
        , calendar(static_cast<icu::GregorianCalendar*>(other.calendar->clone()))
    {
    }

    bool adoptZone(const QString& identifier)
    {
        std::unique_ptr<icu::TimeZone> zone = IcuSupport::timeZone(identifier);
        if (!zone)
            return false;
        calendar->adoptTimeZone(zone.release());
        timeZoneIdentifier = identifier;
        return true;
    }

    bool setTime(double date)
    {
        if (!IcuSupport::isRepresentable(date))
            return false;
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(IcuSupport::toUDate(date), status);
        return U_SUCCESS(status);
    }

    std::optional<double> time()
    {
        UErrorCode status = U_ZERO_ERROR;
        const UDate date = calendar->getTime(status);
        if (U_FAILURE(status))
            return std::nullopt;
        return IcuSupport::fromUDate(date);
    }

    std::optional<int32_t> get(UCalendarDateFields field)
    {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t value = calendar->get(field, status);
        if (U_FAILURE(status))
            return std::nullopt;
        return value;
    }

    // Midnight at the start of the calendar's current day, days moved by an offset.
    std::optional<double> startOfDay(int dayOffset)
    {
        // ICU functions do nothing once the status holds an error, so one check after the whole
        // chain is enough.
        UErrorCode status = U_ZERO_ERROR;
        if (dayOffset != 0)
            calendar->add(UCAL_DATE, dayOffset, status);
        const int32_t era = calendar->get(UCAL_ERA, status);
        const int32_t year = calendar->get(UCAL_YEAR, status);
        const int32_t month = calendar->get(UCAL_MONTH, status);
        const int32_t day = calendar->get(UCAL_DATE, status);
        if (U_FAILURE(status))
            return std::nullopt;
        // Clearing drops the time of day but keeps the zone and week settings; putting back the
        // date fields then gives midnight. With an offset of -14, 15 March at 10:30 becomes 1
        // March at 00:00. The era goes back too, since a cleared calendar would take a year BC for
        // one AD.
        calendar->clear();
        calendar->set(UCAL_ERA, era);
        calendar->set(year, month, day);
        return time();
    }

    std::optional<double> startOfUnit(uint64_t unit, double date)
    {
        if (!setTime(date))
            return std::nullopt;
        switch (unit) {
        case CalendarUnitYear:
            return startOfDay(1 - get(UCAL_DAY_OF_YEAR).value_or(1));
        case CalendarUnitMonth:
            return startOfDay(1 - get(UCAL_DATE).value_or(1));
        case CalendarUnitWeekOfYear:
        case CalendarUnitWeekOfMonth: {
            const int weekday = get(UCAL_DAY_OF_WEEK).value_or(1);
            // Days since the week began; adding 7 keeps the remainder from going negative. With
            // Monday (2) first, a Sunday (1) gives (1 - 2 + 7) % 7 = 6, so the start is six days
            // back.
            return startOfDay(-((weekday - firstWeekday() + 7) % 7));
        }
        case CalendarUnitDay:
        case CalendarUnitWeekday:
        case CalendarUnitWeekdayOrdinal:
            return startOfDay(0);
        // Wall-clock hours and minutes can repeat when clocks go back, so these
        // periods are cut from the instant itself rather than rebuilt from fields.
        case CalendarUnitHour:
            // floor() drops the fraction downwards, also for dates before 2001, where the time
            // stamps are negative. At 10:25:40.5 the whole second less 25 * 60 and 40 gives
            // 10:00:00.
            return std::floor(date) - get(UCAL_MINUTE).value_or(0) * 60 - get(UCAL_SECOND).value_or(0);
        case CalendarUnitMinute:
            return std::floor(date) - get(UCAL_SECOND).value_or(0);
        case CalendarUnitSecond:
            return std::floor(date);
        // Era and year for week of year end up here too, so they have no start and no range.
        default:
            return std::nullopt;
        }
    }

    int firstWeekday() const
    {
        UErrorCode status = U_ZERO_ERROR;
        return calendar->getFirstDayOfWeek(status);
    }

    std::optional<double> add(UCalendarDateFields field, int amount, double date)
    {
        if (!setTime(date))
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        calendar->add(field, amount, status);
        if (U_FAILURE(status))
            return std::nullopt;
        return time();
    }

    QString localeIdentifier;
    QString timeZoneIdentifier;
    std::unique_ptr<icu::GregorianCalendar> calendar;
};

GregorianCalendar::GregorianCalendar()
    : GregorianCalendar(DateDefaults::localeIdentifier(), DateDefaults::timeZoneIdentifier())
{
}

GregorianCalendar::GregorianCalendar(const QString& localeIdentifier, const QString& timeZoneIdentifier)
    : d(localeIdentifier, timeZoneIdentifier)
{
}

GregorianCalendar::GregorianCalendar(const GregorianCalendar&) = default;
GregorianCalendar& GregorianCalendar::operator=(const GregorianCalendar&) = default;

GregorianCalendar::~GregorianCalendar() = default;

std::shared_ptr<GregorianCalendar> GregorianCalendar::currentCalendar()
{
    return std::make_shared<GregorianCalendar>();
}

QString GregorianCalendar::localeIdentifier() const
{
    std::lock_guard lock(d.mutex());
    return d->localeIdentifier;
}

void GregorianCalendar::setLocale(const QString& localeIdentifier)
{
    std::lock_guard lock(d.mutex());
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(IcuSupport::locale(localeIdentifier), status);
    if (U_FAILURE(status))
        return;
    // setTimeZone() copies the zone, so the old calendar can be destroyed by the next assignment.
    // Week settings are not carried over: first weekday and minimum days come from the new locale.
    calendar->setTimeZone(d->calendar->getTimeZone());
    d->calendar = std::move(calendar);
    d->localeIdentifier = localeIdentifier;
}

QString GregorianCalendar::timeZoneIdentifier() const
{
    std::lock_guard lock(d.mutex());
    return d->timeZoneIdentifier;
}

bool GregorianCalendar::setTimeZone(const QString& timeZoneIdentifier)
{
    std::lock_guard lock(d.mutex());
    return d->adoptZone(timeZoneIdentifier);
}

int GregorianCalendar::firstWeekday() const
{
    std::lock_guard lock(d.mutex());
    return d->firstWeekday();
}

void GregorianCalendar::setFirstWeekday(int weekday)
{
    if (weekday < 1 || weekday > 7)
        return;
    std::lock_guard lock(d.mutex());
    d->calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(weekday));
}

int GregorianCalendar::minimumDaysInFirstWeek() const
{
    std::lock_guard lock(d.mutex());
    return d->calendar->getMinimalDaysInFirstWeek();
}

void GregorianCalendar::setMinimumDaysInFirstWeek(int days)
{
    if (days < 1 || days > 7)
        return;
    std::lock_guard lock(d.mutex());
    d->calendar->setMinimalDaysInFirstWeek(static_cast<uint8_t>(days));
}

std::optional<CalendarPeriod> GregorianCalendar::rangeOfUnit(uint64_t unit, double date) const
{
    std::lock_guard lock(d.mutex());
    const std::optional<double> start = d->startOfUnit(unit, date);
    if (!start)
        return std::nullopt;
    // startOfUnit() has already turned away units it does not handle, and the ones it accepts are
    // in the table, so the dereference has a value. Weekday units last one day, like their start.
    const UCalendarDateFields field = unit == CalendarUnitWeekday || unit == CalendarUnitWeekdayOrdinal
        ? UCAL_DATE
        : *fieldFor(unit);
    // The end comes from calendar arithmetic, so lengths vary: a day on which clocks go forward by
    // an hour lasts 82800 seconds, not 86400.
    const std::optional<double> end = d->add(field, 1, *start);
    if (!end)
        return std::nullopt;
    return CalendarPeriod{*start, *end - *start};
}

std::optional<double> GregorianCalendar::startOfUnit(uint64_t unit, double date) const
{
    std::lock_guard lock(d.mutex());
    return d->startOfUnit(unit, date);
}

DateComponents GregorianCalendar::components(uint64_t units, double date) const
{
    std::lock_guard lock(d.mutex());
    DateComponents result;
    if (!d->setTime(date))
        return result;
    for (const UnitField& entry : kUnitFields) {
        if ((units & entry.unit) == 0)
            continue;
        if (const auto value = d->get(entry.field))
            result.setValue(fromIcuValue(entry.field, *value), entry.unit);
    }
    return result;
}

std::optional<int> GregorianCalendar::component(uint64_t unit, double date) const
{
    // components() takes the lock. A combination of units gives nothing, because value() matches
    // single codes.
    return components(unit, date).value(unit);
}

DateComponents GregorianCalendar::components(uint64_t units, double fromDate, double toDate) const
{
    std::lock_guard lock(d.mutex());
    DateComponents result;
    if (!d->setTime(fromDate) || !IcuSupport::isRepresentable(toDate))
        return result;
    const UDate target = IcuSupport::toUDate(toDate);
    for (const UnitField& entry : kUnitFields) {
        if ((units & entry.unit) == 0 || !countsPeriods(entry.unit))
            continue;
        UErrorCode status = U_ZERO_ERROR;
        // fieldDifference() also moves the calendar towards the target by the units it counted, so
        // the next smaller unit measures the remainder. From 15 January to 20 March, months and
        // days give 2 and 5; days alone give 64 in a common year. An earlier target gives negative
        // counts.
        const int32_t difference = d->calendar->fieldDifference(target, entry.field, status);
        if (U_FAILURE(status))
            return DateComponents();
        result.setValue(difference, entry.unit);
    }
    return result;
}

std::optional<double> GregorianCalendar::dateByAddingComponents(const DateComponents& components, double date) const
{
    std::lock_guard lock(d.mutex());
    if (!d->setTime(date))
        return std::nullopt;
    for (const UnitField& entry : kUnitFields) {
        const std::optional<int> amount = components.value(entry.unit);
        if (!amount || *amount == 0)
            continue;
        UErrorCode status = U_ZERO_ERROR;
        // Larger units go first because the order affects the result: 30 January plus one month
        // and one day is 28 February, then 1 March in a common year, while the day first would end
        // on 28 February.
        d->calendar->add(entry.field, *amount, status);
        if (U_FAILURE(status))
            return std::nullopt;
    }
    return d->time();
}

std::optional<double> GregorianCalendar::dateFromComponents(const DateComponents& components) const
{
    std::lock_guard lock(d.mutex());
    icu::Calendar& calendar = *d->calendar;
    // Empties the fields left by the previous operation, which would otherwise mix with the new
    // ones.
    calendar.clear();
    if (const auto era = components.era())
        calendar.set(UCAL_ERA, *era);
    // A plain year wins when both are set, and year 1 stands in when neither is.
    if (const auto yearForWeek = components.yearForWeekOfYear(); yearForWeek && !components.year())
        calendar.set(UCAL_YEAR_WOY, *yearForWeek);
    else
        calendar.set(UCAL_YEAR, components.year().value_or(1));
    // With a week of year, month and day are not read; without one, weekday is not read. A missing
    // weekday means the first day of the week.
    if (const auto week = components.weekOfYear()) {
        calendar.set(UCAL_WEEK_OF_YEAR, *week);
        calendar.set(UCAL_DAY_OF_WEEK, components.weekday().value_or(d->firstWeekday()));
    } else {
        calendar.set(UCAL_MONTH, toIcuValue(UCAL_MONTH, components.month().value_or(1)));
        calendar.set(UCAL_DATE, components.day().value_or(1));
    }
    // Missing fields fall back to the start of the period, so year 2024 alone gives 1 January 2024
    // at 00:00:00. ICU's calendar is lenient by default, so month 13 rolls into January of the
    // next year.
    calendar.set(UCAL_HOUR_OF_DAY, components.hour().value_or(0));
    calendar.set(UCAL_MINUTE, components.minute().value_or(0));
    calendar.set(UCAL_SECOND, components.second().value_or(0));
    return d->time();
}
