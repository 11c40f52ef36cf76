#pragma once

#include <QString>

#include <sys/types.h>

// While it lives, file access is checked as for an ordinary user, also when
// the tests run as the superuser, whom file permissions do not restrict. The
// given directory (a test's temporary folder) is opened to others for that
// time, so that only what the test locks is locked. Does nothing for a test
// that already runs as an ordinary user.
class OrdinaryUserAccess {
public:
    explicit OrdinaryUserAccess(const QString& openedDirectory);
    ~OrdinaryUserAccess();

    OrdinaryUserAccess(const OrdinaryUserAccess&) = delete;
    OrdinaryUserAccess& operator=(const OrdinaryUserAccess&) = delete;

private:
    QString m_openedDirectory;
    mode_t m_openedMode = 0;
    bool m_dropped = false;
};
