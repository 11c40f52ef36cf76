#pragma once

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

// The private part of a class that is safe to use from several threads: the
// implementation object on the heap and the lock that guards it. Copies are
// taken under the source's lock and installed under the target's, so the
// owning class can default its copy operations. T may be incomplete where the
// owner is declared; the owner defines its constructors, copy operations and
// destructor where T is complete.
template <typename T>
class LockedPimpl {
public:
    template <typename... Args>
        requires std::is_constructible_v<T, Args...>
    explicit LockedPimpl(Args&&... arguments)
        : m_value(std::make_unique<T>(std::forward<Args>(arguments)...))
    {
    }

    LockedPimpl(const LockedPimpl& other)
        : m_value(other.copy())
    {
    }

    LockedPimpl& operator=(const LockedPimpl& other)
    {
        if (this != &other) {
            std::unique_ptr<T> replacement = other.copy();
            const std::lock_guard<std::mutex> lock(m_mutex);
            std::swap(m_value, replacement);
        }
        return *this;
    }

    ~LockedPimpl() = default;

    // Hold this lock while using the implementation.
    std::mutex& mutex() const { return m_mutex; }
    T* operator->() const { return m_value.get(); }

private:
    std::unique_ptr<T> copy() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return std::make_unique<T>(*m_value);
    }

    mutable std::mutex m_mutex;
    std::unique_ptr<T> m_value;
};
