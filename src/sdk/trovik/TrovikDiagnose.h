#pragma once

#include <chrono>

/// The diagnosis part of the log kit: who the program is, and sending its log files for support.
namespace Trovik::Diagnose {

class TrovikDiagnose {
public:
    /// Who uploads and which folders hold the log files; `publicKey` (130 hexadecimal digits, or
    /// empty) is the key that seals them. Again later: the new values hold. False, with nothing
    /// changed, without app id, app key or a log folder, or with a public key that is none.
    static bool initDiagnose(const wchar_t* appId, const wchar_t* appKey, const wchar_t* bundleId,
                             const wchar_t* appVersion, const wchar_t* sdkVersion,
                             const wchar_t* const* logFolders, int logFolderCount,
                             const wchar_t* dataFolder, const wchar_t* publicKey);

    /// The user that later uploads name (UTF-8); may come before `initDiagnose`.
    static void setUserId(const char* userId);

    /// Sends `files` (UTF-8 paths inside the log folders) to the upload address of services.json,
    /// on a thread of the kit, and returns at once. `tag` names the application; the three texts
    /// after it go along when not null. False when nothing was queued: before `initDiagnose`,
    /// without files, or without an https upload address. Outcomes go to the program's log.
    static bool uploadLogFiles(const char* const* files, int fileCount, const char* tag,
                               const char* description, const char* contact, const char* extra);

    /// True once every upload queued so far has been tried; false when `timeout` came first.
    static bool waitForUploads(std::chrono::milliseconds timeout);

    /// Forgets the identity and the user, as before the first `initDiagnose`. For tests that start
    /// the diagnosis several times in one process.
    static void reset();
};

}
