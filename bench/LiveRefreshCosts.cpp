/*
 * Measures what following the disk costs in CPU time and delay, and prints each figure beside its
 * goal. Two scenarios load the watching tool and read its counters; the other two run an organizer
 * in this process and read the process's own CPU time. Waiting in this process happens in a nested
 * event loop, so that queued notifications keep arriving. The scenarios take their starting
 * counters after the first list is there and subtract them at the end, which leaves start-up out
 * of the figures.
 */
#include "LiveRefreshCosts.h"

#include "NotificationCenter.h"
#include "QueuedCallThread.h"
#include "TWLocations.h"
#include "TWDocumentsSurvey.h"
#include "TWNotifications.h"
#include "TWRefreshUnit.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"
#include "WatchingTool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

// User and system time are added up over all threads of the process, so an organizer's worker
// counts as well as the calling thread. With 1.25 s of user and 0.50 s of system time the result
// is 1.75.
double processCpuSeconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void rewrite(const QString& path, const QByteArray& bytes)
{
    // The file is truncated and rewritten under the same name, not replaced by a rename. It is
    // closed, and its buffer flushed, when the function returns.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// Runs this thread's events for that long, sleeping while there are none.
void runEventsFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    // The timer is set before the loop starts, so the loop has something to end it even when no
    // other event comes.
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs this thread's events until the condition holds, looking every 5 ms.
bool runEventsUntil(const std::function<bool()>& condition, std::chrono::seconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    // The condition is tested first, so one that already holds returns without running events. The
    // deadline is looked at only between two 5 ms slices.
    while (!condition() && !deadline.hasExpired())
        runEventsFor(std::chrono::milliseconds(5));
    // Asked once more, so that a condition fulfilled during the last slice still counts as
    // success.
    return condition();
}

double median(std::vector<double> values)
{
    // The values are a copy, so the caller's order stays. Seven values give the one at index 3; an
    // even number gives the upper of the two middle ones, and none gives 0.
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A following organizer on its own worker, its first list published.
struct FollowingOrganizer {
    FollowingOrganizer()
        : worker(QStringLiteral("Worker"))
    {
        worker.start();
        organizer = std::make_shared<TWSimulatorOrganizer>(&worker, TWLocations::fromEnvironment());
        // The observer is in place before the refresh is asked for, so the first list's
        // notification cannot be missed.
        NotificationCenter::defaultCenter()->addObserver(&observer, kNotifyOrganizerListChanged,
                                                         [this](const QVariant&) { ++notifications; });
        organizer->setFollowsDisk(true);
        organizer->refreshAll();
        // Both are needed before measuring: a published list to look applications up in, and
        // watched folders, without which a write would go unnoticed.
        runEventsUntil([this] { return notifications > 0 && !organizer->watchedDirectories().isEmpty(); }, std::chrono::seconds(120));
        // The first list's folders are named once more by the worker.
        runEventsFor(std::chrono::milliseconds(1000));
    }
    ~FollowingOrganizer() { organizer->setFollowsDisk(false); }

    // Members are destroyed in reverse order, so the organizer is released before the worker whose
    // address it was given. Keep the worker declared first.
    QueuedCallThread worker;
    std::shared_ptr<TWSimulatorOrganizer> organizer;
    QObject observer;
    int notifications = 0;
};

// The first application of the list with a data container the window shows.
std::shared_ptr<TWSimulatorApplication> applicationWithData(const TWSimulatorOrganizer& organizer)
{
    // A device that has no list of applications is treated like one with an empty list, and the
    // search goes on with the next device.
    for (std::size_t index = 0; index < organizer.count(); ++index) {
        const auto device = organizer.deviceAtIndex(index);
        for (const auto& application : device->applications().value_or(TWSimulatorDevice::ApplicationList())) {
            if (application->dataContainer())
                return application;
        }
    }
    return nullptr;
}

}

void LiveRefreshCosts::printDownloadInProgress(const QString& home)
{
    WatchingTool tool;
    if (!tool.waitForFirstDocument()) {
        std::printf("Download in progress: the watching tool printed nothing\n");
        return;
    }
    const QString part = home + QStringLiteral("/Downloads/Simulator Runtime.dmg.part");
    const double before = tool.cpuSeconds();
    // The documents printed up to here are subtracted at the end, so the first list does not count
    // as a reaction to the download.
    const int printed = tool.readDocuments();
    for (int write = 0; write < kStormSeconds * 10; ++write) {
        // Each write is one byte longer than the last, from 65,536 bytes up to 65,735 at the
        // 200th, so the size changes every time.
        rewrite(part, QByteArray(64 * 1024 + write, 'd'));
        // The condition accepts no document, so the call serves as the pause between two writes.
        tool.waitForDocument([](const QByteArray&) { return false; }, std::chrono::milliseconds(100));
    }
    // One more second catches work that comes late. The CPU share is therefore taken over
    // kStormSeconds + 1 seconds.
    tool.waitForDocument([](const QByteArray&) { return false; }, std::chrono::milliseconds(1000));
    const double cpu = tool.cpuSeconds() - before;
    QFile::remove(part);
    std::printf("\nDownload rewritten every 100 ms for %d s, tarnwick-inventory --watch --json: %.2f %% of a core, "
                "%d documents printed (goals at most 1 %%, 0)\n",
                kStormSeconds, 100.0 * cpu / (kStormSeconds + 1), tool.readDocuments() - printed);
}

void LiveRefreshCosts::printDocumentsWriter()
{
    FollowingOrganizer following;
    const auto application = applicationWithData(*following.organizer);
    if (!application) {
        std::printf("Documents writer: no application with data\n");
        return;
    }
    const QString identifier = application->appIdentifier();
    const QString deviceUID = application->device()->deviceUID();
    const QString file = application->dataContainer()->containerDirectory() + QStringLiteral("/Documents/live-log.txt");
    // Looks the application up again by its identifiers on each call, so the size comes from the
    // list published at that moment and not from an object of an earlier one. A missing
    // application or container gives 0.
    const auto shownSize = [&] {
        const auto shown = following.organizer->applicationForIdentifier(identifier, deviceUID);
        return shown && shown->dataContainer() ? shown->dataContainer()->totalFileSize() : 0;
    };
    const double before = processCpuSeconds();
    const int published = following.notifications;
    QElapsedTimer sinceLastWrite;
    for (int write = 0; write < kStormSeconds * 10; ++write) {
        // The pause stands before each write but the first, so none follows the last write and the
        // delay is counted from that write alone.
        if (write > 0)
            runEventsFor(std::chrono::milliseconds(100));
        // The sizes run from 1,000 to 1,199 bytes, so the folder's total after the last write
        // differs from the total after each earlier one.
        rewrite(file, QByteArray(1000 + write, 'l'));
        sinceLastWrite.start();
    }
    // The organizer shows a total for the folder, so the target is the whole folder's size and not
    // the log's. It is taken once, after the last write.
    const uint64_t onDisk = TWDocumentsSurvey::ofFolder(QFileInfo(file).path()).totalFileSize;
    const bool caughtUp = runEventsUntil([&] { return shownSize() == onDisk; }, std::chrono::seconds(10));
    // The delay includes the survey above and is only as fine as the 5 ms steps of the wait.
    const double delay = double(sinceLastWrite.nsecsElapsed()) / 1e6;
    const double cpu = processCpuSeconds() - before;
    QFile::remove(file);
    std::printf("Documents file rewritten every 100 ms for %d s, following organizer: %.2f %% of a core, %d lists "
                "published; last size shown %s %.0f ms after the last write (goals at most 3 %%, 1000 ms)\n",
                kStormSeconds, 100.0 * cpu / kStormSeconds, following.notifications - published,
                caughtUp ? "within" : "NOT within", delay);
}

void LiveRefreshCosts::printOneDeviceChanged()
{
    // The organizer gets no worker. The CPU readings around its scans are only meaningful as long
    // as the scan is finished when the call returns.
    const auto organizer = std::make_shared<TWSimulatorOrganizer>(nullptr, TWLocations::fromEnvironment());
    organizer->getSim();
    QCoreApplication::processEvents();
    const auto device = organizer->deviceAtIndex(organizer->count() / 2);
    const auto source = device ? device->applicationAtIndex(0) : nullptr;
    if (!source) {
        std::printf("One device changed: no device with applications\n");
        return;
    }
    std::vector<double> full;
    std::vector<double> rescans;
    for (int run = 0; run < 7; ++run) {
        double start = processCpuSeconds();
        organizer->getSim();
        full.push_back(processCpuSeconds() - start);
        // Events left by the scan are run outside both timed stretches, so their handling is
        // charged to neither.
        QCoreApplication::processEvents();

        // An application installed: its bundle container copied into the device.
        const QString installed = device->applicationBundlePath() + QStringLiteral("/BENCH-INSTALLED-%1").arg(run);
        // The run's number is in the folder name, so each run installs an application the device
        // has not had before. The bundle holds nothing but a copied Info.plist.
        QDir().mkpath(installed + QStringLiteral("/Installed.app"));
        QFile::copy(source->infofile(), installed + QStringLiteral("/Installed.app/Info.plist"));
        start = processCpuSeconds();
        organizer->rescanUnits({TWRefreshUnit{TWRefreshUnit::Kind::Device, device->deviceSetPath(), device->identifier(), {}}});
        rescans.push_back(processCpuSeconds() - start);
        QCoreApplication::processEvents();
        // The copy is removed untimed, so the next run's full scan meets the same folders as the
        // first one did.
        QDir(installed).removeRecursively();
    }
    std::printf("One device changed (an application installed): rescan %.2f ms CPU, full scan %.2f ms CPU: %.2f %% "
                "(goal at most 5 %%; medians of 7)\n",
                median(rescans) * 1e3, median(full) * 1e3, 100.0 * median(rescans) / median(full));
}

void LiveRefreshCosts::printIdle()
{
    WatchingTool tool;
    if (!tool.waitForFirstDocument()) {
        std::printf("Idle: the watching tool printed nothing\n");
        return;
    }
    // The first list's folders are named once more by the worker: let that pass.
    tool.waitForDocument([](const QByteArray&) { return false; }, std::chrono::milliseconds(2000));
    // Both counters are read after the settling time, so the differences printed below cover the
    // idle minute only.
    const double cpu = tool.cpuSeconds();
    const long long switches = tool.contextSwitches();
    tool.waitForDocument([](const QByteArray&) { return false; }, std::chrono::seconds(kIdleSeconds));
    std::printf("Idle for %d s, tarnwick-inventory --watch --json: %.3f s CPU, %lld wake-ups of its main and Worker "
                "threads (goal 0 scans, no polling)\n",
                kIdleSeconds, tool.cpuSeconds() - cpu, tool.contextSwitches() - switches);
}
