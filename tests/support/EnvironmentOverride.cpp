/*
 * Saves a variable on construction and writes it back on destruction, so overrides of one variable
 * must end in reverse order.
 */
#include "EnvironmentOverride.h"

#include <QtGlobal>

EnvironmentOverride::EnvironmentOverride(const char* name, std::optional<QByteArray> value)
    : m_name(name)
{
    // Tells an empty variable from an unset one; qgetenv() alone returns an empty array for both.
    if (qEnvironmentVariableIsSet(name))
        m_saved = qgetenv(name);
    set(value);
}

EnvironmentOverride::~EnvironmentOverride()
{
    set(m_saved);
}

void EnvironmentOverride::set(const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(m_name.constData(), *value);
    else
        qunsetenv(m_name.constData());
}
