#include "ThreadNetworkAccess.h"

#include <QNetworkAccessManager>

namespace {

// Weak: the running requests own the manager, the thread only finds it.
thread_local std::weak_ptr<QNetworkAccessManager> threadManager;

}

std::shared_ptr<QNetworkAccessManager> ThreadNetworkAccess::manager()
{
    std::shared_ptr<QNetworkAccessManager> manager = threadManager.lock();
    if (!manager) {
        manager = std::make_shared<QNetworkAccessManager>();
        threadManager = manager;
    }
    return manager;
}
