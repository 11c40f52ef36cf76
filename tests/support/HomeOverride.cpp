#include "HomeOverride.h"

#include <QFile>

HomeOverride::HomeOverride(const QString& home)
    : m_savedHome(qgetenv("HOME"))
    , m_savedConfigHome(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
}

HomeOverride::~HomeOverride()
{
    qputenv("HOME", m_savedHome);
    qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
}
