#pragma once

#include "MQStatsDataSerie.h"
#include "MQStatsFunction.h"
#include "MQStatsRange.h"

#include <cstdint>
#include <memory>

// A step function over a series, normalised to the series' extent: the y of
// the point at or just below x, mapped onto [0, 1] by the y range; with
// scale_x set, x itself mapped onto [0, 1] by the x range. A range of zero
// width gives the floating-point quotient by zero (infinite or not a number).
class MQStatsScaledFunction : public MQStatsFunction {
public:
    // Holds the series' points (shared), sorted by x, and their range taken now.
    explicit MQStatsScaledFunction(const MQStatsDataSerie& serie);

    static std::shared_ptr<MQStatsScaledFunction> scaledFunctionWithSerie(const MQStatsDataSerie& serie);

    double valueForX(double x) override;

    // The series is expected sorted by x.
    const MQStatsDataSerie& serie() const { return m_serie; }
    void setSerie(const MQStatsDataSerie& serie) { m_serie = serie; }
    uint64_t currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(uint64_t index) { m_currentIndex = index; }
    const MQStatsRange& range() const { return m_range; }
    void setRange(const MQStatsRange& range) { m_range = range; }
    bool scale_x() const { return m_scale_x; }
    void setScale_x(bool scale) { m_scale_x = scale; }

private:
    MQStatsDataSerie m_serie;
    uint64_t m_currentIndex = 0;
    MQStatsRange m_range;
    bool m_scale_x = false;
};
