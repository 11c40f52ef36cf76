/*
 * Finds the user's folders and edits paths purely as text, without asking whether they exist.
 * Folder lookups go through firstLocation, which swaps Qt's home prefix for homeDirectory's and
 * then cleans the result with standardizedPath.
 */
#include "StandardPaths.h"

#include "FileNameCodec.h"

#include <QDir>
#include <QStandardPaths>

namespace {

std::optional<QString> firstLocation(QStandardPaths::StandardLocation location)
{
    const QStringList locations = QStandardPaths::standardLocations(location);
    if (locations.isEmpty() || locations.first().isEmpty())
        return std::nullopt;
    // Qt builds the folders under its own, lossily decoded home: put the exact home in its place.
    QString first = locations.first();
    const QString qtHome = QDir::homePath();
    // The added slash keeps the match to whole components: with home /home/ann, /home/anna/Files
    // is left alone.
    if (first == qtHome || first.startsWith(qtHome + u'/'))
        first = StandardPaths::homeDirectory() + first.mid(qtHome.size());
    return StandardPaths::standardizedPath(first);
}

}

QString StandardPaths::homeDirectory()
{
    // As the file system has it: Qt's answer re-decodes a home that is not UTF-8 lossily.
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QDir::homePath() : QDir::cleanPath(FileNameCodec::decode(home));
}

std::optional<QString> StandardPaths::downloadsDirectory()
{
    return firstLocation(QStandardPaths::DownloadLocation);
}

std::optional<QString> StandardPaths::documentsDirectory()
{
    return firstLocation(QStandardPaths::DocumentsLocation);
}

QString StandardPaths::standardizedPath(const QString& path)
{
    QString expanded = path;
    // Only the user's own home is expanded; a form such as "~ann/x" keeps its tilde.
    if (expanded == u'~' || expanded.startsWith(QStringLiteral("~/")))
        expanded = homeDirectory() + expanded.mid(1);
    return QDir::cleanPath(expanded);
}

QString StandardPaths::appendingPathComponent(const QString& path, const QString& component)
{
    if (path.isEmpty())
        return component;
    QString joined = path;
    // Stopping at one character preserves the root: "/" and "b" give "/b", while "/a//" and "/b"
    // give "/a/b".
    while (joined.size() > 1 && joined.endsWith(u'/'))
        joined.chop(1);
    qsizetype start = 0;
    while (start < component.size() && component[start] == u'/')
        ++start;
    if (!joined.endsWith(u'/'))
        joined += u'/';
    return joined + component.mid(start);
}

QString StandardPaths::lastPathComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    // "/a/b/" gives "b", the root gives "/", and a name without a slash comes back whole.
    if (slash < 0 || trimmed == u'/')
        return trimmed;
    return trimmed.mid(slash + 1);
}
