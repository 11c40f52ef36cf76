#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

// Whether a text typed into the database viewer's query box may reach the
// database: one statement (a trailing semicolon allowed) that only reads,
// SELECT, WITH … SELECT or EXPLAIN, told from its keywords outside comments,
// string literals and quoted names. The connection is read-only as well; this
// refuses everything else before it gets that far, with a reason to show.
class ReadOnlyQuery {
    Q_DECLARE_TR_FUNCTIONS(ReadOnlyQuery)

public:
    // Why the text is refused; absent when it is a single reading statement.
    static std::optional<QString> refusal(const QString& sql);
};
