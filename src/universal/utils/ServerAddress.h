#pragma once

#include <QString>

// Where the maker's web server is. The address is set when the program is
// built (TARNWICK_SERVER_URL, on loopback by default); the environment
// variable of the same name overrides it for one run. Either one carries the
// scheme, so "https://..." works as well as "http://...".
class ServerAddress {
public:
    // The address in use, without a trailing "/".
    static QString baseURL();
    static QString builtInURL();
    // The address joined with an absolute path such as "/tarnwick/check_version.php".
    static QString urlForPath(const QString& path);
};
