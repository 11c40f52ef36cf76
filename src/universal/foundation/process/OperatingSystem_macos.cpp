#include "OperatingSystem.h"

#include "Formatter.h"

#include <QSysInfo>

#include <sys/sysctl.h>

#include <array>

namespace {

QString buildVersion()
{
    std::array<char, 64> build = {};
    size_t size = build.size();
    if (sysctlbyname("kern.osversion", build.data(), &size, nullptr, 0) != 0)
        return {};
    return QString::fromUtf8(build.data());
}

}

QString OperatingSystem::operatingSystemVersionString()
{
    const QString build = buildVersion();
    if (build.isEmpty())
        return Formatter::format("Version %@", QSysInfo::productVersion());
    return Formatter::format("Version %@ (Build %@)", QSysInfo::productVersion(), build);
}
