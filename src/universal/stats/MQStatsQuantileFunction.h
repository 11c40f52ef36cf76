#pragma once

#include "MQStatsDataSerie.h"
#include "MQStatsFunction.h"

#include <cstdint>
#include <memory>

// The rank of a series' values among its quantile boundaries, as a step
// function of x: each source point (x, y) becomes (x, the share of boundaries
// not greater than y), kept in the source's order.
class MQStatsQuantileFunction : public MQStatsFunction {
public:
    // Ranks against the boundaries of the series' quantiles with that count.
    MQStatsQuantileFunction(const MQStatsDataSerie& serie, uint64_t count);

    static std::shared_ptr<MQStatsQuantileFunction> quantileFunctionWith(const MQStatsDataSerie& serie,
                                                                         uint64_t count);

    double valueForX(double x) override;

    const MQStatsDataSerie& serie() const { return m_serie; }
    void setSerie(const MQStatsDataSerie& serie) { m_serie = serie; }
    uint64_t currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(uint64_t index) { m_currentIndex = index; }

private:
    MQStatsDataSerie m_serie;
    uint64_t m_currentIndex = 0;
};
