/*
 * Chooses the web server address for this run and joins request paths to it, adding the slash
 * between them where the path lacks one.
 */
#include "ServerAddress.h"

#include <QtGlobal>

namespace {

QString withoutTrailingSlashes(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

}

QString ServerAddress::baseURL()
{
    // Trimming comes before the empty test, so a variable holding only spaces counts as unset.
    const QString overridden = qEnvironmentVariable("TARNWICK_SERVER_URL").trimmed();
    return withoutTrailingSlashes(overridden.isEmpty() ? builtInURL() : overridden);
}

QString ServerAddress::builtInURL()
{
    return QStringLiteral(TARNWICK_DEFAULT_SERVER_URL);
}

QString ServerAddress::urlForPath(const QString& path)
{
    return path.startsWith(u'/') ? baseURL() + path : baseURL() + u'/' + path;
}
