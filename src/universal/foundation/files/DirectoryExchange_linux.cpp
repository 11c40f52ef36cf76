/*
 * Swaps two directories with one renameat2 call, where RENAME_EXCHANGE requires both paths to
 * exist.
 */
#include "DirectoryExchange.h"

#include "FileNameCodec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>

bool DirectoryExchange::exchange(const QString& first, const QString& second, QString& failure)
{
    const std::optional<QByteArray> from = FileNameCodec::systemPath(first);
    const std::optional<QByteArray> to = FileNameCodec::systemPath(second);
    if (from && to && ::renameat2(AT_FDCWD, from->constData(), AT_FDCWD, to->constData(), RENAME_EXCHANGE) == 0)
        return true;
    // A path that could not be encoded never reached the system, so errno says nothing and EINVAL
    // stands in.
    failure = QString::fromLocal8Bit(std::strerror(from && to ? errno : EINVAL));
    return false;
}
