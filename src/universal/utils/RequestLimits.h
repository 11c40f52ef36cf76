#pragma once

#include <QtGlobal>

#include <chrono>

// How long and how much a server may take to answer one request. The server
// is outside input: without these a reply that trickles one byte at a time
// or never ends would keep its request, and its memory, for good.
struct RequestLimits {
    // Without any progress (bytes sent or received) for this long, the request fails.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(60);
    // From the start, however steady the progress, the request fails after this long.
    std::chrono::milliseconds deadline = std::chrono::minutes(2);
    // The largest response body accepted, in bytes.
    qint64 maximumBodySize = 8 * 1024 * 1024;

    bool operator==(const RequestLimits& other) const = default;
};
