#include "ThreadNetworkAccess.h"

#include <QNetworkAccessManager>
#include <QThreadStorage>

namespace {

// QThreadStorage deletes each thread's manager when that thread finishes.
QThreadStorage<QNetworkAccessManager*> managers;

}

QNetworkAccessManager* ThreadNetworkAccess::manager()
{
    if (!managers.hasLocalData())
        managers.setLocalData(new QNetworkAccessManager);
    return managers.localData();
}
