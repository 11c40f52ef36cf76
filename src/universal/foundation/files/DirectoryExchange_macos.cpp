/*
 * Swaps two directories with one renamex_np call, where RENAME_SWAP requires both to exist.
 */
#include "DirectoryExchange.h"

#include "FileNameCodec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool DirectoryExchange::exchange(const QString& first, const QString& second, QString& failure)
{
    const std::optional<QByteArray> from = FileNameCodec::systemPath(first);
    const std::optional<QByteArray> to = FileNameCodec::systemPath(second);
    if (from && to && ::renamex_np(from->constData(), to->constData(), RENAME_SWAP) == 0)
        return true;
    // errno is meaningful only if the call was made; an unencodable path reports EINVAL.
    failure = QString::fromLocal8Bit(std::strerror(from && to ? errno : EINVAL));
    return false;
}
