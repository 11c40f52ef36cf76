#pragma once

#include "EnvironmentOverride.h"

#include <QString>

// While it lives, the user's home (and the XDG folders under it, so also
// Downloads and Documents) is the given directory; the old values come back
// when it goes.
class HomeOverride {
public:
    explicit HomeOverride(const QString& home);

private:
    EnvironmentOverride m_home;
    EnvironmentOverride m_configHome;
};
