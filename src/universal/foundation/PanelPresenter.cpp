/*
 * Keeps the one presenter that answers open and save panels for the whole process, starting with
 * one that cancels every panel until setShared installs another.
 */
#include "PanelPresenter.h"

namespace {

// Without a window system nobody can answer a panel.
class CancellingPanelPresenter : public PanelPresenter {
public:
    std::optional<QString> runOpenPanel(const OpenPanelOptions&) override { return std::nullopt; }
    std::optional<QString> runSavePanel(const SavePanelOptions&) override { return std::nullopt; }
};

std::shared_ptr<PanelPresenter>& installed()
{
    static std::shared_ptr<PanelPresenter> presenter = std::make_shared<CancellingPanelPresenter>();
    return presenter;
}

}

PanelPresenter& PanelPresenter::shared()
{
    return *installed();
}

void PanelPresenter::setShared(std::shared_ptr<PanelPresenter> presenter)
{
    // Null puts a cancelling presenter back, so shared() can dereference without a check.
    installed() = presenter ? std::move(presenter) : std::make_shared<CancellingPanelPresenter>();
}
