#include "OperatingSystem.h"

#include "Formatter.h"

#include <QSysInfo>

#ifdef Q_OS_MACOS
#include <sys/sysctl.h>

#include <array>
#endif

namespace {

#ifdef Q_OS_MACOS
QString buildVersion()
{
    std::array<char, 64> build = {};
    size_t size = build.size();
    if (sysctlbyname("kern.osversion", build.data(), &size, nullptr, 0) != 0)
        return {};
    return QString::fromUtf8(build.data());
}
#endif

}

QString OperatingSystem::operatingSystemVersionString()
{
#ifdef Q_OS_MACOS
    const QString build = buildVersion();
    if (build.isEmpty())
        return Formatter::format("Version %@", QSysInfo::productVersion());
    return Formatter::format("Version %@ (Build %@)", QSysInfo::productVersion(), build);
#else
    return Formatter::format("%@ (Kernel %@)", QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
#endif
}
