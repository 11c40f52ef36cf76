#include "StandardOutput.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

StandardOutput::StandardOutput()
{
    // Whoever started us may have ignored it; ignored, a closed pipe would be a failed write.
    std::signal(SIGPIPE, SIG_DFL);
}

bool StandardOutput::write(const QByteArray& bytes)
{
    if (failed())
        return false;
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size());
    if (std::fflush(stdout) == 0 && written)
        return true;
    m_failure = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
    return false;
}
