#include "MQStatsFunction.h"

#include "MQStatsDataSerie.h"

#include <algorithm>
#include <limits>

MQStatsFunction::~MQStatsFunction() = default;

std::shared_ptr<MQStatsDataSerie> MQStatsFunction::valueForXIn(const MQStatsDataSerie& serie)
{
    auto values = std::make_shared<MQStatsDataSerie>();
    for (const std::shared_ptr<MQStatsDataPoint>& point : serie)
        values->addDataPointWithX(point->x_data(), valueForX(point->x_data()));
    return values;
}

double MQStatsFunction::stepValueAt(const MQStatsDataSerie& serie, uint64_t& currentIndex, double x)
{
    if (serie.count() == 0)
        return std::numeric_limits<double>::quiet_NaN();
    const MQStatsIndexBracket bracket = serie.indexForXVal(x, searchStart(currentIndex));
    currentIndex = static_cast<uint64_t>(bracket.left);
    const MQStatsDataPoint& right = *serie.dataPointAtIndex(bracket.right);
    if (x > right.x_data())
        return right.y_data();
    return serie.dataPointAtIndex(bracket.left)->y_data();
}

int64_t MQStatsFunction::searchStart(uint64_t currentIndex)
{
    // The lookup clamps its start into the series.
    return static_cast<int64_t>(std::min<uint64_t>(currentIndex, std::numeric_limits<int64_t>::max()));
}
