#pragma once

#include "Workspace.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// A workspace that only writes down what it was asked, one entry per call:
// "reveal <path>", "open <path>", "terminal <path>", "clipboard <text>", "url <address>";
// the opened addresses are also kept whole. Every call succeeds.
class RecordingWorkspace : public Workspace {
public:
    bool revealInFileManager(const QString& path) override;
    bool openDirectory(const QString& path) override;
    bool openTerminal(const QString& directory) override;
    bool copyToClipboard(const QString& text) override;
    bool openURL(const QUrl& url) override;

    QStringList calls;
    QList<QUrl> openedURLs;

private:
    bool record(const QString& kind, const QString& argument);
};
