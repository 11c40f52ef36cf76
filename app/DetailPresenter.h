#pragma once

#include "WindowOutlets.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

class TWSimulatorAppGroup;
class TWSimulatorApplication;
class TWSimulatorDataContainer;
class TWSimulatorDevice;

// Fills the window's detail fields, the app-group choice and the folder
// buttons from the chosen objects of one inventory: an absent object shows
// the placeholder "None" (the field says why, for screen readers) and
// disables its controls.
class DetailPresenter {
    Q_DECLARE_TR_FUNCTIONS(DetailPresenter)

public:
    explicit DetailPresenter(const WindowOutlets& outlets);

    void showDevice(const std::shared_ptr<TWSimulatorDevice>& device);
    void showApplication(const std::shared_ptr<TWSimulatorApplication>& application);
    // The application's groups by identifier, the chosen one current.
    void showAppGroups(const std::shared_ptr<TWSimulatorApplication>& application,
                       const std::shared_ptr<const TWSimulatorAppGroup>& chosen);
    void showDataContainer(const std::shared_ptr<TWSimulatorDataContainer>& container);
    void showPackage(const std::shared_ptr<TWSimulatorDataContainer>& package);

private:
    // The choice lists the groups by identifier, or the placeholder when there are none.
    void fillAppGroupChoice(const std::shared_ptr<TWSimulatorApplication>& application);

    const WindowOutlets& m_outlets;
};
