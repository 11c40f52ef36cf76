#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Points of one kind made in one allocation and freed together. The block
// never grows past the room it was made with, so a point stays where it was
// made for as long as the block lives.
template <typename Point>
class MQStatsDataPointBlock {
public:
    explicit MQStatsDataPointBlock(std::size_t capacity) { m_points.reserve(capacity); }

    bool isFull() const { return m_points.size() == m_points.capacity(); }
    std::size_t size() const { return m_points.size(); }
    Point* at(std::size_t index) { return &m_points[index]; }
    // The memory the block's points lie in, made or not.
    const void* begin() const { return m_points.data(); }
    const void* end() const { return m_points.data() + m_points.capacity(); }

    // Only while the block is not full.
    template <typename... Args>
    Point* make(Args&&... args)
    {
        return &m_points.emplace_back(std::forward<Args>(args)...);
    }

private:
    // The point as stored: a final class, so that freeing the block calls no
    // destructor through the table of virtual functions, and with nothing to
    // destroy, walks no point at all.
    struct Stored final : Point {
        using Point::Point;
    };

    std::vector<Stored> m_points;
};
