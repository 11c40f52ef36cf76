#include "InventoryPrinter.h"

#include "FileNameCodec.h"
#include "Formatter.h"
#include "Localization.h"
#include "StandardPaths.h"
#include "TWSimulatorAppGroup.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TextTable.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

// The fitted table cuts no name, version or identifier below these widths.
constexpr qsizetype kMinimumNameWidth = 8;
constexpr qsizetype kMinimumVersionWidth = 7;
constexpr qsizetype kMinimumIdentifierWidth = 12;

// JSON text is Unicode: an undecodable byte of a file name is written as U+FFFD.
// Every text goes in so as it is made, so no document is copied to be shown.
QJsonValue shown(const QString& text)
{
    return FileNameCodec::displayText(text);
}

// Whether a character is shown escaped: a control character, a format
// character (bidirectional controls among them, which could reorder a row
// on the screen) or a line or paragraph separator.
bool isEscaped(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// A text of the table on one line and readable: an undecodable byte as
// U+FFFD, a line feed, tab or carriage return as \n, \t, \r, any other
// escaped character as \xNN (below U+0080) or \u{NN}.
QString printable(const QString& text)
{
    const QString shown = FileNameCodec::displayText(text);
    QString escaped;
    escaped.reserve(shown.size());
    for (const char32_t code : shown.toUcs4()) {
        if (code == u'\n')
            escaped += QStringLiteral("\\n");
        else if (code == u'\t')
            escaped += QStringLiteral("\\t");
        else if (code == u'\r')
            escaped += QStringLiteral("\\r");
        else if (!isEscaped(code))
            escaped += QStringView(QChar::fromUcs4(code));
        else if (code < 0x80)
            escaped += QStringLiteral("\\x") + QString::number(code, 16).toUpper().rightJustified(2, u'0');
        else
            escaped += QStringLiteral("\\u{") + QString::number(code, 16).toUpper() + u'}';
    }
    return escaped;
}

QStringList printable(QStringList cells)
{
    for (QString& cell : cells)
        cell = printable(cell);
    return cells;
}

QJsonValue optionalText(const std::optional<QString>& text)
{
    return text ? shown(*text) : QJsonValue(QJsonValue::Null);
}

// RFC 3339 in UTC, "2016-02-24T04:02:50Z": what JSON readers and people parse alike.
std::optional<QString> dateText(const std::optional<QDateTime>& date)
{
    return date ? std::optional<QString>(date->toUTC().toString(Qt::ISODate)) : std::nullopt;
}

QJsonValue containerJson(const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    if (!container)
        return QJsonValue::Null;
    return QJsonObject{
        {QStringLiteral("appIdentifier"), shown(container->appIdentifier())},
        {QStringLiteral("containerUID"), shown(container->containerUID())},
        {QStringLiteral("directory"), shown(container->containerDirectory())},
        {QStringLiteral("appVersion"), optionalText(container->appVersion())},
        {QStringLiteral("fileCount"), qint64(container->fileCount())},
        {QStringLiteral("totalFileSize"), qint64(container->totalFileSize())},
        {QStringLiteral("size"), shown(container->formatTotalFileSize())},
        {QStringLiteral("lastModified"), optionalText(dateText(container->lastModifiedDate()))},
    };
}

QJsonValue sourceJson(const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    if (!container || !container->source())
        return QJsonValue::Null;
    switch (*container->source()) {
    case TWSimulatorDataContainer::Source::Marker:
        return QStringLiteral("marker");
    case TWSimulatorDataContainer::Source::Map:
        return QStringLiteral("map");
    case TWSimulatorDataContainer::Source::Metadata:
        return QStringLiteral("metadata");
    }
    return QJsonValue::Null;
}

// The packages of a refresh are one snapshot shared by every device, and a
// device lists each package of each of its applications: on a large home the
// same records make most of the document. Each is written once per document,
// as its text at the depth where it stands (a package of an application of a
// device, four levels down), and that text is put into every device's
// document that lists it (withDownloads).
using PackageTextMemo = QHash<const TWSimulatorDataContainer*, QByteArray>;

constexpr qsizetype kPackageIndent = 16;

// The value as one element of an array four levels down, without the array's brackets.
QByteArray packageText(const std::shared_ptr<TWSimulatorDataContainer>& package, QJsonDocument::JsonFormat format)
{
    const QByteArray array = QJsonDocument(QJsonArray{containerJson(package)}).toJson(format);
    if (format == QJsonDocument::Compact)
        return array.mid(1, array.size() - 2);
    // "[\n" + the element's lines, each four spaces in + "\n]\n".
    const QByteArray element = array.mid(2, array.size() - 5);
    const QByteArray indent(kPackageIndent - 4, ' ');
    QByteArray text;
    text.reserve(element.size() + (element.count('\n') + 1) * indent.size());
    qsizetype start = 0;
    while (start <= element.size()) {
        qsizetype end = element.indexOf('\n', start);
        if (end < 0)
            end = element.size();
        if (start > 0)
            text += '\n';
        text += indent;
        text.append(element.constData() + start, end - start);
        start = end + 1;
    }
    return text;
}

PackageTextMemo packageTextOf(const TWSimulatorOrganizer::DeviceList& devices, QJsonDocument::JsonFormat format)
{
    PackageTextMemo memo;
    for (const auto& device : devices) {
        for (const auto& application : device->applications().value_or(TWSimulatorDevice::ApplicationList())) {
            for (const auto& package : application->namedDownloadContainers()) {
                if (!memo.contains(package.get()))
                    memo.insert(package.get(), packageText(package, format));
            }
        }
    }
    return memo;
}

// The device's document with each application's packages put into its empty "downloads" array. Only an
// application has that key, and a key is the one place where the name stands between unescaped quotes
// followed by a colon, so the arrays are found in the applications' order.
QByteArray withDownloads(const QByteArray& document, const TWSimulatorDevice& device, const PackageTextMemo& memo,
                         QJsonDocument::JsonFormat format)
{
    const bool indented = format == QJsonDocument::Indented;
    const QByteArray key = indented ? QByteArrayLiteral("\"downloads\": [") : QByteArrayLiteral("\"downloads\":[");
    const QByteArray separator = indented ? QByteArrayLiteral(",\n") : QByteArrayLiteral(",");
    const TWSimulatorDevice::ApplicationList applications = device.applications().value_or(TWSimulatorDevice::ApplicationList());
    qsizetype size = document.size();
    for (const auto& application : applications) {
        for (const auto& package : application->namedDownloadContainers())
            size += memo.value(package.get()).size() + separator.size();
    }
    QByteArray text;
    text.reserve(size);
    qsizetype from = 0;
    for (const auto& application : applications) {
        const qsizetype found = document.indexOf(key, from);
        if (found < 0)
            break;
        const qsizetype end = found + key.size();
        text.append(document.constData() + from, end - from);
        const TWSimulatorApplication::DataContainerList& packages = application->namedDownloadContainers();
        for (std::size_t index = 0; index < packages.size(); ++index) {
            text += index == 0 ? (indented ? QByteArrayLiteral("\n") : QByteArray()) : separator;
            text += memo.value(packages[index].get());
        }
        from = end;
    }
    text.append(document.constData() + from, document.size() - from);
    return text;
}

// The "downloads" array is left empty for withDownloads.
QJsonObject applicationJson(const TWSimulatorApplication& application)
{
    QJsonArray groups;
    for (const auto& group : application.appGroups())
        groups.append(QJsonObject{{QStringLiteral("identifier"), shown(group->identifier())},
                                  {QStringLiteral("directory"), shown(group->directory())}});
    return QJsonObject{
        {QStringLiteral("bundleUID"), shown(application.bundleUID())},
        {QStringLiteral("name"), optionalText(application.applicationName())},
        {QStringLiteral("identifier"), shown(application.appIdentifier())},
        {QStringLiteral("version"), shown(application.version())},
        {QStringLiteral("build"), shown(application.build())},
        {QStringLiteral("bundlePath"), shown(application.bundlePath())},
        {QStringLiteral("dataContainer"), containerJson(application.lastDataContainer())},
        {QStringLiteral("dataContainerSource"), sourceJson(application.lastDataContainer())},
        {QStringLiteral("appGroups"), groups},
        {QStringLiteral("downloads"), QJsonArray()},
    };
}

QJsonObject deviceJson(const TWSimulatorDevice& device)
{
    QJsonArray applications;
    for (const auto& application : device.applications().value_or(TWSimulatorDevice::ApplicationList()))
        applications.append(applicationJson(*application));
    return QJsonObject{
        {QStringLiteral("identifier"), shown(device.identifier())},
        {QStringLiteral("deviceUID"), shown(device.deviceUID())},
        {QStringLiteral("name"), optionalText(device.deviceName())},
        {QStringLiteral("deviceType"), shown(device.deviceType())},
        {QStringLiteral("runtime"), shown(device.deviceRunTime())},
        {QStringLiteral("path"), shown(device.path())},
        {QStringLiteral("deviceSet"), shown(device.deviceSetName())},
        {QStringLiteral("state"), optionalText(device.stateName())},
        {QStringLiteral("applicationCount"), qint64(device.countOfApplications())},
        {QStringLiteral("applications"), applications},
    };
}

// Appends an indented document one level deeper inside the devices array, each line on its own.
void appendIndented(QByteArray& text, const QByteArray& document)
{
    const QByteArray indent("        ");
    text.reserve(text.size() + document.size() + document.count('\n') * indent.size() + 1);
    qsizetype start = 0;
    while (start < document.size()) {
        qsizetype end = document.indexOf('\n', start);
        if (end < 0)
            end = document.size();
        text += '\n';
        text += indent;
        text.append(document.constData() + start, end - start);
        start = end + 1;
    }
}

QString none()
{
    return Localization::localizedString(QStringLiteral("None"));
}

QString dateCell(const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    return dateText(container->lastModifiedDate()).value_or(none());
}

// The day of the date in UTC, the start of the wide table's date.
QString dayCell(const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    const std::optional<QDateTime>& date = container->lastModifiedDate();
    return date ? date->toUTC().toString(QStringLiteral("yyyy-MM-dd")) : none();
}

// The first lines of a device, each fitted to the width when there is one: the path keeps its start and its end.
QString deviceHeading(const TWSimulatorDevice& device, std::optional<qsizetype> width)
{
    const auto line = [width](const QString& text, TextTable::Cut cut) {
        return (width ? TextTable::fitted(text, *width, cut) : text) + u'\n';
    };
    return line(Formatter::format("%@ (%@, %@)", printable(device.deviceName().value_or(none())),
                                  printable(device.deviceRunTime()), printable(device.deviceType())),
                TextTable::Cut::End)
           + line(Formatter::format("  UID %@  set %@  state %@", printable(device.deviceUID()), device.deviceSetName(),
                                    device.stateName().value_or(none())),
                  TextTable::Cut::End)
           + line(QStringLiteral("  ") + printable(device.path()), TextTable::Cut::Middle);
}

// Every column, nothing cut.
QString wideTable(const TWSimulatorDevice& device)
{
    TextTable table({{QStringLiteral("NAME")}, {QStringLiteral("VERSION")}, {QStringLiteral("BUILD")},
                     {QStringLiteral("IDENTIFIER")}, {QStringLiteral("DATA CONTAINER")}, {QStringLiteral("FILES")},
                     {QStringLiteral("SIZE")}, {QStringLiteral("MODIFIED")}});
    const auto containerCells = [](const std::shared_ptr<TWSimulatorDataContainer>& container) {
        if (!container)
            return QStringList{none()};
        return QStringList{container->containerUID(), QString::number(container->fileCount()),
                           container->formatTotalFileSize(), dateCell(container)};
    };
    for (const auto& application : *device.applications()) {
        table.addRow(printable(QStringList{application->applicationName().value_or(none()), application->version(),
                                           application->build(), application->appIdentifier()}
                               + containerCells(application->lastDataContainer())));
        for (const auto& package : application->namedDownloadContainers())
            table.addRow(printable(QStringList{QStringLiteral("  download"), package->appVersion().value_or(none()),
                                               QString(), package->appIdentifier()}
                                   + containerCells(package)));
        for (const auto& group : application->appGroups())
            table.addRow(printable({QStringLiteral("  app group"), QString(), QString(), group->identifier(),
                                    StandardPaths::lastPathComponent(group->directory())}));
    }
    return table.render(QStringLiteral("  "), std::nullopt);
}

// The columns that tell applications apart, fitted to the width: a package is named by its file name, a
// group by its identifier.
QString fittedTable(const TWSimulatorDevice& device, qsizetype width)
{
    TextTable table({{QStringLiteral("NAME"), TextTable::Cut::End, kMinimumNameWidth},
                     {QStringLiteral("VERSION"), TextTable::Cut::End, kMinimumVersionWidth},
                     {QStringLiteral("IDENTIFIER"), TextTable::Cut::Middle, kMinimumIdentifierWidth},
                     {QStringLiteral("SIZE")},
                     {QStringLiteral("MODIFIED")}});
    for (const auto& application : *device.applications()) {
        const std::shared_ptr<TWSimulatorDataContainer> data = application->lastDataContainer();
        table.addRow(printable({application->applicationName().value_or(none()), application->version(),
                                application->appIdentifier(), data ? data->formatTotalFileSize() : QString(),
                                data ? dayCell(data) : none()}));
        for (const auto& package : application->namedDownloadContainers())
            table.addRow(printable({QStringLiteral("  download"), package->appVersion().value_or(none()),
                                    package->containerUID(), package->formatTotalFileSize(), dayCell(package)}));
        for (const auto& group : application->appGroups())
            table.addRow(printable({QStringLiteral("  app group"), QString(), group->identifier()}));
    }
    return table.render(QStringLiteral("  "), width);
}

QString deviceText(const TWSimulatorDevice& device, std::optional<qsizetype> width)
{
    const QString heading = deviceHeading(device, width);
    if (device.countOfApplications() == 0)
        return heading + QStringLiteral("  No applications\n");
    return heading + (width ? fittedTable(device, *width) : wideTable(device));
}

}

