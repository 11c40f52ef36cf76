#pragma once

#include "JsonWriter.h"
#include "TWSimulatorOrganizer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Renders a device list as the tool prints it: a readable text table, or JSON
// with one object per device, application and container.
class InventoryPrinter {
public:
    // Hands the JSON document to `write` in pieces, one device at a time: indented for
    // reading, compact (one line, no final line feed) for a stream of documents.
    static void writeJson(const QString& basePath, const QList<TWDeviceSet>& deviceSets,
                          const TWSimulatorOrganizer::DeviceList& devices, JsonWriter::Format format,
                          const std::function<void(const QByteArray&)>& write);
    // With a width, every line fits it: the table shows the columns that tell applications apart, and
    // what still does not fit is cut with an ellipsis. Without one, every column, nothing cut.
    static QString text(const QString& basePath, const TWSimulatorOrganizer::DeviceList& devices,
                        std::optional<qsizetype> width);
};
