#pragma once

#include "Installable.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What an open panel asks of the user.
struct OpenPanelOptions {
    bool canChooseDirectories = false;
    bool showsHiddenFiles = false;
    QString prompt;
    QString message;
    QString directory;
};

// What a save panel asks of the user.
struct SavePanelOptions {
    QString nameFieldStringValue;
    QString directory;
    QString message;
    QStringList allowedFileTypes;
};

// Modal open and save panels. The desktop program installs a widget-based
// presenter at start-up; tests install scripted ones.
class PanelPresenter : public Installable<PanelPresenter> {
public:
    virtual ~PanelPresenter() = default;

    // The chosen path, absent when the user cancelled.
    virtual std::optional<QString> runOpenPanel(const OpenPanelOptions& options) = 0;
    virtual std::optional<QString> runSavePanel(const SavePanelOptions& options) = 0;

    // What shared() answers while nothing is installed: every panel answers "cancelled".
    static std::shared_ptr<PanelPresenter> makeDefault();
};
