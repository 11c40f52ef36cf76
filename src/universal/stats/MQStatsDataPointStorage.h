#pragma once

#include "MQStatsDataPoint.h"
#include "MQStatsDataPointBlock.h"
#include "MQStatsDataPointMulti.h"
#include "MQStatsDataPointNoValue.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

// What keeps a series' points alive. New points are made in blocks, one
// allocation for many points; every series holding a point of a block keeps
// the whole block, so points stay shared objects (a change through one series
// shows in every series that holds the point) while a million of them cost a
// few allocations and no reference count each. A point from outside is kept by
// its own owner.
class MQStatsDataPointStorage {
public:
    MQStatsDataPointStorage() = default;
    // A copy keeps the same points alive but makes its new ones in blocks of its own.
    MQStatsDataPointStorage(const MQStatsDataPointStorage& other);
    MQStatsDataPointStorage& operator=(const MQStatsDataPointStorage& other);
    MQStatsDataPointStorage(MQStatsDataPointStorage&&) noexcept = default;
    MQStatsDataPointStorage& operator=(MQStatsDataPointStorage&&) noexcept = default;

    // The next block made has room for at least this many points.
    void reserve(std::size_t count) { m_nextCapacity = std::max(m_nextCapacity, count); }

    template <typename Point, typename... Args>
    [[gnu::always_inline]] Point* make(Args&&... args)
    {
        Tail<Point>& tail = std::get<Tail<Point>>(m_tails);
        if (!tail || tail->isFull()) [[unlikely]]
            startBlock(tail);
        return tail->make(std::forward<Args>(args)...);
    }

    // A block of its own with room for count points, kept by this storage.
    template <typename Point>
    MQStatsDataPointBlock<Point>& makeBlock(std::size_t count)
    {
        auto block = std::make_shared<MQStatsDataPointBlock<Point>>(count);
        keepRange(block, block->begin(), block->end());
        return *block;
    }

    void keep(const std::shared_ptr<MQStatsDataPoint>& point);
    void keepAll(const MQStatsDataPointStorage& other);
    // A point of this storage, owned with the block it lies in.
    std::shared_ptr<MQStatsDataPoint> shared(MQStatsDataPoint* point) const;
    void clear();

private:
    template <typename Point>
    using Tail = std::shared_ptr<MQStatsDataPointBlock<Point>>;

    // An owner and the memory it keeps.
    struct Keeper {
        const void* begin;
        const void* end;
        std::shared_ptr<const void> owner;
    };

    static constexpr std::size_t kFirstCapacity = 16;

    template <typename Point>
    [[gnu::noinline]] void startBlock(Tail<Point>& tail)
    {
        tail = std::make_shared<MQStatsDataPointBlock<Point>>(m_nextCapacity);
        keepRange(tail, tail->begin(), tail->end());
        m_nextCapacity *= 2;
    }

    void keepRange(std::shared_ptr<const void> owner, const void* begin, const void* end);
    // In address order, with the ranges of one owner that overlap joined.
    void sortKeepers() const;

    mutable std::vector<Keeper> m_keepers;
    mutable bool m_sorted = true;
    std::size_t m_nextCapacity = kFirstCapacity;
    std::tuple<Tail<MQStatsDataPoint>, Tail<MQStatsDataPointMulti>, Tail<MQStatsDataPointNoValue>> m_tails;
};
