// tarnwick-inventory: runs an inventory refresh the way the application does
// (on the "Worker" thread, announced by kNotifyOrganizerListChanged) and
// prints the result; with --watch it follows the disk as the window does and
// prints again whenever what it prints changed, until SIGINT or SIGTERM.
#include "DXLCLLogFile.h"
#include "Formatter.h"
#include "InventoryPrinter.h"
#include "NotificationCenter.h"
#include "TWAppContext.h"
#include "TWNotifications.h"
#include "TWSimulatorOrganizer.h"
#include "TerminationSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kExitUnreadable = 2;

void write(FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Hands one inventory, as printed, to the sink piece by piece: indented JSON or the text table, or in a stream
// one compact JSON line each. The JSON is never held whole.
void produce(const TWSimulatorOrganizer& organizer, bool asJson, bool streaming,
             const std::function<void(const QByteArray&)>& sink)
{
    const auto devices = organizer.devices();
    const TWSimulatorOrganizer::DeviceList list = devices ? *devices : TWSimulatorOrganizer::DeviceList();
    const QString basePath = organizer.locations().devicesDirectory();
    if (asJson)
        InventoryPrinter::writeJson(basePath, organizer.publishedDeviceSets(), list,
                                    streaming ? QJsonDocument::Compact : QJsonDocument::Indented, sink);
    else
        sink(InventoryPrinter::text(basePath, list).toUtf8());
    if (streaming)
        sink("\n");
}

// The fingerprint of the document produce would print, to tell whether it changed.
QByteArray fingerprint(const TWSimulatorOrganizer& organizer, bool asJson, bool streaming)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    produce(organizer, asJson, streaming, [&hash](const QByteArray& part) { hash.addData(part); });
    return hash.result();
}

void print(const TWSimulatorOrganizer& organizer, bool asJson, bool streaming)
{
    produce(organizer, asJson, streaming,
            [](const QByteArray& part) { std::fwrite(part.constData(), 1, size_t(part.size()), stdout); });
    std::fflush(stdout);
}
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the current user's simulator devices with their applications, data containers and the app-data\n"
        "packages in Downloads, as the Tarnwick window shows them.\n"
        "Exit status: 0 when the devices directory was read, 2 when it cannot be read."));
    parser.addHelpOption();
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print the inventory as JSON."));
    const QCommandLineOption watchOption(
        QStringLiteral("watch"),
        QStringLiteral("Print again after every change on disk (JSON: one document per line) until SIGINT or SIGTERM."));
    parser.addOption(jsonOption);
    parser.addOption(watchOption);
    parser.process(application);

    TWAppContext context(TWLocations::fromEnvironment());
    if (const std::optional<QString>& logFile = context.locations().logFile())
        DXLCLLogFile::setPath(*logFile);
    context.setupWorkerThread();
    if (context.deviceAccess().requiresAccessAuthorization()) {
        write(stderr, Formatter::format("tarnwick-inventory: cannot read the simulator devices directory %@\n",
                                        context.locations().devicesDirectory())
                          .toUtf8());
        return kExitUnreadable;
    }
    context.createOrganizer();
    const std::shared_ptr<TWSimulatorOrganizer>& organizer = context.organizer();

    const bool asJson = parser.isSet(jsonOption);
    const bool watching = parser.isSet(watchOption);
    // Only a watch is ended by a signal; a single listing keeps the default handlers.
    std::unique_ptr<TerminationSignals> termination;
    if (watching) {
        termination = std::make_unique<TerminationSignals>();
        QObject::connect(termination.get(), &TerminationSignals::received, &application, [] { QCoreApplication::exit(0); });
        organizer->setFollowsDisk(true);
    }
    // A watch prints a document only when it differs from the one printed last.
    QByteArray printed;
    NotificationCenter::defaultCenter()->addObserver(&application, kNotifyOrganizerListChanged, [&](const QVariant&) {
        if (!watching) {
            print(*organizer, asJson, watching);
            QCoreApplication::exit(0);
            return;
        }
        QByteArray current = fingerprint(*organizer, asJson, watching);
        if (current != printed)
            print(*organizer, asJson, watching);
        printed = std::move(current);
    });
    organizer->refreshAll();
    return application.exec();
}
