#include "TWAppGlobal.h"

#include "TWApplicationDelegate.h"
#include "TWSimulatorOrganizer.h"

QueuedCallThread* TWAppGlobal::worker()
{
    const TWApplicationDelegate* delegate = TWApplicationDelegate::applicationDelegate();
    return delegate ? delegate->worker() : nullptr;
}

std::shared_ptr<TWSimulatorOrganizer> TWAppGlobal::organizer()
{
    const TWApplicationDelegate* delegate = TWApplicationDelegate::applicationDelegate();
    return delegate ? delegate->organizer() : nullptr;
}

std::shared_ptr<QVariantMap> TWAppGlobal::settings()
{
    return nullptr;
}
