/*
 * Couples a list of points with a y unit and an optional x unit, either of which may be absent.
 * Statistics run on the held points, and their results are wrapped again with units; a null result
 * stays null. Conversion comes in two forms: one builds converted copies, the other rewrites the
 * held points and then switches the units. Adding a number and reducing two series to a common
 * range use the second form, so both can change the unit of points already held.
 */
#include "MQStatsDataSerieWithUnit.h"

#include "Formatter.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "MQNumberWithUnit.h"
#include "MQUnit.h"

#include "DXLCLLogFile.h"

#include <cmath>
#include <unordered_set>

namespace {

const QString kSerieKey = QStringLiteral("serie");
const QString kUnitKey = QStringLiteral("unit");

// The value when it is finite, else the last finite value kept.
double finiteOrLast(double value, double& last)
{
    if (std::isfinite(value))
        last = value;
    return last;
}

// Both the constructor and setSerie go through here, so m_serie is never null and the other
// methods dereference it without a check.
std::shared_ptr<MQStatsDataSerie> orEmpty(const std::shared_ptr<MQStatsDataSerie>& serie)
{
    return serie ? serie : std::make_shared<MQStatsDataSerie>();
}

std::shared_ptr<MQUnit> globalPartner(const std::shared_ptr<MQUnit>& unit)
{
    return unit ? unit->unitForGlobalSystem() : nullptr;
}

}

// The series is held, not copied: a later conversion in place also changes what other holders of
// the same series see.
MQStatsDataSerieWithUnit::MQStatsDataSerieWithUnit(const std::shared_ptr<MQUnit>& unit,
                                                   const std::shared_ptr<MQStatsDataSerie>& serie)
    : m_serie(orEmpty(serie))
    , m_unit(unit)
{
}

std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieWithUnit::dataSerieWithUnit(
    const std::shared_ptr<MQUnit>& unit)
{
    return dataSerieWithUnit(unit, nullptr);
}

std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieWithUnit::dataSerieWithUnit(
    const std::shared_ptr<MQUnit>& unit, const std::shared_ptr<MQStatsDataSerie>& serie)
{
    return std::make_shared<MQStatsDataSerieWithUnit>(unit, serie);
}

// Without a readable series there is no result, while a missing unit key only gives a series
// without unit, matching what encodeWithCoder writes. The x unit is not archived, so it has to be
// set again after reading.
std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieWithUnit::dataSerieWithCoder(const KeyedUnarchiver& coder)
{
    const std::optional<KeyedUnarchiver> archivedSerie = coder.decodeArchive(kSerieKey);
    if (!archivedSerie)
        return nullptr;
    std::shared_ptr<MQStatsDataSerie> serie = MQStatsDataSerie::dataSerieWithCoder(*archivedSerie);
    if (!serie)
        return nullptr;
    const std::optional<QString> key = coder.decodeString(kUnitKey);
    return dataSerieWithUnit(key ? MQUnit::unitForKey(*key) : nullptr, serie);
}

void MQStatsDataSerieWithUnit::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.setClassName(QStringLiteral("MQStatsDataSerieWithUnit"));
    coder.encodeObject(*m_serie, kSerieKey);
    if (m_unit)
        coder.encodeString(m_unit->key(), kUnitKey);
}

// The units stay as they were, so the new points must already be expressed in them.
void MQStatsDataSerieWithUnit::setSerie(const std::shared_ptr<MQStatsDataSerie>& serie)
{
    m_serie = orEmpty(serie);
}

// When the unit already matches, the result shares its points with this series, so changing one
// changes the other. Otherwise the points are copies and this series keeps its own unit.
std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieWithUnit::dataSerieConvertedToUnit(
    const std::shared_ptr<MQUnit>& unit)
{
    if (isInUnit(unit)) {
        if (std::shared_ptr<MQStatsDataSerieWithUnit> self = weak_from_this().lock())
            return self;
        // Not held by a shared pointer: a wrapper of the same points and units stands in for it.
        auto same = dataSerieWithUnit(m_unit, m_serie);
        same->setXUnit(m_xUnit);
        return same;
    }
    if (!convertsTo(unit))
        return nullptr;
    return dataSerieWithUnit(unit, pointsConvertedTo(unit));
}

