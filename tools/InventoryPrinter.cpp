#include "InventoryPrinter.h"

#include "FileNameCodec.h"
#include "Formatter.h"
#include "JsonWriter.h"
#include "Localization.h"
#include "StandardPaths.h"
#include "TWSimulatorAppGroup.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TextTable.h"

#include <QFuture>
#include <QHash>
#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <deque>

namespace {

// The fitted table cuts no name, version or identifier below these widths.
constexpr qsizetype kMinimumNameWidth = 8;
constexpr qsizetype kMinimumVersionWidth = 7;
constexpr qsizetype kMinimumIdentifierWidth = 12;

// JSON text is Unicode: an undecodable byte of a file name is written as U+FFFD.
QString shown(const QString& text)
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

// A member whose value is a text as shown.
void writeText(JsonWriter& json, QStringView key, const QString& text)
{
    json.key(key);
    json.value(shown(text));
}

// The same, null when there is no text.
void writeOptionalText(JsonWriter& json, QStringView key, const std::optional<QString>& text)
{
    json.key(key);
    if (text)
        json.value(shown(*text));
    else
        json.nullValue();
}

// RFC 3339 in UTC, "2016-02-24T04:02:50Z": what JSON readers and people parse alike.
std::optional<QString> dateText(const std::optional<QDateTime>& date)
{
    return date ? std::optional<QString>(date->toUTC().toString(Qt::ISODate)) : std::nullopt;
}

// Every object's keys are written in sorted order, as readers of earlier versions saw them.
void writeContainer(JsonWriter& json, const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    if (!container) {
        json.nullValue();
        return;
    }
    json.beginObject();
    writeText(json, u"appIdentifier", container->appIdentifier());
    writeOptionalText(json, u"appVersion", container->appVersion());
    writeText(json, u"containerUID", container->containerUID());
    writeText(json, u"directory", container->containerDirectory());
    json.key(u"fileCount");
    json.value(qint64(container->fileCount()));
    writeOptionalText(json, u"lastModified", dateText(container->lastModifiedDate()));
    writeText(json, u"size", container->formatTotalFileSize());
    json.key(u"totalFileSize");
    json.value(qint64(container->totalFileSize()));
    json.endObject();
}

void writeSource(JsonWriter& json, const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    if (!container || !container->source()) {
        json.nullValue();
        return;
    }
    switch (*container->source()) {
    case TWSimulatorDataContainer::Source::Marker:
        json.value(u"marker");
        return;
    case TWSimulatorDataContainer::Source::Map:
        json.value(u"map");
        return;
    case TWSimulatorDataContainer::Source::Metadata:
        json.value(u"metadata");
        return;
    }
    json.nullValue();
}

// Where the pieces stand in the indented document: a device is an element of
// the top object's "devices" array, a package an element of an application's
// "downloads" array inside a device's "applications" array.
constexpr int kDeviceDepth = 2;
constexpr int kPackageDepth = kDeviceDepth + 4;
// About what an application's own text takes, its packages aside.
constexpr qsizetype kApplicationTextSize = 4096;

// Devices being written while one is printed: four keep the printing busy on
// a large home; every further one only holds its text in memory longer.
constexpr int kDevicesAhead = 4;

// The packages of a refresh are one snapshot shared by every device, and a
// device lists each package of each of its applications: on a large home the
// same records make most of the document. Each is written once per document
// and put as written into every device that lists it.
using PackageTextMemo = QHash<const TWSimulatorDataContainer*, QByteArray>;

PackageTextMemo packageTextOf(const TWSimulatorOrganizer::DeviceList& devices, JsonWriter::Format format)
{
    PackageTextMemo memo;
    for (const auto& device : devices) {
        for (const auto& application : device->applications().value_or(TWSimulatorDevice::ApplicationList())) {
            for (const auto& package : application->namedDownloadContainers()) {
                if (memo.contains(package.get()))
                    continue;
                QByteArray text;
                JsonWriter json(text, format, kPackageDepth);
                writeContainer(json, package);
                memo.insert(package.get(), text);
            }
        }
    }
    return memo;
}

void writeApplication(JsonWriter& json, const TWSimulatorApplication& application, const PackageTextMemo& memo)
{
    json.beginObject();
    json.key(u"appGroups");
    json.beginArray();
    for (const auto& group : application.appGroups()) {
        json.beginObject();
        writeText(json, u"directory", group->directory());
        writeText(json, u"identifier", group->identifier());
        json.endObject();
    }
    json.endArray();
    writeText(json, u"build", application.build());
    writeText(json, u"bundlePath", application.bundlePath());
    writeText(json, u"bundleUID", application.bundleUID());
    json.key(u"dataContainer");
    writeContainer(json, application.lastDataContainer());
    json.key(u"dataContainerSource");
    writeSource(json, application.lastDataContainer());
    json.key(u"downloads");
    json.beginArray();
    for (const auto& package : application.namedDownloadContainers())
        json.writtenValue(memo.value(package.get()));
    json.endArray();
    writeText(json, u"identifier", application.appIdentifier());
    writeOptionalText(json, u"name", application.applicationName());
    writeText(json, u"version", application.version());
    json.endObject();
}

QByteArray deviceText(const TWSimulatorDevice& device, const PackageTextMemo& memo, JsonWriter::Format format)
{
    // Room for the packages' texts and a generous share for the rest, so the text is not copied as it grows.
    qsizetype packages = 0;
    for (const auto& application : device.applications().value_or(TWSimulatorDevice::ApplicationList())) {
        for (const auto& package : application->namedDownloadContainers())
            packages += memo.value(package.get()).size() + kPackageDepth * 4 + 2;
    }
    QByteArray text;
    text.reserve(packages + kApplicationTextSize * device.countOfApplications());
    JsonWriter json(text, format, kDeviceDepth);
    json.beginObject();
    json.key(u"applicationCount");
    json.value(qint64(device.countOfApplications()));
    json.key(u"applications");
    json.beginArray();
    for (const auto& application : device.applications().value_or(TWSimulatorDevice::ApplicationList()))
        writeApplication(json, *application, memo);
    json.endArray();
    writeText(json, u"deviceSet", device.deviceSetName());
    writeText(json, u"deviceType", device.deviceType());
    writeText(json, u"deviceUID", device.deviceUID());
    writeText(json, u"identifier", device.identifier());
    writeOptionalText(json, u"name", device.deviceName());
    writeText(json, u"path", device.path());
    writeText(json, u"runtime", device.deviceRunTime());
    writeOptionalText(json, u"state", device.stateName());
    json.endObject();
    return text;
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
                                 const TWSimulatorOrganizer::DeviceList& devices, JsonWriter::Format format,
                                 const std::function<void(const QByteArray&)>& write)
{
    QByteArray text;
    JsonWriter json(text, format);
    json.beginObject();
    writeText(json, u"basePath", basePath);
    json.key(u"deviceSets");
    json.beginArray();
    for (const TWDeviceSet& deviceSet : deviceSets) {
        json.beginObject();
        writeText(json, u"name", deviceSet.name());
        writeText(json, u"path", deviceSet.path());
        json.endObject();
    }
    json.endArray();
    json.key(u"devices");
    json.beginArray();

    // The devices are written side by side on the thread pool, a few ahead of
    // the one being printed, and printed in list order as each is done: the
    // whole document never sits in memory, and no thread waits for a batch.
    const PackageTextMemo memo = packageTextOf(devices, format);
    const auto convert = [&memo, format](const std::shared_ptr<TWSimulatorDevice>& device) {
        return deviceText(*device, memo, format);
    };
    const std::size_t ahead = std::size_t(std::clamp(QThreadPool::globalInstance()->maxThreadCount(), 1, kDevicesAhead));
    std::deque<QFuture<QByteArray>> converting;
    std::size_t next = 0;
    const auto startNext = [&] {
        if (next < devices.size())
            converting.push_back(QtConcurrent::run(convert, devices[next++]));
    };
    while (converting.size() < ahead && next < devices.size())
        startNext();
    while (!converting.empty()) {
        const QByteArray device = converting.front().result();
        converting.pop_front();
        startNext();
        json.writtenValue(device);
        write(text);
        text.clear();
    }
    json.endArray();
    json.endObject();
    write(text);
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
