/*
 * Turns a list of simulator devices, with their applications, data containers, downloads and app
 * groups, into a JSON document or an aligned text table. For JSON, writeJson opens the document,
 * converts devices in parallel batches through deviceJson, applicationJson and containerJson, and
 * hands the bytes to the caller in list order. The converters share a memo of download packages
 * that has to be filled before the parallel work starts, because the workers only read it. Device
 * strings stay raw while the objects are built and go through displayedJson in one pass at the
 * end. For text, deviceText fills one TextTable per device, which escapes cells as they enter and
 * aligns them in render.
 */
#include "InventoryPrinter.h"

#include "FileNameCodec.h"
#include "FormatArgument.h"
#include "Formatter.h"
#include "Localization.h"
#include "StandardPaths.h"
#include "TWSimulatorAppGroup.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

// JSON text is Unicode: an undecodable byte of a file name is written as U+FFFD.
QJsonValue displayedJson(const QJsonValue& value)
{
    if (value.isString())
        return FileNameCodec::displayText(value.toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& element : value.toArray())
            array.append(displayedJson(element));
        return array;
    }
    // Only the values are rewritten; member keys are copied as they are. Numbers, booleans and
    // null fall through to the last return unchanged.
    if (value.isObject()) {
        const QJsonObject source = value.toObject();
        QJsonObject object;
        for (auto member = source.constBegin(); member != source.constEnd(); ++member)
            object.insert(member.key(), displayedJson(member.value()));
        return object;
    }
    return value;
}

// A text of the table on one line and readable: an undecodable byte as
// U+FFFD, a line feed, tab or carriage return as \n, \t, \r, any other
// control character as \xNN (below U+0080) or \u{NN}.
QString printable(const QString& text)
{
    const QString shown = FileNameCodec::displayText(text);
    QString escaped;
    escaped.reserve(shown.size());
    for (const QChar character : shown) {
        const char16_t code = character.unicode();
        if (code == u'\n')
            escaped += QStringLiteral("\\n");
        else if (code == u'\t')
            escaped += QStringLiteral("\\t");
        else if (code == u'\r')
            escaped += QStringLiteral("\\r");
        else if (character.category() != QChar::Other_Control)
            escaped += character;
        else if (code < 0x80)
            escaped += QStringLiteral("\\x") + QString::number(code, 16).toUpper().rightJustified(2, u'0');
        else
            escaped += QStringLiteral("\\u{") + QString::number(code, 16).toUpper() + u'}';
    }
    return escaped;
}

