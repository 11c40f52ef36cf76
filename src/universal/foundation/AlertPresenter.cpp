/*
 * Holds the one process-wide alert presenter, which leaves alerts unanswered until setShared
 * installs another.
 */
#include "AlertPresenter.h"

namespace {

// Without a window system nobody can press a button.
class UnansweredAlertPresenter : public AlertPresenter {
public:
    std::optional<qsizetype> runModal(const AlertOptions&) override { return std::nullopt; }
};

std::shared_ptr<AlertPresenter>& installed()
{
    static std::shared_ptr<AlertPresenter> presenter = std::make_shared<UnansweredAlertPresenter>();
    return presenter;
}

}

AlertPresenter& AlertPresenter::shared()
{
    return *installed();
}

void AlertPresenter::setShared(std::shared_ptr<AlertPresenter> presenter)
{
    // Null brings the unanswering presenter back, so shared() has an object to dereference.
    installed() = presenter ? std::move(presenter) : std::make_shared<UnansweredAlertPresenter>();
}
