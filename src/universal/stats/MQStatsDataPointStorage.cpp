/*
 * Records which owner keeps which stretch of memory alive, so that a series can list plain
 * pointers and still hand out shared ones. Points and blocks enter through keepRange, which widens
 * the last range or appends a new one and notes whether address order still holds. A lookup by
 * shared() first sorts and joins the ranges if needed. That rewrites mutable state from a const
 * method, so lookups on one storage must not run at the same time.
 */
#include "MQStatsDataPointStorage.h"

#include <algorithm>
#include <functional>

namespace {

// Compares owners, not addresses: two points of one block differ in address but share the owner.
bool sameOwner(const std::shared_ptr<const void>& a, const std::shared_ptr<const void>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

}

MQStatsDataPointStorage::MQStatsDataPointStorage(const MQStatsDataPointStorage& other)
    : m_keepers(other.m_keepers)
    , m_sorted(other.m_sorted)
{
}

MQStatsDataPointStorage& MQStatsDataPointStorage::operator=(const MQStatsDataPointStorage& other)
{
    if (this != &other) {
        m_keepers = other.m_keepers;
        m_sorted = other.m_sorted;
        m_nextCapacity = kFirstCapacity;
        // The old tail blocks are not among the copied keepers, so shared() could not find points
        // made in them.
        m_tails = {};
    }
    return *this;
}

void MQStatsDataPointStorage::keep(const std::shared_ptr<MQStatsDataPoint>& point)
{
    // One byte is range enough, since a lookup asks for the point's own address.
    const auto* begin = reinterpret_cast<const std::byte*>(point.get());
    keepRange(point, begin, begin + 1);
}

void MQStatsDataPointStorage::keepAll(const MQStatsDataPointStorage& other)
{
    // Appending to the list while looping over it would invalidate the loop's iterators.
    if (&other == this)
        return;
    for (const Keeper& keeper : other.m_keepers)
        keepRange(keeper.owner, keeper.begin, keeper.end);
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataPointStorage::shared(MQStatsDataPoint* point) const
{
    if (!m_sorted)
        sortKeepers();
    const std::less<const void*> before;
    // Finds the first range that begins after the point. With ranges beginning at 100, 200 and
    // 300, a point at 250 gets the third, and the walk back starts at the second.
    auto keeper = std::upper_bound(m_keepers.cbegin(), m_keepers.cend(), static_cast<const void*>(point),
                                   [&before](const void* at, const Keeper& k) { return before(at, k.begin); });
    // Ranges of different owners may still overlap (two owners of one memory): look further back.
    while (keeper != m_keepers.cbegin()) {
        --keeper;
        // The pointer handed out addresses the point but shares ownership with the keeper's owner.
        if (before(point, keeper->end))
            return std::shared_ptr<MQStatsDataPoint>(keeper->owner, point);
    }
    return nullptr;
}

void MQStatsDataPointStorage::clear()
{
    m_keepers.clear();
    m_sorted = true;
    m_tails = {};
    m_nextCapacity = kFirstCapacity;
}

void MQStatsDataPointStorage::keepRange(std::shared_ptr<const void> owner, const void* begin, const void* end)
{
    const std::less<const void*> before;
    if (!m_keepers.empty()) {
        Keeper& last = m_keepers.back();
        // Points taken one by one from one block need the block kept once.
        if (sameOwner(last.owner, owner)) {
            if (before(begin, last.begin)) {
                last.begin = begin;
                // A lone range is in order wherever it begins; with others before it, an earlier
                // start may break the order.
                m_sorted = m_keepers.size() == 1;
            }
            last.end = std::max(last.end, end, before);
            return;
        }
        m_sorted = m_sorted && before(last.begin, begin);
    }
    m_keepers.push_back({begin, end, std::move(owner)});
}

void MQStatsDataPointStorage::sortKeepers() const
{
    const std::less<const void*> before;
    std::sort(m_keepers.begin(), m_keepers.end(),
              [&before](const Keeper& a, const Keeper& b) { return before(a.begin, b.begin); });
    std::vector<Keeper> joined;
    joined.reserve(m_keepers.size());
    for (Keeper& keeper : m_keepers) {
        // For one owner, [100, 180) and [150, 220) become [100, 220); ranges that merely touch
        // stay apart.
        if (!joined.empty() && before(keeper.begin, joined.back().end) && sameOwner(joined.back().owner, keeper.owner)) {
            joined.back().end = std::max(joined.back().end, keeper.end, before);
            continue;
        }
        joined.push_back(std::move(keeper));
    }
    m_keepers = std::move(joined);
    m_sorted = true;
}