QJsonValue optionalText(const std::optional<QString>& text)
{
    // A missing text becomes JSON null, so a reader can tell it from an empty string. Both
    // branches name QJsonValue because the conditional operator needs one common type.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> dateText(const std::optional<QDateTime>& date)
{
    return date ? std::optional<QString>(FormatArgument::dateDescription(*date)) : std::nullopt;
}

// A null container gives JSON null instead of an object with empty fields. Used for data
// containers and for download packages alike.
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

QJsonValue sourceJson(const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    // An absent container and a container without a recorded source both give null here; the
    // "dataContainer" member tells the two apart.
    if (!container || !container->source())
        return QJsonValue::Null;
    // There is no default case, so a compiler can warn when an enumerator is added without a name
    // here. Until then such a value would reach the null after the switch.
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

// The packages of a refresh are one snapshot shared by every device, so each
// record is converted once per document and its value shared from then on.
using PackageJsonMemo = QHash<const TWSimulatorDataContainer*, QJsonValue>;

QJsonValue packageJson(const std::shared_ptr<TWSimulatorDataContainer>& package, const PackageJsonMemo& memo)
{
    // The lookup is by object address, not by content. constFind leaves the shared hash untouched,
    // which matters because several workers call this at once. A package missing from the memo is
    // converted on the spot, so the memo affects cost, not the result.
    const auto found = memo.constFind(package.get());
    return found != memo.constEnd() ? *found : containerJson(package);
}

// Walks every device and application once, on the calling thread. The keys are raw pointers that
// own nothing, so the memo is only meaningful while the device list keeps its packages alive.
PackageJsonMemo packageJsonOf(const TWSimulatorOrganizer::DeviceList& devices)
{
    PackageJsonMemo memo;
    for (const auto& device : devices) {
        for (const auto& application : device->applications().value_or(TWSimulatorDevice::ApplicationList())) {
            for (const auto& package : application->downloadContainers().value_or(TWSimulatorApplication::DataContainerList())) {
                // The check comes first so that a package listed under many applications goes
                // through containerJson a single time.
                if (!memo.contains(package.get()))
                    memo.insert(package.get(), containerJson(package));
            }
        }
    }
    return memo;
}

QJsonObject applicationJson(const TWSimulatorApplication& application, const PackageJsonMemo& memo)
{
    // An application without a download list and one with an empty list both yield an empty array,
    // so the member is present either way. The data container below is converted directly, since
    // the memo holds downloads only.
    QJsonArray downloads;
    for (const auto& package : application.downloadContainers().value_or(TWSimulatorApplication::DataContainerList()))
        downloads.append(packageJson(package, memo));
    QJsonArray groups;
    for (const auto& group : application.appGroups())
        groups.append(QJsonObject{{QStringLiteral("identifier"), group->identifier()},
                                  {QStringLiteral("directory"), group->directory()}});
    return QJsonObject{
        {QStringLiteral("bundleUID"), application.bundleUID()},
        {QStringLiteral("name"), optionalText(application.applicationName())},
        {QStringLiteral("identifier"), application.appIdentifier()},
        {QStringLiteral("version"), application.version()},
        {QStringLiteral("build"), application.build()},
        {QStringLiteral("bundlePath"), application.bundlePath()},
        {QStringLiteral("dataContainer"), containerJson(application.lastDataContainer())},
        {QStringLiteral("dataContainerSource"), sourceJson(application.lastDataContainer())},
        {QStringLiteral("appGroups"), groups},
        {QStringLiteral("downloads"), downloads},
    };
}

QJsonObject deviceJson(const TWSimulatorDevice& device, const PackageJsonMemo& memo)
{
    // A device whose application list is absent gets an empty "applications" array, not null.
    QJsonArray applications;
    for (const auto& application : device.applications().value_or(TWSimulatorDevice::ApplicationList()))
        applications.append(applicationJson(*application, memo));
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
    void addRow(QStringList cells)
    {
        // Escaping has to happen before the widths are measured: a tab counts as the two
        // characters \t that are printed, and a line feed cannot split a row.
        for (QString& cell : cells)
            cell = printable(cell);
        m_rows.append(std::move(cells));
    }

    QString render(const QString& indent) const
    {
        // Two passes are needed, since a late row may widen a column of the first one. Widths are
        // counted in UTF-16 units.
        QList<qsizetype> widths;
        for (const QStringList& row : m_rows) {
            for (qsizetype column = 0; column < row.size(); ++column) {
                // Rows may differ in length. Columns are visited from left to right, so a longer
                // row extends the list by one entry at a time.
                if (column == widths.size())
                    widths.append(0);
                widths[column] = std::max(widths[column], row[column].size());
            }
        }
        QString text;
        for (const QStringList& row : m_rows) {
            QString line = indent;
            // Each cell but the last is padded to the column width plus two spaces. With "NAME"
            // above "Calculator" the width is 10, so "NAME" is filled up to 12 characters.
            for (qsizetype column = 0; column < row.size(); ++column)
                line += column + 1 < row.size() ? row[column].leftJustified(widths[column] + 2) : row[column];
            // Rows that end in empty cells would otherwise carry padding at the end of the line. A
            // row of nothing but blanks loses its indent too.
            while (line.endsWith(u' '))
                line.chop(1);
            text += line + u'\n';
        }
        return text;
    }

private:
    // Holds the escaped cells until render, because no row can be laid out before all of them are
    // known.
    QList<QStringList> m_rows;
};

// Appends an indented document one level deeper inside the devices array, each line on its own.
void appendIndented(QByteArray& text, const QByteArray& document)
{
    const QByteArray indent("        ");
    text.reserve(text.size() + document.size() + document.count('\n') * indent.size() + 1);
    // Every line is written as a line feed, the indent and then its content, so the text ends
    // without a line feed and the comma before the next device lands right behind the closing
    // brace. A final line feed in the document adds no blank line: start then equals the size and
    // the loop ends.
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

QStringList containerCells(const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    // Both branches return four cells, which keeps the container columns in step with the header
    // whether or not a container exists.
    if (!container)
        return {none(), QString(), QString(), QString()};
    return {container->containerUID(), QString::number(container->fileCount()), container->formatTotalFileSize(),
            dateText(container->lastModifiedDate()).value_or(none())};
}

QString deviceText(const TWSimulatorDevice& device)
{
    // The values placed straight into this heading do not pass through TextTable, which is why
    // printable is called here but not for the table cells below.
    QString text = Formatter::format("%@ (%@, %@)  UID %@\n  set %@  state %@\n  %@\n",
                                     printable(device.deviceName().value_or(none())), printable(device.deviceRunTime()),
                                     printable(device.deviceType()), printable(device.deviceUID()),
                                     device.deviceSetName(), device.stateName().value_or(none()), printable(device.path()));
    if (device.countOfApplications() == 0)
        return text + QStringLiteral("  No applications\n");

    TextTable table;
    table.addRow({QStringLiteral("NAME"), QStringLiteral("VERSION"), QStringLiteral("BUILD"), QStringLiteral("IDENTIFIER"),
                  QStringLiteral("DATA CONTAINER"), QStringLiteral("FILES"), QStringLiteral("SIZE"), QStringLiteral("MODIFIED")});
    for (const auto& application : *device.applications()) {
        table.addRow(QStringList{application->applicationName().value_or(none()), application->version(),
                                 application->build(), application->appIdentifier()}
                     + containerCells(application->lastDataContainer()));
        // Downloads follow the application they belong to, and the leading spaces of the first
        // cell set them off. The build cell stays empty so that the identifier falls under its own
        // heading.
        for (const auto& package : application->downloadContainers().value_or(TWSimulatorApplication::DataContainerList()))
            table.addRow(QStringList{QStringLiteral("  download"), package->appVersion().value_or(none()), QString(),
                                     package->appIdentifier()}
                         + containerCells(package));
        // This row has five cells instead of eight: the last part of the group's directory stands
        // under DATA CONTAINER, and the remaining columns are left out.
        for (const auto& group : application->appGroups())
            table.addRow({QStringLiteral("  app group"), QString(), QString(), group->identifier(),
                          StandardPaths::lastPathComponent(group->directory())});
    }
    return text + table.render(QStringLiteral("  "));
}

}

// Calls write once per device and once more for the end of the document, on the calling thread.
// The first piece also carries the head, so an empty device list results in a single call.
void InventoryPrinter::writeJson(const QString& basePath, const QList<TWDeviceSet>& deviceSets,
                                 const TWSimulatorOrganizer::DeviceList& devices, QJsonDocument::JsonFormat format,
                                 const std::function<void(const QByteArray&)>& write)
{
    QJsonArray setArray;
    for (const TWDeviceSet& deviceSet : deviceSets)
        setArray.append(QJsonObject{{QStringLiteral("name"), deviceSet.name()}, {QStringLiteral("path"), deviceSet.path()}});
    const QJsonValue head = displayedJson(
        QJsonObject{{QStringLiteral("basePath"), basePath}, {QStringLiteral("deviceSets"), setArray}});
    const bool indented = format == QJsonDocument::Indented;

    // The devices are written one at a time, so that the whole document never
    // sits in memory; "devices" sorts last among the keys, as a QJsonObject would put it.
    QByteArray text = QJsonDocument(head.toObject()).toJson(format);
    // Reopens the finished head object: the last brace is the outermost one, and cutting there
    // lets another member follow. The line feed before it goes as well, so that the comma directly
    // follows the "deviceSets" array.
    text.truncate(text.lastIndexOf('}'));
    while (text.endsWith('\n') || text.endsWith(' '))
        text.chop(1);
    text += indented ? ",\n    \"devices\": [" : ",\"devices\":[";
    // Devices are converted side by side, a few at a time, and written in list order.
    const PackageJsonMemo memo = packageJsonOf(devices);
    // Bounds how many converted devices wait in memory. With 8 threads a batch holds 16 devices,
    // so 20 devices run as 16 and then 4.
    const std::size_t batchSize = std::size_t(std::max(1, QThread::idealThreadCount())) * 2;
    // Runs on worker threads. It captures the memo by reference, which holds because
    // blockingMapped returns only after the whole batch is done.
    const auto convert = [&memo, format](const std::shared_ptr<TWSimulatorDevice>& device) {
        return QJsonDocument(displayedJson(deviceJson(*device, memo)).toObject()).toJson(format);
    };
    for (std::size_t first = 0; first < devices.size(); first += batchSize) {
        const TWSimulatorOrganizer::DeviceList batch(devices.begin() + qsizetype(first),
                                                     devices.begin() + qsizetype(std::min(first + batchSize, devices.size())));
        // The results come back in the order of the batch, whichever device finishes first, so the
        // loop below can write them as they stand.
        const QList<QByteArray> converted = QtConcurrent::blockingMapped<QList<QByteArray>>(batch, convert);
        for (qsizetype index = 0; index < converted.size(); ++index) {
            // The comma goes before each device except the very first of the list, so none is left
            // dangling at the end. Testing index alone would drop it at the start of every later
            // batch.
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
    // After the last device text is empty and only the closing brackets are sent. Without devices
    // it still holds the head, and the indented form closes the array on the same line as "[]".
    write(text + (indented ? (devices.empty() ? "]\n}\n" : "\n    ]\n}\n") : "]}"));
}

QString InventoryPrinter::text(const QString& basePath, const TWSimulatorOrganizer::DeviceList& devices)
{
    QString text = Formatter::format("%@ simulator devices in %@\n", devices.size(), printable(basePath));
    // Each device block ends with its own line feed, so the one added in front shows up as a blank
    // line between blocks. An empty list leaves just the count line.
    for (const auto& device : devices)
        text += u'\n' + deviceText(*device);
    return text;
}
