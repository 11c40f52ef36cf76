#pragma once

#include "PanelPresenter.h"

#include <QList>

#include <optional>

// Panels answered from a script: each open panel takes the next answer (a
// path, or absent for "cancelled"; cancelled once the script is used up) and
// its options are kept for the test to inspect.
class ScriptedPanelPresenter : public PanelPresenter {
public:
    std::optional<QString> runOpenPanel(const OpenPanelOptions& options) override;
    std::optional<QString> runSavePanel(const SavePanelOptions& options) override;

    QList<std::optional<QString>> answers;
    QList<OpenPanelOptions> openPanels;
    QList<SavePanelOptions> savePanels;
};
