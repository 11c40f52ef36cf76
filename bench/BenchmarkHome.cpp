#include "BenchmarkHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

std::optional<QString> BenchmarkHome::takeHomeArgument(int& argc, char** argv)
{
    std::optional<QString> home;
    int kept = 1;
    for (int index = 1; index < argc; ++index) {
        if (std::string(argv[index]) == "--home" && index + 1 < argc)
            home = QDir(QString::fromLocal8Bit(argv[++index])).absolutePath();
        else
            argv[kept++] = argv[index];
    }
    argc = kept;
    argv[argc] = nullptr;
    return home;
}

bool BenchmarkHome::generate(const QString& home, int devices, int applications, int packages)
{
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedChannels);
    generator.start(QString::fromUtf8(TARNWICK_PYTHON),
                    {QString::fromUtf8(TARNWICK_SAMPLE_HOME_TOOL), home, QStringLiteral("--devices"),
                     QString::number(devices), QStringLiteral("--apps"), QString::number(applications),
                     QStringLiteral("--packages"), QString::number(packages)});
    return generator.waitForFinished(-1) && generator.exitStatus() == QProcess::NormalExit
        && generator.exitCode() == 0;
}

void BenchmarkHome::use(const QString& home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
}

bool BenchmarkHome::initializeBenchmark(int argc, char** argv, std::vector<std::string> defaults)
{
    std::vector<char*> arguments{argv[0]};
    for (std::string& flag : defaults)
        arguments.push_back(flag.data());
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int benchmarkArgc = int(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&benchmarkArgc, arguments.data());
    return !benchmark::ReportUnrecognizedArguments(benchmarkArgc, arguments.data());
}
