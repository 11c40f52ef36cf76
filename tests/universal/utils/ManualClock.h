#pragma once

#include <chrono>
#include <functional>
#include <memory>

// A monotonic clock that moves only when the test moves it.
class ManualClock {
public:
    using Moment = std::chrono::steady_clock::time_point;

    std::function<Moment()> clock() const
    {
        return [now = m_now] { return *now; };
    }
    void advance(std::chrono::milliseconds step) { *m_now += step; }

private:
    std::shared_ptr<Moment> m_now = std::make_shared<Moment>(std::chrono::hours(1));
};
