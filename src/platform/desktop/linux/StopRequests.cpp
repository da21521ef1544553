/*
 * Turns SIGINT and SIGTERM into the Qt signal stopRequested. The signal handler only writes the
 * signal's number into a pipe; a notifier on the read end picks it up in the event loop, where Qt
 * code may run. Watch holds the pipe, the notifier and the former handlers, and undoes the setup
 * when it is destroyed.
 */
#include "platform/desktop/StopRequests.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::array kStopSignals{SIGINT, SIGTERM};

/// The write end of the pipe that the handler reports through; -1 while nobody watches.
std::atomic<int> g_reportFd{-1};

/// Only what is safe in a signal handler: one byte that names the signal, and errno kept.
void reportStop(int number)
{
    const int saved = errno;
    const int fd = g_reportFd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(number);
        // The pipe does not block, so if it is full the byte is dropped instead of hanging the
        // process; earlier requests are then still waiting to be read.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

QString signalName(int number)
{
    switch (number) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    default:
        return QStringLiteral("signal %1").arg(number);
    }
}

}

struct StopRequests::Watch {
    int readFd = -1;
    int writeFd = -1;
    std::array<struct sigaction, kStopSignals.size()> previous{};
    bool installed = false;
    QSocketNotifier* notifier = nullptr;

    ~Watch()
    {
        // The former handlers return first, so signals stop coming here before the descriptor is
        // withdrawn and the pipe closed.
        if (installed) {
            for (std::size_t i = 0; i < kStopSignals.size(); ++i)
                ::sigaction(kStopSignals[i], &previous[i], nullptr);
        }
        g_reportFd.store(-1);
        delete notifier;
        if (readFd >= 0)
            ::close(readFd);
        if (writeFd >= 0)
            ::close(writeFd);
    }
};

StopRequests::StopRequests(QObject* parent)
    : QObject(parent)
    , m_watch(std::make_unique<Watch>())
{
    int ends[2];
    // On failure nothing is installed: isWatching() stays false and the signals keep their former
    // effect.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_watch->readFd = ends[0];
    m_watch->writeFd = ends[1];
    // Set before the handlers are installed, so that even the first signal finds the pipe.
    g_reportFd.store(m_watch->writeFd);

    struct sigaction action{};
    action.sa_handler = reportStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        ::sigaction(kStopSignals[i], &action, &m_watch->previous[i]);
    m_watch->installed = true;

    m_watch->notifier = new QSocketNotifier(m_watch->readFd, QSocketNotifier::Read);
    connect(m_watch->notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Reads until the pipe is empty, emitting once per byte: two quick interrupts give two
        // requests.
        while (::read(m_watch->readFd, &byte, 1) == 1)
            emit stopRequested(signalName(byte));
    });
}

// Defined here because the unique_ptr needs the complete Watch to delete it.
StopRequests::~StopRequests() = default;

bool StopRequests::isWatching() const
{
    return m_watch->installed;
}

}
