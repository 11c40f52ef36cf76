/*
 * Records each alert before looking for an answer, so unanswered ones are kept too.
 */
#include "ScriptedAlertPresenter.h"

std::optional<qsizetype> ScriptedAlertPresenter::runModal(const AlertOptions& alert)
{
    alerts << alert;
    if (answers.isEmpty())
        return std::nullopt;
    return answers.takeFirst();
}
