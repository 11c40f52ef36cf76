/*
 * Open and save panels draw on one queue of answers, which must therefore follow the order in
 * which the panels run.
 */
#include "ScriptedPanelPresenter.h"

std::optional<QString> ScriptedPanelPresenter::runOpenPanel(const OpenPanelOptions& options)
{
    openPanels << options;
    return answers.isEmpty() ? std::nullopt : answers.takeFirst();
}

std::optional<QString> ScriptedPanelPresenter::runSavePanel(const SavePanelOptions& options)
{
    savePanels << options;
    return answers.isEmpty() ? std::nullopt : answers.takeFirst();
}
