#include "PanelPresenter.h"

namespace {

// Without a window system nobody can answer a panel.
class CancellingPanelPresenter : public PanelPresenter {
public:
    std::optional<QString> runOpenPanel(const OpenPanelOptions&) override { return std::nullopt; }
    std::optional<QString> runSavePanel(const SavePanelOptions&) override { return std::nullopt; }
};

}

std::shared_ptr<PanelPresenter> PanelPresenter::makeDefault()
{
    return std::make_shared<CancellingPanelPresenter>();
}
