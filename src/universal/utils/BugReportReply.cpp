/*
 * Reads a report number out of the server's answer and builds the address of that report's page.
 */
#include "BugReportReply.h"

#include "Formatter.h"
#include "ServerText.h"

#include <algorithm>
#include <climits>

int BugReportReply::reportNumber(const std::optional<QString>& text)
{
    const long long number = ServerText::leadingInteger(text.value_or(QString()));
    // Clamping first keeps the cast from wrapping: 3000000000 becomes 2147483647.
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

QUrl BugReportReply::reportPageURL(const QString& serverURL, int reportNumber)
{
    return QUrl(Formatter::format("%@/tarnwick/bugreport.php?bug_id=%d", serverURL, reportNumber));
}
