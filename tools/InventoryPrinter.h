#pragma once

#include "TWSimulatorOrganizer.h"

#include <QByteArray>
#include <QString>

// Renders a device list as the tool prints it: a readable text table, or JSON
// with one object per device, application and container.
class InventoryPrinter {
public:
    static QByteArray json(const QString& basePath, const TWSimulatorOrganizer::DeviceList& devices);
    static QString text(const QString& basePath, const TWSimulatorOrganizer::DeviceList& devices);
};