void MQStatsDataSerieWithUnit::convertToUnit(const std::shared_ptr<MQUnit>& unit, const std::shared_ptr<MQUnit>& xUnit)
{
    // Each axis is decided separately and up front. The target may be null here, and the loop
    // dereferences it, so canConvertTo has to answer false for null.
    const bool convertY = !isInUnit(unit) && convertsTo(unit);
    const bool convertX = m_xUnit && !m_xUnit->isEqualToUnit(xUnit) && m_xUnit->canConvertTo(xUnit);
    if (!convertY && !convertX)
        return;
    // One fallback for each axis, starting at 0: converted values of infinity, 5 and NaN are
    // stored as 0, 5 and 5.
    double lastY = 0;
    double lastX = 0;
    // Keyed by address, not by value: without it a 2 km point listed twice would become 2000 m and
    // then 2000000 m.
    std::unordered_set<const MQStatsDataPoint*> converted;
    for (const std::shared_ptr<MQStatsDataPoint>& point : *m_serie) {
        // A point the list holds twice is still one value in one unit.
        if (!converted.insert(point.get()).second)
            continue;
        if (convertY)
            point->setY_data(finiteOrLast(unit->convertDoubleFromUnit(point->y_data(), m_unit), lastY));
        if (convertX)
            point->setX_data(finiteOrLast(xUnit->convertDoubleFromUnit(point->x_data(), m_xUnit), lastX));
    }
    // The units change only after the loop, because every point is converted from the old one.
    if (convertY)
        m_unit = unit;
    if (convertX)
        m_xUnit = xUnit;
}

void MQStatsDataSerieWithUnit::convertToUnit(const std::shared_ptr<MQUnit>& unit)
{
    convertToUnit(unit, nullptr);
}

void MQStatsDataSerieWithUnit::convertToCommonUnitWith(const std::shared_ptr<MQUnit>& unit)
{
    // A series without unit has nothing to convert from.
    if (!m_unit || !unit || m_unit->isEqualToUnit(unit))
        return;
    // The common unit need not be the one passed in, so callers read the series' unit again
    // afterwards.
    convertToUnit(m_unit->commonUnit(unit));
}

void MQStatsDataSerieWithUnit::convertToGlobalSystem()
{
    convertToUnit(globalPartner(m_unit), globalPartner(m_xUnit));
}

void MQStatsDataSerieWithUnit::addNumberWithUnitForDate(const MQNumberWithUnit& number, double date)
{
    // This call may already have converted the held points, even when the value then turns out not
    // to be finite and is dropped.
    const std::optional<double> value = valueInOwnUnit(number);
    if (value && std::isfinite(*value))
        m_serie->addDataPointWithDate(date, *value);
}

// Unlike the variant for dates, this one also adds a value that is not finite.
void MQStatsDataSerieWithUnit::addNumberWithUnitForX(const MQNumberWithUnit& number, double x)
{
    if (const std::optional<double> value = valueInOwnUnit(number))
        m_serie->addDataPointWithX(x, *value);
}

std::optional<double> MQStatsDataSerieWithUnit::valueInOwnUnit(const MQNumberWithUnit& number)
{
    // Taken as it is, a number in another quantity would read as one in this
    // series' unit (seconds counted as metres).
    if (m_unit && number.unit() && !isInUnit(number.unit()) && !number.unit()->canConvertTo(m_unit)) {
        DXLogError("Number in %@ refused: it does not convert to the series' %@", number.unit()->key(),
                   m_unit->key());
        return std::nullopt;
    }
    // This has to come before the number is converted, because it can replace m_unit. If the
    // series is in km and the common unit is metres, the held points become metres first and the
    // number is then read in metres too.
    convertToCommonUnitWith(number.unit());
    return number.convertToUnit(m_unit)->value();
}

