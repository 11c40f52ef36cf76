#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe's ends; the handler reaches them only through these plain ints.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;

struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

bool makePipe()
{
    std::array<int, 2> ends{};
    if (::pipe(ends.data()) != 0)
        return false;
    for (const int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
}

void closePipe()
{
    ::close(readEnd);
    ::close(writeEnd);
    readEnd = -1;
    writeEnd = -1;
}

}

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (readEnd >= 0 || !makePipe())
        return;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, &previousInterrupt) != 0 || ::sigaction(SIGTERM, &action, &previousTerminate) != 0) {
        ::sigaction(SIGINT, &previousInterrupt, nullptr);
        closePipe();
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::drain);
    m_valid = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_valid)
        return;
    ::sigaction(SIGINT, &previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &previousTerminate, nullptr);
    m_notifier.reset();
    closePipe();
}

void TerminationSignals::drain()
{
    unsigned char byte = 0;
    while (::read(readEnd, &byte, 1) == 1)
        emit received(int(byte));
}
