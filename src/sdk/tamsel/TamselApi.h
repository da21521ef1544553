#pragma once

#include <cstddef>

/// The device-id kit's interface: a library that the program loads at run time and reaches
/// through four exports, resolved by name. Texts are UTF-8 and zero-terminated. Qt-free.
namespace Tamsel {

/// The library, as the build names it (`platform::SharedLibrary::fileName` gives its file).
inline constexpr char kLibrary[] = "tamsel";

inline constexpr char kInitExport[] = "a3";
inline constexpr char kQueryExport[] = "b";
inline constexpr char kRegisterExport[] = "c";
inline constexpr char kVersionExport[] = "e";

inline constexpr std::size_t kQ36Size = 37;
inline constexpr std::size_t kQ32Size = 33;

/// What the kit fills: a zero first byte of `q36` means that no id is known yet.
struct TamselIdRecord {
    char q36[kQ36Size]; ///< The device id, 36 characters in UUID form.
    char q32[kQ32Size]; ///< A second id of 32 hexadecimal digits.
};
static_assert(sizeof(TamselIdRecord) == 70);

/// Lines for the host's log; called on any thread of the kit.
using LogSink = void (*)(const char* line);
/// Receives the record once it is known, on a thread of the kit; the record lives for the call.
using IdCallback = void (*)(const TamselIdRecord* record);

/// Answers of the exports.
enum Status : int {
    Ok = 0,
    NotInitialised = 1,
    BadArgument = 2,
    NotYetKnown = 3, ///< "b" only: the id is being made, ask "c" to hear of it.
};

/// "a3": (app key, log sink, channel id, extra parameters as JSON, version, a flag and two texts
/// that this kit ignores). Again later: nothing changes and `Ok` is answered.
using InitFunction = int(const char* appKey, LogSink sink, const char* channelId,
                         const char* paramsJson, const char* version, bool flag,
                         const char* reserved1, const char* reserved2);
/// "b": fills `buffer` (at least 70 bytes) with the record when the id is known.
using QueryFunction = int(const char* appKey, void* buffer, int size);
/// "c": calls `callback` once when the id is known, also when it is already. Every registered
/// callback is kept and called. An id that cannot be kept is never handed out, so a callback may
/// never run.
using RegisterFunction = int(const char* appKey, IdCallback callback);
/// "e": the kit's version.
using VersionFunction = const char*();

}
