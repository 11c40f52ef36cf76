#pragma once

#include <memory>

class QNetworkAccessManager;

// The one network access manager of the calling thread, shared by every
// request that thread has running and made when the first one starts. The
// last request to end deletes it, on its own thread: that also closes the
// connections of aborted exchanges, which a manager kept for good would
// leave draining until the end of the process. Each request carries its own
// cache, cookie and redirect settings (URLRequest::networkRequest).
class ThreadNetworkAccess {
public:
    static std::shared_ptr<QNetworkAccessManager> manager();
};
