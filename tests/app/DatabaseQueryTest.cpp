/*
 * Checks two text helpers against tables of cases, without a database or a window.
 * ReadOnlyQuery::refusal answers std::nullopt for SQL that may run and a value for SQL that is
 * refused; CsvWriter turns texts into CSV fields and lines.
 */
#include "QtPrinters.h"

#include "CsvWriter.h"
#include "ReadOnlyQuery.h"

#include <gtest/gtest.h>

TEST(ReadOnlyQueryTest, OnlyASingleReadingStatementPasses)
{
    // A semicolon inside quotes, brackets, backticks or a comment does not separate statements,
    // and a single one may end the query. Keywords count in either case, and leading comments are
    // skipped.
    const QStringList allowed = {
        QStringLiteral("SELECT * FROM t"),
        QStringLiteral("  select 1;  "),
        QStringLiteral("-- the newest first\n/* block */ SELECT * FROM t ORDER BY id DESC"),
        QStringLiteral("WITH recent(id) AS (SELECT id FROM t WHERE id > 5) SELECT * FROM recent"),
        QStringLiteral("WITH a AS (SELECT 1), b AS (SELECT 2) SELECT * FROM a, b"),
        QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM t"),
        QStringLiteral("SELECT 'a;b', \"odd;name\", [semi;colon], `x;y` FROM t -- ; DROP TABLE t"),
        QStringLiteral("SELECT 'it''s' FROM t"),
        QStringLiteral("SELECT * FROM t; -- done\n"),
        // SQLite, too, ends a comment left open at the end of the text.
        QStringLiteral("SELECT 1 /* open comment; DROP TABLE t"),
    };
    for (const QString& sql : allowed)
        EXPECT_EQ(ReadOnlyQuery::refusal(sql), std::nullopt) << sql.toStdString();

    // The first word does not decide alone: WITH passes before SELECT but not before DELETE or
    // INSERT. A second semicolon is refused even with nothing behind it, as is a quote left open.
    const QStringList refused = {
        QString(),
        QStringLiteral("  -- only a comment"),
        QStringLiteral("DELETE FROM t"),
        QStringLiteral("/* SELECT */ UPDATE t SET x = 1"),
        QStringLiteral("INSERT INTO t VALUES (1)"),
        QStringLiteral("DROP TABLE t"),
        QStringLiteral("PRAGMA journal_mode = WAL"),
        QStringLiteral("ATTACH DATABASE '/tmp/x' AS x"),
        QStringLiteral("VACUUM INTO '/tmp/copy.db'"),
        QStringLiteral("SELECT 1; DROP TABLE t"),
        QStringLiteral("SELECT 1;;"),
        QStringLiteral("WITH doomed AS (SELECT id FROM t) DELETE FROM t WHERE id IN doomed"),
        QStringLiteral("WITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x"),
        QStringLiteral("SELECT 'never closed"),
        QStringLiteral("SELECT \"never closed FROM t"),
    };
    for (const QString& sql : refused)
        EXPECT_NE(ReadOnlyQuery::refusal(sql), std::nullopt) << sql.toStdString();
}

TEST(CsvWriterTest, FieldsAreQuotedWhereSpreadsheetsNeedIt)
{
    // Commas, quotes, line breaks and outer spaces cause quoting, and inner quotes are doubled; an
    // empty text stays empty, without quotes.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QString(), QString()},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("cr\rhere"), QStringLiteral("\"cr\rhere\"")},
        {QStringLiteral(" padded "), QStringLiteral("\" padded \"")},
        {QStringLiteral("Grüße"), QStringLiteral("Grüße")},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(CsvWriter::field(text), written);
    // The empty third field leaves a trailing comma, and the line ends with CR and LF.
    EXPECT_EQ(CsvWriter::line({QStringLiteral("id"), QStringLiteral("a,b"), QString()}), QByteArray("id,\"a,b\",\r\n"));
}
