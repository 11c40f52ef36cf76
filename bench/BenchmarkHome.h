#pragma once

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

// The simulator home a benchmark scans: the one given with "--home DIR", or
// a temporary one that tools/make-sample-home fills. Creating it points HOME
// (and the XDG folders under it) there, which has to happen before Qt starts.
// Also starts Google Benchmark with default flags that the command line may override.
class BenchmarkHome {
public:
    // Takes "--home DIR" out of the arguments.
    BenchmarkHome(int& argc, char** argv);

    bool isValid() const { return !m_path.isEmpty(); }
    bool isGenerated() const { return m_generated; }
    const QString& path() const { return m_path; }

    // Fills a generated home; a given home is used as it is.
    bool generate(int devices, int applications, int packages);
    // Writes a sample home with the main device set only into a new directory.
    static bool writeSampleHome(const QString& path, int devices, int applications, int packages);
    // Points HOME and the XDG folders at that directory.
    static void useHome(const QString& path);
    // One line saying which home was scanned.
    void printDescription() const;

    // Initializes Google Benchmark with the defaults first, so that flags given later win.
    static bool initializeBenchmark(int argc, char** argv, std::vector<std::string> defaults);

private:
    QTemporaryDir m_temporary;
    QString m_path;
    bool m_generated = false;
    int m_devices = 0;
    int m_applications = 0;
    int m_packages = 0;
};
