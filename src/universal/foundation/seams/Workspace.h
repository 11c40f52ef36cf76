#pragma once

#include "Installable.h"

#include <QString>
#include <QUrl>

#include <memory>

// The desktop around the program: the file manager, a terminal, the
// clipboard and the web browser. The program reaches them only through the
// shared instance, which tests replace with a recording one. Paths are
// FileNameCodec texts, so a name that is not UTF-8 reaches its directory.
class Workspace : public Installable<Workspace> {
public:
    virtual ~Workspace() = default;

    // Shows the file manager with the item selected in its parent folder.
    virtual bool revealInFileManager(const QString& path) = 0;
    // Opens the directory itself in the file manager.
    virtual bool openDirectory(const QString& path) = 0;
    // Opens a terminal window whose working directory is the given one.
    virtual bool openTerminal(const QString& directory) = 0;
    virtual bool copyToClipboard(const QString& text) = 0;
    virtual bool openURL(const QUrl& url) = 0;
    // The program openTerminal would start now, as people name it; empty when none is found.
    virtual QString terminalName() const { return {}; }
    // The program the automatic terminal choice would start; empty when none is found.
    virtual QString automaticTerminalName() const { return {}; }

    // What shared() answers unless a replacement was installed: the platform's
    // workspace. Defined beside it in tw_foundation_gui, which whoever calls
    // shared() links.
    static std::shared_ptr<Workspace> makeDefault();
};
