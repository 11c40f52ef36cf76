#pragma once

#include <functional>

// Runs work later on the main thread's event loop, in arrival order, even
// when called from the main thread itself.
class MainThread {
public:
    static void perform(std::function<void()> work);
    static bool isMainThread();
};
