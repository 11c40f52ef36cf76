#pragma once

#include "Installable.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What a modal alert shows: a message, an informative text below it, and
// its buttons, the first being the default.
struct AlertOptions {
    QString messageText;
    QString informativeText;
    QStringList buttonTitles;
};

// Modal alerts. The desktop program installs a widget-based presenter at
// start-up; tests install scripted ones.
class AlertPresenter : public Installable<AlertPresenter> {
public:
    virtual ~AlertPresenter() = default;

    // Shows the alert until a button is pressed; answers that button's index
    // in buttonTitles, absent when the alert went away without one.
    virtual std::optional<qsizetype> runModal(const AlertOptions& alert) = 0;

    // What shared() answers while nothing is installed: every alert goes unanswered.
    static std::shared_ptr<AlertPresenter> makeDefault();
};
