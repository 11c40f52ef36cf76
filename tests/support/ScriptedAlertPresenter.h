#pragma once

#include "AlertPresenter.h"

#include <QList>

// Alerts answered from a script: each alert takes the next answer (a button
// index; unanswered once the script is used up) and is kept for the test to
// inspect.
class ScriptedAlertPresenter : public AlertPresenter {
public:
    std::optional<qsizetype> runModal(const AlertOptions& alert) override;

    QList<qsizetype> answers;
    QList<AlertOptions> alerts;
};
