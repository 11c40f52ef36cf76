// Saving and loading an application's data container of 20,000 files and 500 MB through the
// operation the window and tarnwick-data run, against `cp -a` of the same tree in the same run.
// A save copies the tree once; a load copies it twice (the backup of the current contents,
// then the package's contents), so its throughput is compared per byte copied. Both make what
// they wrote durable before they switch (a sync of the file system), which cp does not.
// Peak memory is measured in a fresh process of this program per operation ("--peak save",
// "--peak load"): its peak resident size (VmHWM), and the growth while the operation ran.
// Prints the medians, the ratios and the memory at the end; other arguments go to Google Benchmark.
#include "BenchmarkSamples.h"
#include "CopyProgress.h"
#include "DataContainerTree.h"
#include "FileTree.h"
#include "ProcessStatus.h"
#include "PropertyListWriter.h"
#include "TWDataOperation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr int kFileCount = DataContainerTree::kFileCount;
constexpr qint64 kTreeBytes = DataContainerTree::kBytes;
const QString kApp = QStringLiteral("com.example.bench");

// The container, a package to load and a place for copies, under one temporary folder.
class BenchTree {
public:
    BenchTree()
    {
        const QString dataFolder = m_directory.path() + QStringLiteral("/Devices/DEVICE/data/Containers/Data/Application");
        m_container = dataFolder + QStringLiteral("/CONTAINER");
        m_packages = m_directory.path() + QStringLiteral("/Downloads");
        QDir().mkpath(m_packages);
        DataContainerTree::write(m_container);
        PropertyListWriter::writeFile(QVariantMap{{QStringLiteral("MCMMetadataIdentifier"), kApp}},
                                      m_container + u'/' + TWDataOperation::kMetadataFileName,
                                      PropertyListWriter::Format::Binary);
        m_package = m_packages + QStringLiteral("/load.xcappdata");
        DataContainerTree::write(m_package + QStringLiteral("/AppData"));
        PropertyListWriter::writeFile(QVariantMap{{QStringLiteral("CFBundleIdentifier"), kApp}},
                                      m_package + QStringLiteral("/AppDataInfo.plist"), PropertyListWriter::Format::Xml);
    }

    const QString& container() const { return m_container; }
    const QString& packages() const { return m_packages; }
    const QString& package() const { return m_package; }
    QString scratch() const { return m_directory.path() + QStringLiteral("/scratch"); }

    TWDataOperation::Request request(TWDataOperation::Kind kind) const
    {
        TWDataOperation::Request request;
        request.kind = kind;
        request.target.deviceUID = QStringLiteral("DEVICE");
        request.target.appIdentifier = kApp;
        request.target.containerDirectory = m_container;
        request.packageFolder = m_packages;
        request.package = m_package;
        return request;
    }

    // Removes every package but the one to load.
    void clearPackages() const
    {
        for (const QString& name : QDir(m_packages).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            QString failure;
            if (m_packages + u'/' + name != m_package)
                FileTree::removeTree(m_packages + u'/' + name, failure);
        }
    }

private:
    QTemporaryDir m_directory;
    QString m_container;
    QString m_packages;
    QString m_package;
};

const BenchTree& tree()
{
    static const BenchTree made;
    return made;
}

// cp -a of the tree; with durable, followed by `sync -f` of its file system as the operations make theirs durable.
void copyWithCp(benchmark::State& state, bool durable)
{
    for (auto _ : state) {
        int status = QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), tree().container(), tree().scratch()});
        if (status == 0 && durable)
            status = QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-f"), tree().scratch()});
        state.PauseTiming();
        if (status != 0)
            state.SkipWithError("cp -a failed");
        QString failure;
        FileTree::removeTree(tree().scratch(), failure);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTreeBytes);
}

void runOperation(benchmark::State& state, TWDataOperation::Kind kind)
{
    for (auto _ : state) {
        CopyProgress progress;
        const TWDataOperation::Result result = TWDataOperation(tree().request(kind), progress).run();
        state.PauseTiming();
        if (result.status != TWDataOperation::Status::Done)
            state.SkipWithError(result.message.toStdString().c_str());
        state.counters["copied"] = double(result.bytes);
        tree().clearPackages();
        state.ResumeTiming();
    }
}

