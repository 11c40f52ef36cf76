#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// What tarnwick-data was asked for, read from its arguments, and the texts
// of its conventions: the help (commands, options and exit statuses), the
// version line, and the message of a refused command line.
class DataOptions {
public:
    // The exit statuses, as the help lists them.
    static constexpr int kExitDone = 0;
    static constexpr int kExitFailed = 1;
    static constexpr int kExitNotFound = 2;
    static constexpr int kExitRefused = 3;
    static constexpr int kExitUsage = 64;

    enum class Request { Save, Load, Reset, Help, Version, Refused };

    // The arguments without the program's name.
    explicit DataOptions(const QStringList& arguments);

    Request request() const { return m_request; }
    QString device() const { return m_parser.value(m_device); }
    QString app() const { return m_parser.value(m_app); }
    // The folder a save writes to; empty for Downloads.
    QString destination() const { return m_parser.value(m_to); }
    // The package a load takes.
    const QString& package() const { return m_package; }
    bool force() const { return m_parser.isSet(m_force); }
    bool json() const { return m_parser.isSet(m_json); }

    QString helpText() const;
    static QString versionText();
    // Why the arguments were refused, then the usage lines and where to read more.
    QString refusalText() const;

private:
    // The refusal of a command line that parsed but does not fit its command; empty when it fits.
    QString misfit(const QStringList& positional);

    QCommandLineParser m_parser;
    QCommandLineOption m_device;
    QCommandLineOption m_app;
    QCommandLineOption m_to;
    QCommandLineOption m_force;
    QCommandLineOption m_json;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    Request m_request = Request::Refused;
    QString m_package;
    QString m_refusal;
};
