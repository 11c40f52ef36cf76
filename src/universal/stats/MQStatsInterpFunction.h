#pragma once

#include "MQStatsDataSerie.h"
#include "MQStatsFunction.h"

#include <cstdint>
#include <memory>

class MQStatsDataSerieWithUnit;

// Piecewise-linear interpolation between the points of a series; beyond
// either end the line through the two outermost points goes on. An empty
// series gives 0 everywhere, a one-point series its y.
class MQStatsInterpFunction : public MQStatsFunction {
public:
    // Holds the series' points (shared), sorted by x.
    explicit MQStatsInterpFunction(const MQStatsDataSerie& serie);

    static std::shared_ptr<MQStatsInterpFunction> interpFunctionWithSerie(const MQStatsDataSerie& serie);
    // The y values of b against the values of a at b's x: a series in b's unit over a's unit.
    static std::shared_ptr<MQStatsDataSerieWithUnit> xySerieWithUnitForX(const MQStatsDataSerieWithUnit& a,
                                                                         const MQStatsDataSerieWithUnit& b);

    double valueForX(double x) override;
    // One new point per point (x, y) of the series, in its order: (this function at x, y).
    std::shared_ptr<MQStatsDataSerie> xySerieWith(const MQStatsDataSerie& serie);

    // The series is expected sorted by x.
    const MQStatsDataSerie& serie() const { return m_serie; }
    void setSerie(const MQStatsDataSerie& serie) { m_serie = serie; }
    uint64_t currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(uint64_t index) { m_currentIndex = index; }

private:
    MQStatsDataSerie m_serie;
    uint64_t m_currentIndex = 0;
};
