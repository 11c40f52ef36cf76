/*
 * Answers a y for an x by finding the two neighbouring points and following the line through them.
 * Each lookup leaves its left index as the starting hint for the next, so evaluation changes the
 * object. The pairing functions run one series' x values through this lookup to plot two series
 * against each other.
 */
#include "MQStatsInterpFunction.h"

#include "MQStatsDataSerieWithUnit.h"

MQStatsInterpFunction::MQStatsInterpFunction(const MQStatsDataSerie& serie)
    : m_serie(serie)
{
    // The bracket search needs ascending x; setSerie does not sort, so its callers must.
    m_serie.sortByX();
}

std::shared_ptr<MQStatsInterpFunction> MQStatsInterpFunction::interpFunctionWithSerie(const MQStatsDataSerie& serie)
{
    return std::make_shared<MQStatsInterpFunction>(serie);
}

std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsInterpFunction::xySerieWithUnitForX(const MQStatsDataSerieWithUnit& a,
                                                                                     const MQStatsDataSerieWithUnit& b)
{
    MQStatsInterpFunction function(*a.serie());
    auto paired = MQStatsDataSerieWithUnit::dataSerieWithUnit(b.unit(), function.xySerieWith(*b.serie()));
    // The paired x values are interpolated y values of a, hence a's y unit.
    paired->setXUnit(a.unit());
    return paired;
}

double MQStatsInterpFunction::valueForX(double x)
{
    // Must come first: an empty series has no point to fetch below.
    if (m_serie.count() == 0)
        return 0;
    const MQStatsIndexBracket bracket = m_serie.indexForXVal(x, searchStart(m_currentIndex));
    m_currentIndex = static_cast<uint64_t>(bracket.left);
    const MQStatsDataPoint& left = *m_serie.dataPointAtIndex(bracket.left);
    if (bracket.left == bracket.right)
        return left.y_data();
    const MQStatsDataPoint& right = *m_serie.dataPointAtIndex(bracket.right);
    const double dx = right.x_data() - left.x_data();
    // Two points at one x (only at the ends of a series) give no line to follow: the nearer point's y.
    if (dx == 0)
        return x > right.x_data() ? right.y_data() : left.y_data();
    // With points (0, 10) and (4, 18), x = 6 extrapolates to 10 + 8 * 6 / 4 = 22.
    return left.y_data() + (right.y_data() - left.y_data()) * (x - left.x_data()) / dx;
}

std::shared_ptr<MQStatsDataSerie> MQStatsInterpFunction::xySerieWith(const MQStatsDataSerie& serie)
{
    auto paired = std::make_shared<MQStatsDataSerie>();
    for (const std::shared_ptr<MQStatsDataPoint>& point : serie)
        paired->addDataPointWithX(valueForX(point->x_data()), point->y_data());
    return paired;
}
