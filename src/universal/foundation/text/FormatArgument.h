#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>

// One argument of a "%@"-style format text. Numbers keep their kind so that
// "%d", "%u", "%x" and "%f" print them as printf would; everything else is
// text, which "%@" and "%s" print.
class FormatArgument {
public:
    enum class Kind { Signed, Unsigned, Real, Text, Null };

    FormatArgument(int value) : m_kind(Kind::Signed), m_signed(value) {}
    FormatArgument(long value) : m_kind(Kind::Signed), m_signed(value) {}
    FormatArgument(long long value) : m_kind(Kind::Signed), m_signed(value) {}
    FormatArgument(unsigned value) : m_kind(Kind::Unsigned), m_unsigned(value) {}
    FormatArgument(unsigned long value) : m_kind(Kind::Unsigned), m_unsigned(value) {}
    FormatArgument(unsigned long long value) : m_kind(Kind::Unsigned), m_unsigned(value) {}
    FormatArgument(double value) : m_kind(Kind::Real), m_real(value) {}
    FormatArgument(bool value) : m_kind(Kind::Signed), m_signed(value ? 1 : 0) {}
    FormatArgument(const char* text);
    FormatArgument(const QString& text) : m_kind(Kind::Text), m_text(text) {}
    FormatArgument(const QByteArray& utf8) : m_kind(Kind::Text), m_text(QString::fromUtf8(utf8)) {}
    FormatArgument(const QDateTime& date);
    FormatArgument(const QVariant& value);

    template <typename T>
    FormatArgument(const std::optional<T>& value) : FormatArgument(nullArgument())
    {
        if (value)
            *this = FormatArgument(*value);
    }

    // Objects that describe themselves print their description; a null pointer prints "(null)".
    template <typename T>
        requires requires(const T& object) { { object.description() } -> std::convertible_to<QString>; }
    FormatArgument(const std::shared_ptr<T>& object) : FormatArgument(nullArgument())
    {
        if (object)
            *this = FormatArgument(object->description());
    }

    Kind kind() const { return m_kind; }
    long long signedValue() const;
    unsigned long long unsignedValue() const;
    double realValue() const;
    // The text "%@" prints for this argument.
    QString objectText() const;

    // The platform's standard description of an instant: "2016-05-12 09:41:07 +0000" (UTC).
    static QString dateDescription(const QDateTime& date);

private:
    static FormatArgument nullArgument();
    FormatArgument() = default;

    Kind m_kind = Kind::Null;
    long long m_signed = 0;
    unsigned long long m_unsigned = 0;
    double m_real = 0;
    QString m_text;
};
