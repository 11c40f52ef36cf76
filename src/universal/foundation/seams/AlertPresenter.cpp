#include "AlertPresenter.h"

namespace {

// Without a window system nobody can press a button.
class UnansweredAlertPresenter : public AlertPresenter {
public:
    std::optional<qsizetype> runModal(const AlertOptions&) override { return std::nullopt; }
};

}

std::shared_ptr<AlertPresenter> AlertPresenter::makeDefault()
{
    return std::make_shared<UnansweredAlertPresenter>();
}
