/*
 * Maps a step lookup, or x itself, onto the extent captured at construction; setSerie leaves that
 * extent unchanged.
 */
#include "MQStatsScaledFunction.h"

MQStatsScaledFunction::MQStatsScaledFunction(const MQStatsDataSerie& serie)
    : m_serie(serie)
{
    m_serie.sortByX();
    m_range = m_serie.range();
}

std::shared_ptr<MQStatsScaledFunction> MQStatsScaledFunction::scaledFunctionWithSerie(const MQStatsDataSerie& serie)
{
    return std::make_shared<MQStatsScaledFunction>(serie);
}

double MQStatsScaledFunction::valueForX(double x)
{
    // With x_min 10 and x_max 30, x = 15 gives 0.25.
    if (m_scale_x)
        return (x - m_range.x_min) / (m_range.x_max - m_range.x_min);
    return (stepValueAt(m_serie, m_currentIndex, x) - m_range.y_min) / (m_range.y_max - m_range.y_min);
}
