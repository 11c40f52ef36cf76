/*
 * Builds a tag from an integer or a text and prints it in two forms. describe shows both fields,
 * while description shows the one that was given.
 */
#include "DXDependencyInfo.h"

#include "Formatter.h"

#include <utility>

DXDependencyInfo::DXDependencyInfo(qint32 intInfo, std::optional<QString> stringInfo)
    : m_intInfo(intInfo)
    , m_stringInfo(std::move(stringInfo))
{
}

DXDependencyInfo DXDependencyInfo::dxDependencyInfoWithInt(qint32 intInfo)
{
    return DXDependencyInfo(intInfo, std::nullopt);
}

DXDependencyInfo DXDependencyInfo::dxDependencyInfoWithString(const QString& stringInfo)
{
    return DXDependencyInfo(0, stringInfo);
}

QString DXDependencyInfo::describe() const
{
    return Formatter::format("[%d,%@]", m_intInfo, m_stringInfo);
}

QString DXDependencyInfo::description() const
{
    const QString className = QStringLiteral("DXDependencyInfo");
    // Presence decides, not content: an empty text prints as "<DXDependencyInfo:>" and not as the
    // integer.
    if (m_stringInfo)
        return Formatter::format("<%@:%@>", className, *m_stringInfo);
    return Formatter::format("<%@:%@>", className, m_intInfo);
}
