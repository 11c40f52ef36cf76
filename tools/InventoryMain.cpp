// tarnwick-inventory: runs an inventory refresh the way the application does
// (on the "Worker" thread, announced by kNotifyOrganizerListChanged) and
// prints the result; with --watch it follows the disk as the window does and
// prints again after every refresh a change caused, until SIGINT or SIGTERM.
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

#include <cstdio>
#include <memory>

namespace {

constexpr int kExitUnreadable = 2;

void write(FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Prints one inventory: indented JSON or the text table, or in a stream one compact JSON line each.
void print(const TWSimulatorOrganizer& organizer, bool asJson, bool streaming)
{
    const auto devices = organizer.devices();
    const TWSimulatorOrganizer::DeviceList list = devices ? *devices : TWSimulatorOrganizer::DeviceList();
    const QString basePath = organizer.locations().devicesDirectory();
    if (!asJson) {
        write(stdout, InventoryPrinter::text(basePath, list).toUtf8() + (streaming ? "\n" : ""));
        return;
    }
    const auto toStandardOutput = [](const QByteArray& bytes) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    };
    InventoryPrinter::writeJson(basePath, organizer.publishedDeviceSets(), list,
                                streaming ? QJsonDocument::Compact : QJsonDocument::Indented, toStandardOutput);
    write(stdout, streaming ? "\n" : "");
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
    NotificationCenter::defaultCenter()->addObserver(&application, kNotifyOrganizerListChanged, [&](const QVariant&) {
        print(*organizer, asJson, watching);
        if (!watching)
            QCoreApplication::exit(0);
    });
    organizer->refreshAll();
    return application.exec();
}
