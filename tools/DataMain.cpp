// tarnwick-data: saves, loads or resets one application's simulator data
// through the same operation as the window, for scripts and CI. A start
// first finishes or undoes what an interrupted run left behind.
#include "CopyProgress.h"
#include "DXLCLLogFile.h"
#include "DataOptions.h"
#include "FileNameCodec.h"
#include "Formatter.h"
#include "StandardOutput.h"
#include "StdioFile.h"
#include "TWAppContext.h"
#include "TWDataOperation.h"
#include "TWDataRecovery.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

// Messages go to standard error under the program's name, which leaves standard output to the
// report a script may parse.
void complain(const QString& message)
{
    StdioFile::writeToStandardError(Formatter::format("tarnwick-data: %@\n", message).toUtf8());
}

// --help and --version print and end; a refused command line explains itself on standard error.
std::optional<int> answerWithoutWork(StandardOutput& output, const DataOptions& options)
{
    // A nullopt tells main to go on with the work; a value is the exit status to end with at once.
    switch (options.request()) {
    case DataOptions::Request::Save:
    case DataOptions::Request::Load:
    case DataOptions::Request::Reset:
        return std::nullopt;
    case DataOptions::Request::Help:
        output.write(options.helpText().toUtf8());
        break;
    case DataOptions::Request::Version:
        output.write(DataOptions::versionText().toUtf8());
        break;
    case DataOptions::Request::Refused:
        StdioFile::writeToStandardError(options.refusalText().toUtf8());
        return DataOptions::kExitUsage;
    }
    // Asked only after the write, so a help or version text that could not be delivered ends with
    // 1 instead of 0.
    return output.failed() ? DataOptions::kExitFailed : DataOptions::kExitDone;
}

// The application's container as a scan reads it now; absent, with why said, when there is none.
std::optional<TWDataOperation::Target> findTarget(const TWAppContext& context, const DataOptions& options)
{
    const TWSimulatorOrganizer::Scan scan = context.organizer()->scan(TWSimulatorOrganizer::ScanMode::Concurrent);
    for (const std::shared_ptr<TWSimulatorDevice>& device : scan.devices) {
        // The first device with this UID decides: if it lacks the application or the container,
        // the search ends and later devices are not tried.
        if (device->deviceUID() != options.device())
            continue;
        const std::shared_ptr<TWSimulatorApplication> application = device->applicationForIdentifier(options.app());
        if (!application) {
            complain(Formatter::format("no application %@ on the device %@", options.app(), options.device()));
            return std::nullopt;
        }
        const std::optional<TWDataOperation::Target> target = TWDataOperation::Target::of(*application);
        if (!target)
            complain(Formatter::format("the application %@ has no data container", options.app()));
        return target;
    }
    complain(Formatter::format("no simulator device %@", options.device()));
    return std::nullopt;
}

std::optional<TWDataOperation::Request> requestFor(const TWAppContext& context, const DataOptions& options,
                                                   TWDataOperation::Target target)
{
    TWDataOperation::Request request;
    // Reset is what remains, not a case tested for: main must let answerWithoutWork end Help,
    // Version and Refused first, or they would become a reset here.
    request.kind = options.request() == DataOptions::Request::Save ? TWDataOperation::Kind::Save
        : options.request() == DataOptions::Request::Load          ? TWDataOperation::Kind::Load
                                                                   : TWDataOperation::Kind::Reset;
    request.target = std::move(target);
    request.confirmed = options.force();
    // Paths from the command line are made absolute against the current directory: ../a given in
    // /home/u/x becomes /home/u/a.
    if (!options.package().isEmpty())
        request.package = QDir::cleanPath(QDir::current().absoluteFilePath(options.package()));
    // DataOptions refuses --to with load and reset, so their folder is Downloads. Downloads is
    // consulted only when --to names no folder, so a save with --to works without one.
    if (!options.destination().isEmpty()) {
        request.packageFolder = QDir::cleanPath(QDir::current().absoluteFilePath(options.destination()));
    } else if (const std::optional<QString>& downloads = context.locations().downloads()) {
        request.packageFolder = *downloads;
    } else {
        complain(QStringLiteral("there is no Downloads folder for the packages"));
        return std::nullopt;
    }
    return request;
}

// The path's key follows the command: "package" for a save, "backup" for load and reset. The path
// is a display text, in which an undecodable byte of a file name shows as U+FFFD, so it can differ
// from the name on disk.
QByteArray jsonOf(const TWDataOperation::Result& result, bool saved)
{
    const QJsonObject object{{saved ? QStringLiteral("package") : QStringLiteral("backup"),
                              FileNameCodec::displayText(result.package)},
                             {QStringLiteral("files"), qint64(result.files)},
                             {QStringLiteral("bytes"), qint64(result.bytes)}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// A refusal that --force would lift has its own status, 3, so a script can tell it from a failure;
// a cancelled run counts as failed, 1.
int exitStatusOf(TWDataOperation::Status status)
{
    switch (status) {
    case TWDataOperation::Status::Done:
        return DataOptions::kExitDone;
    case TWDataOperation::Status::NeedsConfirmation:
        return DataOptions::kExitRefused;
    case TWDataOperation::Status::Failed:
    case TWDataOperation::Status::Cancelled:
        break;
    }
    return DataOptions::kExitFailed;
}

}

// The order matters. The command line is answered first, so help and usage errors touch no data;
// recovery comes before the scan, so the target is read from the state recovery leaves; and the
// organizer is created before findTarget asks it to scan.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    StandardOutput output;
    const DataOptions options(application.arguments().mid(1));
    if (const std::optional<int> status = answerWithoutWork(output, options))
        return *status;

    TWAppContext context(TWLocations::fromEnvironment());
    if (const std::optional<QString>& logFile = context.locations().logFile())
        DXLCLLogFile::setPath(*logFile);
    TWDataRecovery::recover(context.locations());
    context.setupWorkerThread();
    if (context.deviceAccess().requiresAccessAuthorization()) {
        complain(Formatter::format("cannot read the simulator devices directory %@", context.locations().devicesDirectory()));
        return DataOptions::kExitNotFound;
    }
    context.createOrganizer();
    // Not const, because it is moved into requestFor below; it must not be read after that.
    std::optional<TWDataOperation::Target> target = findTarget(context, options);
    if (!target)
        return DataOptions::kExitNotFound;
    const std::optional<TWDataOperation::Request> request = requestFor(context, options, std::move(*target));
    if (!request)
        return DataOptions::kExitFailed;

    CopyProgress progress;
    const TWDataOperation::Result result = TWDataOperation(*request, progress).run();
    // Only a finished operation is reported on standard output, as JSON or as its message; a
    // refusal or a failure speaks on standard error.
    if (result.status == TWDataOperation::Status::NeedsConfirmation)
        complain(Formatter::format("%@ Run again with --force to go ahead.", result.message));
    else if (result.status != TWDataOperation::Status::Done)
        complain(result.message);
    else if (options.json())
        output.write(jsonOf(result, request->kind == TWDataOperation::Kind::Save));
    else
        output.write((result.message + u'\n').toUtf8());
    if (output.failed()) {
        complain(Formatter::format("cannot write to standard output: %@", output.failure()));
        // The work is done; only its report was lost.
        return DataOptions::kExitDone;
    }
    return exitStatusOf(result.status);
}