QString MQStatsDataSerieWithUnit::description() const
{
    return Formatter::format("<%@ %@ %d points>", QStringLiteral("MQStatsDataSerieWithUnit"), m_unit,
                             static_cast<long long>(count()));
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataSerieWithUnit::dataPointAtIndex(qsizetype index) const
{
    return m_serie->dataPointAtIndex(index);
}

std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieWithUnit::movingAverage(uint64_t numberOfPoints) const
{
    return withUnits(m_serie->movingAverage(numberOfPoints), m_xUnit);
}

std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieWithUnit::histogramWith(uint64_t bins)
{
    // Sorts the held points by x on the way. Fewer than two points or zero bins give null.
    return withUnits(m_serie->histogramWith(bins), nullptr);
}

std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieWithUnit::summedBy(double unit)
{
    return withUnits(m_serie->summedSerieByUnit(unit, 0), m_xUnit);
}

std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieWithUnit::filledForUnit(double unit)
{
    // With fill method 0, buckets lying wholly between two points stay 0. For width 10 and points
    // (0, 6) and (35, 4) the buckets are 6, 0, 0 and 5; the last is 6·5/10 from the first point
    // plus 4·5/10 from the second.
    return withUnits(m_serie->filledSerieForUnit(unit, 0), m_xUnit);
}

std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieWithUnit::cumulative() const
{
    return withUnits(m_serie->cumulativeValue(), m_xUnit);
}

std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieWithUnit::filterForNonZeroIn(
    const MQStatsDataSerie& other) const
{
    return withUnits(m_serie->filterForNonZeroIn(other), nullptr);
}

std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieWithUnit::bucketWith(
    const MQStatsDataSerieWithUnit& buckets) const
{
    // Thresholds are compared with this series' values, so they must be in its unit first. The
    // conversion works on copies and leaves the caller's buckets alone; thresholds that cannot be
    // converted give an empty result.
    std::shared_ptr<MQStatsDataSerie> bands;
    if (buckets.isInUnit(m_unit))
        bands = buckets.serie();
    else if (buckets.convertsTo(m_unit))
        bands = buckets.pointsConvertedTo(m_unit);
    std::shared_ptr<MQStatsDataSerie> received = bands ? m_serie->bucketWith(*bands)
                                                       : std::make_shared<MQStatsDataSerie>();
    return withUnits(received, m_unit);
}

void MQStatsDataSerieWithUnit::reduceToCommonRange(const std::shared_ptr<MQStatsDataSerieWithUnit>& first,
                                                   const std::shared_ptr<MQStatsDataSerieWithUnit>& second)
{
    if (first && second) {
        // The order matters: the first series moves to the common unit, then its unit is read
        // again so that the second moves towards the new one. Both series are changed in place.
        first->convertToCommonUnitWith(second->unit());
        second->convertToCommonUnitWith(first->unit());
    }
    MQStatsDataSerie::reduceToCommonRange(first ? first->serie() : nullptr, second ? second->serie() : nullptr);
}

std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieWithUnit::withUnits(
    const std::shared_ptr<MQStatsDataSerie>& serie, const std::shared_ptr<MQUnit>& xUnit) const
{
    if (!serie)
        return nullptr;
    auto result = dataSerieWithUnit(m_unit, serie);
    result->setXUnit(xUnit);
    return result;
}

// Two absent units count as the same, so series without units can still be matched with each
// other.
bool MQStatsDataSerieWithUnit::isInUnit(const std::shared_ptr<MQUnit>& unit) const
{
    return m_unit ? m_unit->isEqualToUnit(unit) : !unit;
}

bool MQStatsDataSerieWithUnit::convertsTo(const std::shared_ptr<MQUnit>& unit) const
{
    return m_unit && m_unit->canConvertTo(unit);
}

// Needs a unit on this series and a target it converts to, which callers check with convertsTo. A
// point listed twice yields two copies, each converted once from the untouched original, so
// duplicates need no tracking here.
std::shared_ptr<MQStatsDataSerie> MQStatsDataSerieWithUnit::pointsConvertedTo(const std::shared_ptr<MQUnit>& unit) const
{
    auto converted = std::make_shared<MQStatsDataSerie>();
    double last = 0;
    for (const std::shared_ptr<MQStatsDataPoint>& point : *m_serie) {
        std::shared_ptr<MQStatsDataPoint> copy = point->copy();
        copy->setY_data(finiteOrLast(unit->convertDoubleFromUnit(point->y_data(), m_unit), last));
        converted->addDataPoint(copy);
    }
    return converted;
}
