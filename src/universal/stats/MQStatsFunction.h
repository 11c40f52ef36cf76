#pragma once

#include <cstdint>
#include <memory>

class MQStatsDataSerie;

// A function of x made from (or fitted to) a data series. Evaluation may move
// a search cursor inside the function, so evaluating is not const and a
// function object is evaluated from one thread at a time.
class MQStatsFunction {
public:
    virtual ~MQStatsFunction();

    // One new point per point of the series, in its order: the same x and the function's value there.
    std::shared_ptr<MQStatsDataSerie> valueForXIn(const MQStatsDataSerie& serie);
    virtual double valueForX(double x) = 0;

protected:
    MQStatsFunction() = default;
    MQStatsFunction(const MQStatsFunction&) = default;
    MQStatsFunction& operator=(const MQStatsFunction&) = default;

    // The y of the point at or just below x in a series sorted by x: the first point's
    // before it, the last point's beyond it. The search walks from the cursor, which is
    // left on the bracket's lower index. Not a number for an empty series.
    static double stepValueAt(const MQStatsDataSerie& serie, uint64_t& currentIndex, double x);
    // The bracket's lower index as a start for the next search.
    static int64_t searchStart(uint64_t currentIndex);
};
