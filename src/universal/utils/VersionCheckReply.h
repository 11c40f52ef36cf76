#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

// The version-check server's JSON answer, read as untrusted input: "compared"
// as an integer (a number or a numeric text; 0 for anything else), and the
// texts "message" and "new_version" cut to a length an alert and a URL can
// carry, noncharacters replaced (ServerText), before anything shows them.
class VersionCheckReply {
public:
    // Absent when there is no reply: no text, or no JSON at all (logged as
    // "Failed to get json %@"), or JSON that is not an object (not logged).
    static std::optional<VersionCheckReply> fromText(const std::optional<QString>& text);

    long long compared() const { return m_compared; }
    // "compared" is 1: a newer version is available.
    bool offersNewVersion() const { return m_compared == 1; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& newVersion() const { return m_newVersion; }

    // The download page with "?version=%@&latest=%@", each value escaped so
    // that it stays one query value whatever it holds (a noncharacter, which
    // a URL cannot give back, goes as U+FFFD like in the reply's texts).
    static QUrl downloadPageURL(const QString& page, const QString& version, const QString& newVersion);

private:
    explicit VersionCheckReply(const QJsonObject& reply);

    long long m_compared = 0;
    std::optional<QString> m_message;
    std::optional<QString> m_newVersion;
};
