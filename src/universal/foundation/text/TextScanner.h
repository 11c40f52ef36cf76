#pragma once

#include <QString>

#include <functional>
#include <optional>

// Reads tokens from the front of a text, one after the other. Before each
// token it skips blanks and line breaks. A scan that finds no token of its
// kind answers nothing and leaves the position where it was.
class TextScanner {
public:
    explicit TextScanner(QString text);

    qsizetype scanLocation() const { return m_position; }
    bool isAtEnd() const;

    // A decimal number: optional sign, digits with an optional "." and an optional
    // exponent. Nothing when there is none, or when it does not fit a double.
    std::optional<double> scanDouble();
    // An integer: optional sign and digits; nothing when there is none or it does not fit.
    std::optional<qint64> scanInteger();
    // True, and the text consumed, when the text comes next.
    bool scanString(const QString& text);
    // The characters up to the next blank or line break; nothing when none come first.
    std::optional<QString> scanUpToWhitespace();
    // The longest run of characters that the test accepts; nothing when the run is empty.
    std::optional<QString> scanCharacters(const std::function<bool(QChar)>& accepts);

private:
    void skipWhitespace();
    // The length of the number at the current position, or 0.
    qsizetype numberLength(bool allowFraction) const;
    qsizetype digitsFrom(qsizetype index) const;

    QString m_text;
    qsizetype m_position = 0;
};
