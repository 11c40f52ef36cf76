/*
 * Turns the values of a series into ranks among the series' own quantile boundaries, once, in the
 * constructor. valueForX then only looks up the stored ranks through stepValueAt.
 */
#include "MQStatsQuantileFunction.h"

#include <algorithm>

MQStatsQuantileFunction::MQStatsQuantileFunction(const MQStatsDataSerie& serie, uint64_t count)
{
    QList<double> boundaries;
    if (const std::shared_ptr<MQStatsDataSerie> quantiles = serie.quantiles(count)) {
        for (const std::shared_ptr<MQStatsDataPoint>& point : *quantiles)
            boundaries.append(point->y_data());
    }
    const auto m = static_cast<double>(boundaries.size());
    for (const std::shared_ptr<MQStatsDataPoint>& point : serie) {
        const double y = point->y_data();
        // The index of the first greater boundary counts those not above y, as long as the
        // boundaries ascend: with 10, 20, 30, 40, a y of 20 stops at 30, index 2, and ranks 2 / 4
        // = 0.5.
        const auto above = std::find_if(boundaries.cbegin(), boundaries.cend(), [y](double b) { return b > y; });
        const auto rank = static_cast<double>(above - boundaries.cbegin());
        // Without boundaries there is nothing to rank against.
        m_serie.addDataPointWithX(point->x_data(), boundaries.isEmpty() ? 0 : rank / m);
    }
}

std::shared_ptr<MQStatsQuantileFunction> MQStatsQuantileFunction::quantileFunctionWith(const MQStatsDataSerie& serie,
                                                                                       uint64_t count)
{
    return std::make_shared<MQStatsQuantileFunction>(serie, count);
}

double MQStatsQuantileFunction::valueForX(double x)
{
    return stepValueAt(m_serie, m_currentIndex, x);
}
