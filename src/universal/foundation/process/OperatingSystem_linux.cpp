#include "OperatingSystem.h"

#include "Formatter.h"

#include <QSysInfo>

QString OperatingSystem::operatingSystemVersionString()
{
    return Formatter::format("%@ (Kernel %@)", QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}
