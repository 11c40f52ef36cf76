/*
 * Stores a directory as its cleaned absolute path in UTF-8 and checks such bytes before turning
 * them back into a path; access is then a plain readability test.
 */
#include "SecurityScopedBookmark.h"

#include "FileManager.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

std::optional<QByteArray> SecurityScopedBookmark::bookmarkDataForPath(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toUtf8();
}

std::optional<QString> SecurityScopedBookmark::resolveBookmarkData(const QByteArray& data)
{
    // Stateless makes a character cut off at the end an error instead of input awaiting more
    // bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = decoder.decode(data);
    if (decoder.hasError() || !path.startsWith(u'/') || path.contains(QChar(u'\0')))
        return std::nullopt;
    return QDir::cleanPath(path);
}

bool SecurityScopedBookmark::startAccessing(const QString& path)
{
    return FileManager::isReadableDirectory(path);
}

bool SecurityScopedBookmark::grantsAreNeeded()
{
    return false;
}
