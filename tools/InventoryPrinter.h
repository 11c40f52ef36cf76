#pragma once

#include "TWSimulatorOrganizer.h"

#include <QJsonDocument>

#include <QByteArray>
#include <QString>

// Renders a device list as the tool prints it: a readable text table, or JSON
// with one object per device, application and container.
class InventoryPrinter {
public:
    // Indented for reading, compact (one line) for a stream of documents.
    static QByteArray json(const QString& basePath, const QList<TWDeviceSet>& deviceSets,
                           const TWSimulatorOrganizer::DeviceList& devices, QJsonDocument::JsonFormat format);
    static QString text(const QString& basePath, const TWSimulatorOrganizer::DeviceList& devices);
};