void save(benchmark::State& state)
{
    runOperation(state, TWDataOperation::Kind::Save);
}

void load(benchmark::State& state)
{
    runOperation(state, TWDataOperation::Kind::Load);
}

void registerBenchmarks()
{
    const auto configure = [](benchmark::internal::Benchmark* benchmark) {
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
    };
    configure(benchmark::RegisterBenchmark("CpA", copyWithCp, false));
    configure(benchmark::RegisterBenchmark("CpASync", copyWithCp, true));
    configure(benchmark::RegisterBenchmark("Save", save));
    configure(benchmark::RegisterBenchmark("Load", load));
}

// The child process: one operation on the tree it was given, then "peak growth" in bytes.
int measureMemory(const char* mode, const char* container, const char* packages, const char* package)
{
    TWDataOperation::Request request;
    request.kind = std::strcmp(mode, "save") == 0 ? TWDataOperation::Kind::Save : TWDataOperation::Kind::Load;
    request.target.deviceUID = QStringLiteral("DEVICE");
    request.target.appIdentifier = kApp;
    request.target.containerDirectory = QString::fromUtf8(container);
    request.packageFolder = QString::fromUtf8(packages);
    request.package = QString::fromUtf8(package);
    const qint64 before = processStatusBytes("VmHWM");
    CopyProgress progress;
    if (TWDataOperation(request, progress).run().status != TWDataOperation::Status::Done)
        return 1;
    std::printf("%lld %lld\n", static_cast<long long>(processStatusBytes("VmHWM")), static_cast<long long>(processStatusBytes("VmHWM") - before));
    return 0;
}

std::optional<std::pair<double, double>> memoryOf(const char* mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--peak"), QString::fromUtf8(mode), tree().container(), tree().packages(), tree().package()});
    const bool finished = child.waitForFinished(10 * 60 * 1000) && child.exitStatus() == QProcess::NormalExit
        && child.exitCode() == 0;
    tree().clearPackages();
    if (!finished)
        return std::nullopt;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2)
        return std::nullopt;
    return std::make_pair(fields[0].toDouble(), fields[1].toDouble());
}

void printSummary(const BenchmarkSamples& reporter)
{
    constexpr double kMebibyte = 1024.0 * 1024.0;
    std::printf("\nA container of %d files, %.0f MB (medians):\n", kFileCount, double(kTreeBytes) / 1e6);
    const std::optional<double> saved = reporter.medianTime("Save");
    const std::optional<double> loaded = reporter.medianTime("Load");
    const std::optional<double> loadCopied = reporter.medianCounter("Load", "copied");
    for (const char* baseline : {"CpA", "CpASync"}) {
        const std::optional<double> cp = reporter.medianTime(baseline);
        if (!cp)
            continue;
        const char* name = std::strcmp(baseline, "CpA") == 0 ? "cp -a" : "cp -a && sync -f";
        std::printf("  against %s (%.1f ms):\n", name, *cp);
        if (saved)
            std::printf("    save %8.1f ms   throughput ratio %5.2f (goal >= 0.80)\n", *saved, *cp / *saved);
        if (loaded && loadCopied)
            std::printf("    load %8.1f ms   copies %.0f MB (backup + contents): throughput ratio per byte copied %5.2f "
                        "(goal >= 0.80), per container %5.2f\n",
                        *loaded, *loadCopied / 1e6, *cp * (*loadCopied / double(kTreeBytes)) / *loaded, *cp / *loaded);
    }
    for (const char* mode : {"save", "load"}) {
        if (const std::optional<std::pair<double, double>> memory = memoryOf(mode))
            std::printf("  memory %s in a fresh process: peak resident %6.1f MiB (goal < 64), growth during it %6.1f MiB\n",
                        mode, memory->first / kMebibyte, memory->second / kMebibyte);
        else
            std::printf("  memory %s not measured\n", mode);
    }
}

}

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--peak") == 0) {
        QCoreApplication application(argc, argv);
        return measureMemory(argv[2], argv[3], argv[4], argv[5]);
    }
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Write the trees before anything is timed.
    tree();
    registerBenchmarks();
    BenchmarkSamples reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter);
    return 0;
}
