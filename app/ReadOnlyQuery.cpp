#include "ReadOnlyQuery.h"

#include <QStringList>

namespace {

// The words at bracket depth zero of the first statement, upper-cased, and
// whether anything but white space and comments follows its semicolon.
struct Scan {
    QStringList words;
    bool unterminated = false;
    bool moreStatements = false;
};

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Skips a quoted run starting at index (the quote itself); false when it never closes.
bool skipQuoted(const QString& sql, qsizetype& index, QChar close)
{
    for (++index; index < sql.size(); ++index) {
        if (sql[index] != close)
            continue;
        // A doubled quote stands for itself inside the run.
        if (close != u']' && index + 1 < sql.size() && sql[index + 1] == close) {
            ++index;
            continue;
        }
        ++index;
        return true;
    }
    return false;
}

// Skips a comment starting at index; false when index starts none (a block comment may run to the end).
bool skipComment(const QString& sql, qsizetype& index)
{
    if (sql.mid(index, 2) == u"--") {
        const qsizetype end = sql.indexOf(u'\n', index);
        index = end < 0 ? sql.size() : end + 1;
        return true;
    }
    if (sql.mid(index, 2) == u"/*") {
        const qsizetype end = sql.indexOf(u"*/", index + 2);
        index = end < 0 ? sql.size() : end + 2;
        return true;
    }
    return false;
}

Scan scan(const QString& sql)
{
    Scan result;
    int depth = 0;
    bool ended = false;
    qsizetype index = 0;
    while (index < sql.size()) {
        if (skipComment(sql, index))
            continue;
        const QChar c = sql[index];
        if (c.isSpace()) {
            ++index;
        } else if (ended) {
            result.moreStatements = true;
            return result;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            if (!skipQuoted(sql, index, c == u'[' ? QChar(u']') : c)) {
                result.unterminated = true;
                return result;
            }
        } else if (c == u';') {
            ended = true;
            ++index;
        } else if (c == u'(') {
            ++depth;
            ++index;
        } else if (c == u')') {
            --depth;
            ++index;
        } else if (isWordCharacter(c)) {
            const qsizetype start = index;
            while (index < sql.size() && isWordCharacter(sql[index]))
                ++index;
            if (depth == 0)
                result.words << sql.mid(start, index - start).toUpper();
        } else {
            ++index;
        }
    }
    return result;
}

// The statement a WITH clause introduces: the first of the statement keywords at depth zero.
QString statementAfterWith(const QStringList& words)
{
    static const QStringList statements = {QStringLiteral("SELECT"), QStringLiteral("VALUES"), QStringLiteral("INSERT"),
                                           QStringLiteral("REPLACE"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
    for (const QString& word : words) {
        if (statements.contains(word))
            return word;
    }
    return {};
}

}

std::optional<QString> ReadOnlyQuery::refusal(const QString& sql)
{
    const Scan found = scan(sql);
    if (found.unterminated)
        return tr("The query has a quote or bracket that is never closed.");
    if (found.moreStatements)
        return tr("Only one statement can be run at a time.");
    if (found.words.isEmpty())
        return tr("There is no statement to run.");
    const QString first = found.words.first();
    if (first == u"SELECT" || first == u"EXPLAIN")
        return std::nullopt;
    if (first == u"WITH" && statementAfterWith(found.words.mid(1)) == u"SELECT")
        return std::nullopt;
    return tr("Only SELECT, WITH … SELECT and EXPLAIN statements can be run: the database is opened read-only.");
}
