#pragma once

#include "MQStatsDataSerie.h"

#include <QList>

#include <memory>
#include <utility>

// Series written and read as plain (x, y) pairs, so that a test states its
// data and its expectations as tables.
namespace SerieTestSupport {

using Pairs = QList<std::pair<double, double>>;

// A series of plain points, in the order given.
std::shared_ptr<MQStatsDataSerie> serieOf(const Pairs& pairs);
// Every point's x and y, in the series' order.
Pairs pairsOf(const MQStatsDataSerie& serie);

}
