#pragma once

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
};
