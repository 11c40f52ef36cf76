#pragma once

class QNetworkAccessManager;

// The one network access manager of the calling thread, made on first use
// and deleted when the thread ends (for the main thread: with the
// application object). Sharing it lets requests to one server share its
// connections; each request still carries its own cache, cookie and
// redirect settings (URLRequest::networkRequest).
class ThreadNetworkAccess {
public:
    static QNetworkAccessManager* manager();
};
