#include "InventoryPrinter.h"

#include "FormatArgument.h"
#include "Formatter.h"
#include "Localization.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace {

QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> dateText(const std::optional<QDateTime>& date)
{
    return date ? std::optional<QString>(FormatArgument::dateDescription(*date)) : std::nullopt;
}

QJsonValue containerJson(const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    if (!container)
        return QJsonValue::Null;
    return QJsonObject{
        {QStringLiteral("appIdentifier"), container->appIdentifier()},
        {QStringLiteral("containerUID"), container->containerUID()},
        {QStringLiteral("directory"), container->containerDirectory()},
        {QStringLiteral("appVersion"), optionalText(container->appVersion())},
        {QStringLiteral("fileCount"), qint64(container->fileCount())},
        {QStringLiteral("totalFileSize"), qint64(container->totalFileSize())},
        {QStringLiteral("size"), container->formatTotalFileSize()},
        {QStringLiteral("lastModified"), optionalText(dateText(container->lastModifiedDate()))},
    };
}

QJsonObject applicationJson(const TWSimulatorApplication& application)
{
    QJsonArray downloads;
    for (const auto& package : application.downloadContainers().value_or(TWSimulatorApplication::DataContainerList()))
        downloads.append(containerJson(package));
    return QJsonObject{
        {QStringLiteral("bundleUID"), application.bundleUID()},
        {QStringLiteral("name"), optionalText(application.applicationName())},
        {QStringLiteral("identifier"), application.appIdentifier()},
        {QStringLiteral("version"), application.version()},
        {QStringLiteral("build"), application.build()},
        {QStringLiteral("bundlePath"), application.bundlePath()},
        {QStringLiteral("dataContainer"), containerJson(application.lastDataContainer())},
        {QStringLiteral("downloads"), downloads},
    };
}

QJsonObject deviceJson(const TWSimulatorDevice& device)
{
    QJsonArray applications;
    for (const auto& application : device.applications().value_or(TWSimulatorDevice::ApplicationList()))
        applications.append(applicationJson(*application));
    return QJsonObject{
        {QStringLiteral("identifier"), device.identifier()},
        {QStringLiteral("deviceUID"), device.deviceUID()},
        {QStringLiteral("name"), optionalText(device.deviceName())},
        {QStringLiteral("deviceType"), device.deviceType()},
        {QStringLiteral("runtime"), device.deviceRunTime()},
        {QStringLiteral("path"), device.path()},
        {QStringLiteral("deviceSet"), device.deviceSetName()},
        {QStringLiteral("state"), optionalText(device.stateName())},
        {QStringLiteral("applicationCount"), qint64(device.countOfApplications())},
        {QStringLiteral("applications"), applications},
    };
}

// Rows of cells printed in columns as wide as their widest cell.
class TextTable {
public:
    void addRow(QStringList cells) { m_rows.append(std::move(cells)); }

    QString render(const QString& indent) const
    {
        QList<qsizetype> widths;
        for (const QStringList& row : m_rows) {
            for (qsizetype column = 0; column < row.size(); ++column) {
                if (column == widths.size())
                    widths.append(0);
                widths[column] = std::max(widths[column], row[column].size());
            }
        }
        QString text;
        for (const QStringList& row : m_rows) {
            QString line = indent;
            for (qsizetype column = 0; column < row.size(); ++column)
                line += column + 1 < row.size() ? row[column].leftJustified(widths[column] + 2) : row[column];
            while (line.endsWith(u' '))
                line.chop(1);
            text += line + u'\n';
        }
        return text;
    }

private:
    QList<QStringList> m_rows;
};

QString none()
{
    return Localization::localizedString(QStringLiteral("None"));
}

QStringList containerCells(const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    if (!container)
        return {none(), QString(), QString(), QString()};
    return {container->containerUID(), QString::number(container->fileCount()), container->formatTotalFileSize(),
            dateText(container->lastModifiedDate()).value_or(none())};
}

QString deviceText(const TWSimulatorDevice& device)
{
    QString text = Formatter::format("%@ (%@, %@)  UID %@\n  set %@  state %@\n  %@\n",
                                     device.deviceName().value_or(none()), device.deviceRunTime(), device.deviceType(),
                                     device.deviceUID(), device.deviceSetName(), device.stateName().value_or(none()),
                                     device.path());
    if (device.countOfApplications() == 0)
        return text + QStringLiteral("  No applications\n");

    TextTable table;
    table.addRow({QStringLiteral("NAME"), QStringLiteral("VERSION"), QStringLiteral("BUILD"), QStringLiteral("IDENTIFIER"),
                  QStringLiteral("DATA CONTAINER"), QStringLiteral("FILES"), QStringLiteral("SIZE"), QStringLiteral("MODIFIED")});
    for (const auto& application : *device.applications()) {
        table.addRow(QStringList{application->applicationName().value_or(none()), application->version(),
                                 application->build(), application->appIdentifier()}
                     + containerCells(application->lastDataContainer()));
        for (const auto& package : application->downloadContainers().value_or(TWSimulatorApplication::DataContainerList()))
            table.addRow(QStringList{QStringLiteral("  download"), package->appVersion().value_or(none()), QString(),
                                     package->appIdentifier()}
                         + containerCells(package));
    }
    return text + table.render(QStringLiteral("  "));
}

}

QByteArray InventoryPrinter::json(const QString& basePath, const QList<TWDeviceSet>& deviceSets,
                                  const TWSimulatorOrganizer::DeviceList& devices, QJsonDocument::JsonFormat format)
{
    QJsonArray setArray;
    for (const TWDeviceSet& deviceSet : deviceSets)
        setArray.append(QJsonObject{{QStringLiteral("name"), deviceSet.name()}, {QStringLiteral("path"), deviceSet.path()}});
    QJsonArray deviceArray;
    for (const auto& device : devices)
        deviceArray.append(deviceJson(*device));
    const QJsonObject inventory{{QStringLiteral("basePath"), basePath},
                                {QStringLiteral("deviceSets"), setArray},
                                {QStringLiteral("devices"), deviceArray}};
    return QJsonDocument(inventory).toJson(format);
}

QString InventoryPrinter::text(const QString& basePath, const TWSimulatorOrganizer::DeviceList& devices)
{
    QString text = Formatter::format("%@ simulator devices in %@\n", devices.size(), basePath);
    for (const auto& device : devices)
        text += u'\n' + deviceText(*device);
    return text;
}
