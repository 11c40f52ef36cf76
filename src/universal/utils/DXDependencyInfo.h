#pragma once

#include <QString>

#include <optional>

// The tag of a dependency and of a notification: an integer and no text, or
// a text and the integer 0.
class DXDependencyInfo {
public:
    static DXDependencyInfo dxDependencyInfoWithInt(qint32 intInfo);
    static DXDependencyInfo dxDependencyInfoWithString(const QString& stringInfo);

    qint32 intInfo() const { return m_intInfo; }
    const std::optional<QString>& stringInfo() const { return m_stringInfo; }

    // "[7,(null)]" for an integer tag, "[0,reload]" for a text tag.
    QString describe() const;
    // "<DXDependencyInfo:reload>", or with the integer when there is no text: "<DXDependencyInfo:7>".
    QString description() const;

private:
    DXDependencyInfo(qint32 intInfo, std::optional<QString> stringInfo);

    qint32 m_intInfo = 0;
    std::optional<QString> m_stringInfo;
};
