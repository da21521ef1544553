#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace lumiaro {

/// Flushes denormal results and inputs to zero on this thread while it lives. Decaying tails of
/// echoes, reverbs and filters would otherwise crawl through denormal arithmetic.
class DenormalGuard {
public:
#if defined(__SSE__) || defined(__x86_64__)
    DenormalGuard()
        : m_saved(_mm_getcsr())
    {
        _mm_setcsr(m_saved | kFlushToZero | kDenormalsAreZero);
    }
    ~DenormalGuard() { _mm_setcsr(m_saved); }

private:
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned m_saved;
#elif defined(__aarch64__)
    DenormalGuard()
    {
        __asm__ volatile("mrs %0, fpcr" : "=r"(m_saved));
        __asm__ volatile("msr fpcr, %0" ::"r"(m_saved | kFlushToZero));
    }
    ~DenormalGuard() { __asm__ volatile("msr fpcr, %0" ::"r"(m_saved)); }

private:
    static constexpr unsigned long kFlushToZero = 1ul << 24;
    unsigned long m_saved;
#endif
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;
};

}
