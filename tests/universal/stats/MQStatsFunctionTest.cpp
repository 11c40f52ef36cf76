#include "MQStatsDataSerie.h"
#include "MQStatsLinearFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Pairs = QList<std::pair<double, double>>;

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

TEST(MQStatsLinearFunction, EvaluatesInterceptPlusSlopeTimesX)
{
    const auto line = MQStatsLinearFunction::linearFunctionWithAlpha(1, 2);
    EXPECT_EQ(line->alpha(), 1);
    EXPECT_EQ(line->beta(), 2);
    EXPECT_EQ(line->valueForX(3), 7);
    EXPECT_EQ(line->valueForX(-0.5), 0);
    line->setAlpha(-4);
    line->setBeta(0.5);
    EXPECT_EQ(line->valueForX(10), 1);
}

TEST(MQStatsLinearFunction, ValueForXInKeepsTheArgumentsOrderAndX)
{
    const auto line = MQStatsLinearFunction::linearFunctionWithAlpha(1, 2);
    const auto source = serieOf({{3, 100}, {-1, 200}, {0, 300}});
    const auto values = line->valueForXIn(*source);
    EXPECT_EQ(pairsOf(*values), (Pairs{{3, 7}, {-1, -1}, {0, 1}}));
    EXPECT_NE(values->dataPointAtIndex(0), source->dataPointAtIndex(0));
    EXPECT_EQ(pairsOf(*source), (Pairs{{3, 100}, {-1, 200}, {0, 300}}));
    EXPECT_EQ(line->valueForXIn(MQStatsDataSerie())->count(), 0);
}
