/*
 * Samples a function at the x of each point in a series, calling the subclass's valueForX in
 * series order.
 */
#include "MQStatsFunction.h"

#include "MQStatsDataSerie.h"

MQStatsFunction::~MQStatsFunction() = default;

std::shared_ptr<MQStatsDataSerie> MQStatsFunction::valueForXIn(const MQStatsDataSerie& serie)
{
    auto values = std::make_shared<MQStatsDataSerie>();
    for (const std::shared_ptr<MQStatsDataPoint>& point : serie)
        values->addDataPointWithX(point->x_data(), valueForX(point->x_data()));
    return values;
}
