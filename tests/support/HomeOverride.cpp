/*
 * Overrides both variables, since an inherited XDG_CONFIG_HOME would still point outside the given
 * home.
 */
#include "HomeOverride.h"

#include <QFile>

HomeOverride::HomeOverride(const QString& home)
    : m_home("HOME", QFile::encodeName(home))
    , m_configHome("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")))
{
}
