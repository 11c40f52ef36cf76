#pragma once

#include <memory>
#include <mutex>
#include <utility>

// A replaceable process-wide instance of the interface T, for the seams that
// tests swap out. T derives from Installable<T> and provides
//     static std::shared_ptr<T> makeDefault();
// which shared() answers while nothing is installed.
//
// shared() hands out shared ownership, so what a caller holds stays alive
// when another instance is installed meanwhile (a panel running a nested
// event loop, a test replacing the seam).
template <typename T>
class Installable {
public:
    static std::shared_ptr<T> shared()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        if (!s_installed)
            s_installed = T::makeDefault();
        return s_installed;
    }

    // Installs a replacement; an empty pointer restores the default.
    static void setShared(std::shared_ptr<T> replacement)
    {
        exchange(std::move(replacement));
    }

    // While it lives, the given instance is installed; the one installed
    // before comes back when it goes.
    class ScopedInstall {
    public:
        explicit ScopedInstall(std::shared_ptr<T> replacement)
            : m_previous(exchange(std::move(replacement)))
        {
        }
        ~ScopedInstall() { exchange(std::move(m_previous)); }

        ScopedInstall(const ScopedInstall&) = delete;
        ScopedInstall& operator=(const ScopedInstall&) = delete;

    private:
        std::shared_ptr<T> m_previous;
    };

protected:
    Installable() = default;
    ~Installable() = default;

private:
    // The old instance is released outside the lock: its destructor may do anything.
    static std::shared_ptr<T> exchange(std::shared_ptr<T> replacement)
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        std::swap(s_installed, replacement);
        return replacement;
    }

    static inline std::mutex s_mutex;
    static inline std::shared_ptr<T> s_installed;
};
