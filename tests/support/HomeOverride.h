#pragma once

#include <QByteArray>
#include <QString>

// While it lives, the user's home (and the XDG folders under it, so also
// Downloads and Documents) is the given directory; the old values come back
// when it goes.
class HomeOverride {
public:
    explicit HomeOverride(const QString& home);
    ~HomeOverride();

    HomeOverride(const HomeOverride&) = delete;
    HomeOverride& operator=(const HomeOverride&) = delete;

private:
    QByteArray m_savedHome;
    QByteArray m_savedConfigHome;
};
