// Feeds arbitrary bytes as a keyed archive of a data series, and of a series
// with unit. Bytes that are not one of our archives, or an archive whose
// points are damaged, answer no series; a series that does come back must
// archive again to the same points, bit for bit (any not-a-number stands for
// every other) and kind for kind, and with the same unit.
// Run through scripts/fuzz (seeds in fuzz/corpus/StatsDataSerieArchiveFuzzer).

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "MQStatsDataPointMulti.h"
#include "MQStatsDataPointNoValue.h"
#include "MQStatsDataSerie.h"
#include "MQStatsDataSerieWithUnit.h"
#include "MQUnit.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace {

bool sameBits(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

bool samePoint(const MQStatsDataPoint& a, const MQStatsDataPoint& b)
{
    if (typeid(a) != typeid(b) || !sameBits(a.x_data(), b.x_data()) || !sameBits(a.y_data(), b.y_data()))
        return false;
    const auto* multiA = dynamic_cast<const MQStatsDataPointMulti*>(&a);
    const auto* multiB = dynamic_cast<const MQStatsDataPointMulti*>(&b);
    return !multiA || sameBits(multiA->z_data(), multiB->z_data());
}

bool sameSerie(const MQStatsDataSerie& a, const MQStatsDataSerie& b)
{
    if (a.count() != b.count())
        return false;
    for (qsizetype i = 0; i < a.count(); ++i) {
        if (!samePoint(*a.dataPointAtIndex(i), *b.dataPointAtIndex(i)))
            return false;
    }
    return true;
}

template <typename T>
std::shared_ptr<T> archivedAgain(const T& object)
{
    const std::optional<KeyedUnarchiver> again =
        KeyedUnarchiver::unarchiverForReadingFromData(KeyedArchiver::archivedDataWithRootObject(object));
    return again ? T::dataSerieWithCoder(*again) : nullptr;
}

QString unitKey(const MQStatsDataSerieWithUnit& serie)
{
    return serie.unit() ? serie.unit()->key() : QString();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<KeyedUnarchiver> unarchiver = KeyedUnarchiver::unarchiverForReadingFromData(bytes);
    if (!unarchiver)
        return 0;
    if (const std::shared_ptr<MQStatsDataSerie> serie = MQStatsDataSerie::dataSerieWithCoder(*unarchiver)) {
        const std::shared_ptr<MQStatsDataSerie> restored = archivedAgain(*serie);
        if (!restored || !sameSerie(*serie, *restored))
            std::abort();
    }
    if (const std::shared_ptr<MQStatsDataSerieWithUnit> serie = MQStatsDataSerieWithUnit::dataSerieWithCoder(*unarchiver)) {
        const std::shared_ptr<MQStatsDataSerieWithUnit> restored = archivedAgain(*serie);
        if (!restored || !sameSerie(*serie->serie(), *restored->serie()) || unitKey(*serie) != unitKey(*restored))
            std::abort();
    }
    return 0;
}
