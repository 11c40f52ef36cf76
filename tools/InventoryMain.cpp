// tarnwick-inventory: runs an inventory refresh the way the application does
// (on the "Worker" thread, announced by kNotifyOrganizerListChanged) and
// prints the result; with --watch it follows the disk as the window does and
// prints again whenever what it prints changed, until SIGINT or SIGTERM.
#include "DXLCLLogFile.h"
#include "Formatter.h"
#include "HeapGrowth.h"
#include "InventoryOptions.h"
#include "InventoryPrinter.h"
#include "NotificationCenter.h"
#include "StandardOutput.h"
#include "StdioFile.h"
#include "TWAppContext.h"
#include "TWNotifications.h"
#include "TWSimulatorOrganizer.h"
#include "TerminalWidth.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Beyond this many threads a scan finishes no sooner (its threads wait on the
// file system's locks) and every thread holds memory of its own: measured on
// a large home, eight threads use 15 % less memory than fifteen in the same time.
constexpr int kMaximumThreads = 8;

void complain(const QString& message)
{
    StdioFile::writeToStandardError(Formatter::format("tarnwick-inventory: %@\n", message).toUtf8());
}

// Hands one inventory, as printed, to the sink piece by piece: indented JSON or the text table, or in a stream
// one compact JSON line each. The JSON is never held whole.
void produce(const TWSimulatorOrganizer& organizer, const InventoryOptions& options,
             const std::function<void(const QByteArray&)>& sink)
{
    const bool streaming = options.watch();
    const auto devices = organizer.devices();
    const TWSimulatorOrganizer::DeviceList list = devices ? *devices : TWSimulatorOrganizer::DeviceList();
    const QString basePath = organizer.locations().devicesDirectory();
    if (options.json()) {
        InventoryPrinter::writeJson(basePath, organizer.publishedDeviceSets(), list,
                                    streaming ? JsonWriter::Format::Compact : JsonWriter::Format::Indented, sink);
    } else {
        const std::optional<qsizetype> width =
            options.wide() ? std::nullopt : std::optional<qsizetype>(TerminalWidth::ofStandardOutput());
        sink(InventoryPrinter::text(basePath, list, width).toUtf8());
    }
    if (streaming)
        sink("\n");
}

// The fingerprint of the document produce would print, to tell whether it changed.
QByteArray fingerprint(const TWSimulatorOrganizer& organizer, const InventoryOptions& options)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    produce(organizer, options, [&hash](const QByteArray& part) { hash.addData(part); });
    return hash.result();
}

void print(StandardOutput& output, const TWSimulatorOrganizer& organizer, const InventoryOptions& options)
{
    produce(organizer, options, [&output](const QByteArray& part) { output.write(part); });
}

// A single listing ends as soon as it is written, and its output and log are written through already. The
// kernel takes the inventory's memory back whole: taking it apart object by object, and stopping the threads,
// took a sixth of a large listing's time.
[[noreturn]] void endAfterListing()
{
    std::_Exit(InventoryOptions::kExitListed);
}

// --help and --version print and end; a refused command line explains itself on standard error.
std::optional<int> answerWithoutListing(StandardOutput& output, const InventoryOptions& options)
{
    switch (options.request()) {
    case InventoryOptions::Request::List:
        return std::nullopt;
    case InventoryOptions::Request::Help:
        output.write(options.helpText().toUtf8());
        break;
    case InventoryOptions::Request::Version:
        output.write(InventoryOptions::versionText().toUtf8());
        break;
    case InventoryOptions::Request::Refused:
        StdioFile::writeToStandardError(options.refusalText().toUtf8());
        return InventoryOptions::kExitUsage;
    }
    if (output.failed()) {
        complain(Formatter::format("cannot write to standard output: %@", output.failure()));
        return InventoryOptions::kExitWriteFailed;
    }
    return InventoryOptions::kExitListed;
}

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QThreadPool::globalInstance()->setMaxThreadCount(std::min(QThread::idealThreadCount(), kMaximumThreads));
    StandardOutput output;
    const InventoryOptions options(application.arguments().mid(1));
    if (const std::optional<int> status = answerWithoutListing(output, options))
        return *status;
    // A single listing builds the whole inventory at once and ends; a watch lives on.
    if (!options.watch())
        HeapGrowth::preferLargeSteps();

    TWAppContext context(TWLocations::fromEnvironment());
    if (const std::optional<QString>& logFile = context.locations().logFile())
        DXLCLLogFile::setPath(*logFile);
    context.setupWorkerThread();
    if (context.deviceAccess().requiresAccessAuthorization()) {
        complain(Formatter::format("cannot read the simulator devices directory %@", context.locations().devicesDirectory()));
        return InventoryOptions::kExitUnreadable;
    }
    context.createOrganizer();
    const std::shared_ptr<TWSimulatorOrganizer>& organizer = context.organizer();

    const bool watching = options.watch();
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
        if (watching) {
            QByteArray current = fingerprint(*organizer, options);
            if (current == printed)
                return;
            printed = std::move(current);
        }
        print(output, *organizer, options);
        if (output.failed()) {
            complain(Formatter::format("cannot write the inventory: %@", output.failure()));
            QCoreApplication::exit(InventoryOptions::kExitWriteFailed);
        } else if (!watching) {
            endAfterListing();
        }
    });
    organizer->refreshAll();
    return application.exec();
}
