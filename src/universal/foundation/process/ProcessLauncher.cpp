#include "ProcessLauncher.h"

#include "FileNameCodec.h"
#include "ReportPipe.h"

#include <cerrno>
#include <csignal>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Only async-signal-safe calls from here on: the other threads of this
// process did not come along into the child.
[[noreturn]] void reportAndExit(int reportEnd)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(reportEnd, &error, sizeof error);
    ::_exit(127);
}

[[noreturn]] void runProgram(char* const* argv, const char* directory, int reportEnd)
{
    ::setsid();
    // The program starts with the signal state of a fresh process.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);
    if (directory && ::chdir(directory) != 0)
        reportAndExit(reportEnd);
    ::execv(argv[0], argv);
    reportAndExit(reportEnd);
}

}

bool ProcessLauncher::startDetached(const QString& program, const QStringList& arguments,
                                    const QString& workingDirectory)
{
    std::vector<QByteArray> words;
    words.reserve(std::size_t(arguments.size()) + 1);
    words.push_back(FileNameCodec::encode(program));
    for (const QString& argument : arguments)
        words.push_back(FileNameCodec::encode(argument));
    const QByteArray directory = FileNameCodec::encode(workingDirectory);
    if (words.front().isEmpty() || directory.contains('\0'))
        return false;
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        if (word.contains('\0'))
            return false;
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const char* directoryBytes = directory.isEmpty() ? nullptr : directory.constData();

    int report[2];
    if (!ReportPipe::open(report))
        return false;
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::close(report[0]);
        // The middle child leaves at once, so the program is adopted by the system.
        const pid_t launched = ::fork();
        if (launched == 0)
            runProgram(argv.data(), directoryBytes, report[1]);
        ::_exit(launched < 0 ? 1 : 0);
    }
    ::close(report[1]);
    bool started = false;
    if (middle > 0) {
        int status = 0;
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        int error = 0;
        ssize_t received;
        while ((received = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && received == 0;
    }
    ::close(report[0]);
    return started;
}
