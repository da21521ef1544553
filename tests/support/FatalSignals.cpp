#include "FatalSignals.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#if defined(__SANITIZE_ADDRESS__)
#define LUMIARO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIARO_SANITIZED 1
#endif
#endif

namespace testing_support {
namespace {

void writeText(const char* text)
{
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
}

/// Only async-signal-safe calls: write, backtrace_symbols_fd (the first backtrace call, made at
/// installation, has loaded what it needs), and the default action raised again. Unused under
/// the sanitizers, which report a fatal signal with its stack themselves.
[[maybe_unused]] void onFatalSignal(int signal)
{
    writeText("\n*** fatal signal ");
    char number[4] = {char('0' + signal / 10 % 10), char('0' + signal % 10), '\n', '\0'};
    writeText(signal >= 10 ? number : number + 1);
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}

void reportFatalSignals()
{
#ifndef LUMIARO_SANITIZED
    void* warmUp[1];
    backtrace(warmUp, 1);
    struct sigaction action{};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
#endif
}

}
