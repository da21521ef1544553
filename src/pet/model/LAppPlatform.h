#pragma once

#include <string>

namespace lumiaro {

/// File loading, the frame clock and logging for the pet's models and their engine.
class LAppPlatform {
public:
    /// The whole file in a buffer from new[] that the caller frees with delete[]; null for a
    /// missing, empty or too large file.
    static unsigned char* LoadFileAsBytes(const std::string& path, unsigned* size);
    static void ReleaseBytes(unsigned char* bytes) { delete[] bytes; }
    /// Reads the clock; the frame time is the time since the last call, 0 after a pause.
    static void UpdateTime();
    static float GetDeltaTime();
    static void PrintLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
    /// The same, for a message already formatted.
    static void PrintMessage(const char* message);

    /// The clock reading `UpdateTime` uses, seconds; a test replaces it.
    static void SetClockForTesting(double (*clock)());

    static constexpr long long kMaxFileBytes = 268435456;
};

}
