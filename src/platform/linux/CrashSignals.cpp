#include "platform/CrashSignals.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>

namespace platform {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS};
constexpr std::size_t kSignalCount = std::size(kFatalSignals);
// Room for the handler, the report and a backtrace after the thread's own stack has overflowed.
constexpr std::size_t kHandlerStackBytes = 256 * 1024;
constexpr int kBacktraceFrames = 64;
constexpr long kWaitStepNs = 10'000'000;

std::mutex installMutex;
bool installed = false;
struct sigaction previousActions[kSignalCount];
stack_t previousStack{};
alignas(16) char handlerStack[kHandlerStackBytes];

std::atomic<CrashHandler> currentHandler{nullptr};
std::atomic<void*> currentContext{nullptr};
std::atomic<unsigned> deadlineSeconds{0};
std::atomic<pid_t> reportingThread{0};
std::atomic<bool> handedOn{false};
std::atomic<int> caughtSignal{0};

int indexOf(int number)
{
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (kFatalSignals[i] == number)
            return int(i);
    }
    return -1;
}

const char* signalName(int number)
{
    switch (number) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGSYS:
        return "SIGSYS";
    default:
        return "signal";
    }
}

// The signal is blocked while its handler runs, so the raise is delivered as the handler returns:
// through the action that was there before, or the system's, which ends the process. A fault of
// the hardware would come back by itself, but one sent by abort() or a bad system call would not.
void endAsBefore(int number)
{
    const int index = indexOf(number);
    if (index >= 0)
        ::sigaction(number, &previousActions[index], nullptr);
    ::raise(number);
}

// The handler hung, perhaps on a lock that the crashed thread held: end the process now, with
// the fault that it had.
void onDeadline(int)
{
    const int number = caughtSignal.load();
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, number);
    ::pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    ::raise(number);
    ::_exit(128 + number);
}

void armDeadline()
{
    const unsigned seconds = deadlineSeconds.load();
    if (seconds == 0)
        return;
    struct sigaction alarmAction{};
    alarmAction.sa_handler = onDeadline;
    ::sigemptyset(&alarmAction.sa_mask);
    ::sigaction(SIGALRM, &alarmAction, nullptr);
    ::alarm(seconds);
}

void onFatalSignal(int number, siginfo_t* info, void*)
{
    const pid_t self = ::gettid();
    pid_t reporting = 0;
    if (!reportingThread.compare_exchange_strong(reporting, self)) {
        // Faulted again inside the handler: no second report.
        if (reporting == self) {
            endAsBefore(number);
            return;
        }
        // Another thread is reporting: this one waits until that thread has handed its fault on,
        // and then hands its own on as well. The handlers from before may need this thread to
        // come through, one that reports one fault at a time among them; the system's own ends
        // the process with the first.
        while (!handedOn.load()) {
            const timespec step{0, kWaitStepNs};
            ::nanosleep(&step, nullptr);
        }
        endAsBefore(number);
        return;
    }
    caughtSignal.store(number);
    armDeadline();

    CrashSignal crash;
    crash.number = number;
    crash.name = signalName(number);
    crash.code = info ? info->si_code : 0;
    // Only a fault of the hardware has an address; for a sent signal the field holds the sender.
    const bool hardwareFault = info && info->si_code > 0;
    crash.address = hardwareFault ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
    crash.processId = std::uint64_t(::getpid());
    crash.threadId = std::uint64_t(self);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    crash.unixSeconds = now.tv_sec;
    if (CrashHandler handler = currentHandler.load())
        handler(crash, currentContext.load());

    ::alarm(0);
    handedOn.store(true);
    endAsBefore(number);
}

unsigned wholeSecondsOf(std::chrono::milliseconds deadline)
{
    if (deadline.count() <= 0)
        return 0;
    return unsigned((deadline.count() + 999) / 1000);
}

}

bool installCrashHandler(CrashHandler handler, void* context, std::chrono::milliseconds deadline)
{
    std::lock_guard lock(installMutex);
    currentHandler.store(handler);
    currentContext.store(context);
    deadlineSeconds.store(wholeSecondsOf(deadline));
    if (installed)
        return true;

    // The first backtrace loads the unwinder, which must not happen inside the handler.
    void* frame = nullptr;
    ::backtrace(&frame, 1);

    stack_t stack{};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    if (::sigaltstack(&stack, &previousStack) != 0)
        return false;

    struct sigaction action{};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kFatalSignals[i], &action, &previousActions[i]) != 0) {
            while (i-- > 0)
                ::sigaction(kFatalSignals[i], &previousActions[i], nullptr);
            ::sigaltstack(&previousStack, nullptr);
            return false;
        }
    }
    installed = true;
    return true;
}

void uninstallCrashHandler()
{
    std::lock_guard lock(installMutex);
    if (!installed)
        return;
    for (std::size_t i = 0; i < kSignalCount; ++i)
        ::sigaction(kFatalSignals[i], &previousActions[i], nullptr);
    ::sigaltstack(&previousStack, nullptr);
    currentHandler.store(nullptr);
    currentContext.store(nullptr);
    installed = false;
}

CrashFile::CrashFile(const char* path)
    : m_handle(::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR))
{
}

CrashFile::~CrashFile()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

void CrashFile::write(const char* text)
{
    if (text)
        write(text, std::strlen(text));
}

void CrashFile::write(const char* data, std::size_t size)
{
    while (m_handle >= 0 && size > 0) {
        const ssize_t written = ::write(m_handle, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= std::size_t(written);
    }
}

void CrashFile::writeDecimal(std::int64_t value)
{
    char digits[24];
    std::size_t at = sizeof digits;
    const bool negative = value < 0;
    // Through unsigned, so that the smallest value has a magnitude too.
    std::uint64_t magnitude = negative ? 0 - std::uint64_t(value) : std::uint64_t(value);
    do {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative)
        digits[--at] = '-';
    write(digits + at, sizeof digits - at);
}

void CrashFile::writeHex(std::uint64_t value)
{
    constexpr char kDigits[] = "0123456789abcdef";
    char text[18] = {'0', 'x'};
    for (int i = 17; i >= 2; --i) {
        text[i] = kDigits[value & 0xf];
        value >>= 4;
    }
    write(text, sizeof text);
}

void CrashFile::writeBacktrace()
{
    if (m_handle < 0)
        return;
    void* frames[kBacktraceFrames];
    const int count = ::backtrace(frames, kBacktraceFrames);
    // Writes straight to the file, without the heap.
    ::backtrace_symbols_fd(frames, count, m_handle);
}

}
