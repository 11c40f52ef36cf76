#pragma once

#include "AlertPresenter.h"

// Alerts as modal message boxes over the active window. Their texts may come
// from the web server, so they are shown as plain text, never as markup.
class WidgetAlertPresenter : public AlertPresenter {
public:
    std::optional<qsizetype> runModal(const AlertOptions& alert) override;
};
