#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// What tarnwick-inventory was asked for, read from its arguments, and the
// texts of its conventions: the help (options and exit statuses), the version
// line, and the message of a refused command line.
class InventoryOptions {
public:
    // The exit statuses, as the help lists them.
    static constexpr int kExitListed = 0;
    static constexpr int kExitWriteFailed = 1;
    static constexpr int kExitUnreadable = 2;
    static constexpr int kExitUsage = 64;

    enum class Request { List, Help, Version, Refused };

    // The arguments without the program's name.
    explicit InventoryOptions(const QStringList& arguments);

    Request request() const { return m_request; }
    bool json() const { return m_parser.isSet(m_json); }
    bool watch() const { return m_parser.isSet(m_watch); }
    bool wide() const { return m_parser.isSet(m_wide); }

    QString helpText() const;
    static QString versionText();
    // Why the arguments were refused, then the usage line and where to read more.
    QString refusalText() const;

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_json;
    QCommandLineOption m_watch;
    QCommandLineOption m_wide;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    Request m_request = Request::List;
    QString m_refusal;
};
