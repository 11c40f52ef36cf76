#pragma once

#include "PanelPresenter.h"

// Open and save panels as modal file dialogs over the active window.
class WidgetPanelPresenter : public PanelPresenter {
public:
    std::optional<QString> runOpenPanel(const OpenPanelOptions& options) override;
    std::optional<QString> runSavePanel(const SavePanelOptions& options) override;
};