void InventoryPrinter::writeJson(const QString& basePath, const QList<TWDeviceSet>& deviceSets,
                                 const TWSimulatorOrganizer::DeviceList& devices, QJsonDocument::JsonFormat format,
                                 const std::function<void(const QByteArray&)>& write)
{
    QJsonArray setArray;
    for (const TWDeviceSet& deviceSet : deviceSets)
        setArray.append(QJsonObject{{QStringLiteral("name"), shown(deviceSet.name())}, {QStringLiteral("path"), shown(deviceSet.path())}});
    const QJsonObject head{{QStringLiteral("basePath"), shown(basePath)}, {QStringLiteral("deviceSets"), setArray}};
    const bool indented = format == QJsonDocument::Indented;

    // The devices are written one at a time, so that the whole document never
    // sits in memory; "devices" sorts last among the keys, as a QJsonObject would put it.
    QByteArray text = QJsonDocument(head).toJson(format);
    text.truncate(text.lastIndexOf('}'));
    while (text.endsWith('\n') || text.endsWith(' '))
        text.chop(1);
    text += indented ? ",\n    \"devices\": [" : ",\"devices\":[";
    // Devices are converted side by side, a few at a time, and written in list order.
    const PackageTextMemo memo = packageTextOf(devices, format);
    const std::size_t batchSize = std::size_t(std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
    const auto convert = [&memo, format](const std::shared_ptr<TWSimulatorDevice>& device) {
        return withDownloads(QJsonDocument(deviceJson(*device)).toJson(format), *device, memo, format);
    };
    for (std::size_t first = 0; first < devices.size(); first += batchSize) {
        const TWSimulatorOrganizer::DeviceList batch(devices.begin() + qsizetype(first),
                                                     devices.begin() + qsizetype(std::min(first + batchSize, devices.size())));
        const QList<QByteArray> converted = QtConcurrent::blockingMapped<QList<QByteArray>>(batch, convert);
        for (qsizetype index = 0; index < converted.size(); ++index) {
            if (first > 0 || index > 0)
                text += ',';
            if (indented)
                appendIndented(text, converted[index]);
            else
                text += converted[index];
            write(text);
            text.clear();
        }
    }
    write(text + (indented ? (devices.empty() ? "]\n}\n" : "\n    ]\n}\n") : "]}"));
}

QString InventoryPrinter::text(const QString& basePath, const TWSimulatorOrganizer::DeviceList& devices,
                               std::optional<qsizetype> width)
{
    const QString heading = Formatter::format("%@ simulator devices in %@", devices.size(), printable(basePath));
    QString text = (width ? TextTable::fitted(heading, *width, TextTable::Cut::Middle) : heading) + u'\n';
    for (const auto& device : devices)
        text += u'\n' + deviceText(*device, width);
    return text;
}
