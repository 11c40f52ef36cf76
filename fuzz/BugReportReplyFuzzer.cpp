// Feeds arbitrary bytes, as the reply text, to the bug report's reply
// handling: the leading report number is read and the report page URL is
// built from it. The number must be what a plain scan of the text gives
// (clamped to 32 bits) and the URL the report page with exactly that number.
// Run through scripts/fuzz (seeds in fuzz/corpus/BugReportReplyFuzzer).

#include "BugReportReply.h"

#include <QByteArray>
#include <QUrlQuery>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The same number by another road: skip white space, take the sign and the
// digits, and let QString's own conversion read them (a long run of digits
// saturates).
long long expectedNumber(const QString& text)
{
    qsizetype index = 0;
    while (index < text.size() && text[index].isSpace())
        ++index;
    const bool negative = index < text.size() && text[index] == u'-';
    if (index < text.size() && (text[index] == u'-' || text[index] == u'+'))
        ++index;
    qsizetype end = index;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    while (index < end - 1 && text[index] == u'0')
        ++index;
    const QString digits = text.mid(index, end - index);
    if (digits.size() > 12)
        return negative ? INT_MIN : INT_MAX;
    const long long value = digits.isEmpty() ? 0 : digits.toLongLong();
    return std::clamp<long long>(negative ? -value : value, INT_MIN, INT_MAX);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const int number = BugReportReply::reportNumber(text);
    if (number != expectedNumber(text))
        std::abort();
    const QUrl url = BugReportReply::reportPageURL(QStringLiteral("http://127.0.0.1:8000"), number);
    if (!url.isValid() || url.path() != QStringLiteral("/tarnwick/bugreport.php")
        || url.query() != QStringLiteral("bug_id=%1").arg(number))
        std::abort();
    return 0;
}
