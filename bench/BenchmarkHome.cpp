/*
 * Chooses the home directory a benchmark reads, fills it through an external script when none was
 * given, and starts the benchmark library. The constructor comes first, because it settles the
 * path and sets the environment; generate then writes to that path, and printDescription reports
 * the counts it stored.
 */
#include "BenchmarkHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdio>

BenchmarkHome::BenchmarkHome(int& argc, char** argv)
{
    // Compacts argv in place: "bench --home /tmp/h --x" becomes "bench --x" with argc 2. A final
    // "--home" without a value is kept, and of several homes the last wins.
    int kept = 1;
    for (int index = 1; index < argc; ++index) {
        if (std::string(argv[index]) == "--home" && index + 1 < argc)
            m_path = QDir(QString::fromLocal8Bit(argv[++index])).absolutePath();
        else
            argv[kept++] = argv[index];
    }
    argc = kept;
    argv[argc] = nullptr;

    // If the temporary directory could not be made, the path stays empty, isValid() is false and
    // HOME is left alone.
    if (m_path.isEmpty() && m_temporary.isValid()) {
        m_path = m_temporary.filePath(QStringLiteral("home"));
        m_generated = true;
    }
    if (isValid())
        useHome(m_path);
}

bool BenchmarkHome::generate(int devices, int applications, int packages)
{
    if (!m_generated)
        return true;
    m_devices = devices;
    m_applications = applications;
    m_packages = packages;
    return writeSampleHome(m_path, devices, applications, packages);
}

bool BenchmarkHome::writeSampleHome(const QString& path, int devices, int applications, int packages)
{
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedChannels);
    // The I/O floor models the main device set; the extra sets are left out so that both read the same.
    generator.start(QString::fromUtf8(TARNWICK_PYTHON),
                    {QString::fromUtf8(TARNWICK_SAMPLE_HOME_TOOL), path, QStringLiteral("--devices"),
                     QString::number(devices), QStringLiteral("--apps"), QString::number(applications),
                     QStringLiteral("--packages"), QString::number(packages), QStringLiteral("--extra-sets"),
                     QStringLiteral("0")});
    // Waits without a time limit. A script that fails to start, crashes or returns a nonzero code
    // gives false.
    return generator.waitForFinished(-1) && generator.exitStatus() == QProcess::NormalExit
        && generator.exitCode() == 0;
}

void BenchmarkHome::useHome(const QString& path)
{
    qputenv("HOME", QFile::encodeName(path));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path + QStringLiteral("/.config")));
}

void BenchmarkHome::printDescription() const
{
    if (m_generated)
        std::printf("\nHome: %d devices x %d applications, %d packages in Downloads (generated)\n", m_devices,
                    m_applications, m_packages);
    else
        std::printf("\nHome: %s\n", QFile::encodeName(m_path).constData());
}

bool BenchmarkHome::initializeBenchmark(int argc, char** argv, std::vector<std::string> defaults)
{
    // A default "--x=1" and a given "--x=2" end up as program name, "--x=1", "--x=2". The pointers
    // refer to the strings in defaults, which must not change until the calls below are done.
    std::vector<char*> arguments{argv[0]};
    for (std::string& flag : defaults)
        arguments.push_back(flag.data());
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    // Counted before the closing null is added, so that null is not taken for an argument.
    int benchmarkArgc = int(arguments.size());
    arguments.push_back(nullptr);
    // Removes the flags it recognizes and lowers the count; leftovers are reported and make the
    // result false.
    benchmark::Initialize(&benchmarkArgc, arguments.data());
    return !benchmark::ReportUnrecognizedArguments(benchmarkArgc, arguments.data());
}
