/*
 * Fills a series by adding one point per pair, and reads one back by copying each point's
 * coordinates in iteration order.
 */
#include "SerieTestSupport.h"

namespace SerieTestSupport {

std::shared_ptr<MQStatsDataSerie> serieOf(const Pairs& pairs)
{
    auto serie = std::make_shared<MQStatsDataSerie>();
    for (const auto& [x, y] : pairs)
        serie->addDataPointWithX(x, y);
    return serie;
}

Pairs pairsOf(const MQStatsDataSerie& serie)
{
    Pairs pairs;
    for (const auto& point : serie)
        pairs.append({point->x_data(), point->y_data()});
    return pairs;
}

}
