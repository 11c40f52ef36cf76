#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The bug-report server's answer: text whose leading integer numbers the new
// report, and the page of that report.
class BugReportReply {
public:
    // The leading integer of the text, clamped to 32 bits; 0 without digits or without a text.
    static int reportNumber(const std::optional<QString>& text);
    // "/tarnwick/bugreport.php?bug_id=%d" under the server's address.
    static QUrl reportPageURL(const QString& serverURL, int reportNumber);
};
