/*
 * Exports C functions that report the steps of an installer and an uninstaller as analytics
 * events. pharox_ffi_init comes first: it starts the client with the key from the settings, gives
 * the device id time to appear, then sets the common parameters. Each event function picks an
 * event name, a page and an element and passes them to report, which builds the event code and the
 * standard keys and hands them to PharoxClient. The result and reason events also carry values
 * from the caller.
 */
#include "pharox_ffi/pharox_ffi.h"

#include "platform/LoadedLibrary.h"
#include "platform/SharedLibrary.h"
#include "sdk/pharox/EventIds.h"
#include "sdk/pharox/PharoxClient.h"
#include "sdk/services/ServiceSettings.h"

#include <array>
#include <chrono>
#include <thread>

namespace {

constexpr int kJournalVersion = 1;
constexpr int kMaxJournalEvents = 10000;
constexpr int kFlushIntervalMs = 3000;
constexpr const char* kAppKeySetting = "analytics/app_key";

constexpr const char* kDeviceIdLibrary = "tamsel";
constexpr const char* kDeviceIdExport = "b";
constexpr std::size_t kDeviceIdBufferSize = 70;
// No pause follows the last attempt, so 76 attempts pause 75 times: 75 * 20 ms = 1.5 s, plus the
// time of the queries themselves.
constexpr int kDeviceIdAttempts = 76;
constexpr auto kDeviceIdPause = std::chrono::milliseconds(20);
constexpr std::size_t kEventCodeReserve = 79;

using DeviceIdQuery = int(const char* appKey, char* buffer, int size);
using Params = PharoxClient::Params;

std::string appKey()
{
    return lumiaro::ServiceSettings::current()->text(kAppKeySetting);
}

/// Gives the device-id kit, when the host has loaded it, time to produce an id before the first
/// event. The library is never loaded here.
void waitForDeviceId(const std::string& key)
{
    const auto path =
        platform::loadedLibraryPath(platform::SharedLibrary::fileName(kDeviceIdLibrary).string());
    if (!path)
        return;
    // The library object has to outlive the loop below, because `query` points into that library.
    const auto library = platform::SharedLibrary::load(*path);
    auto* query = library ? library->function<DeviceIdQuery>(kDeviceIdExport) : nullptr;
    if (!query)
        return;
    for (int attempt = 1; attempt <= kDeviceIdAttempts; ++attempt) {
        // A buffer zeroed anew for each attempt makes its first byte tell whether this very query
        // wrote an id.
        std::array<char, kDeviceIdBufferSize> buffer{};
        // Both a zero result and a non-empty text are needed to stop early. The id itself is
        // dropped; only its existence matters here.
        if (query(key.c_str(), buffer.data(), int(buffer.size())) == 0 && buffer[0] != '\0')
            return;
        if (attempt < kDeviceIdAttempts)
            std::this_thread::sleep_for(kDeviceIdPause);
    }
}

bool isGiven(const char* text)
{
    return text && *text;
}

Params callerPairs(const char** keys, const char** values, std::size_t count)
{
    Params params;
    // When either array is null, `count` is ignored and no pairs result, so an event without
    // extras may pass null for both.
    if (!keys || !values)
        return params;
    for (std::size_t i = 0; i < count; ++i) {
        // Pairs are assigned in turn, so a key given twice keeps its later value.
        if (isGiven(keys[i]))
            params[keys[i]] = values[i] ? values[i] : "";
    }
    return params;
}

/// The one road of every event: its code and standard keys, then the kit.
void report(const char* event, PageId page, ElementId element, Params params = {})
{
    const std::string pageText = pageName(page);
    const std::string elementText = elementName(element);
    std::string code;
    code.reserve(kEventCodeReserve);
    code = event;
    // Empty names leave no stray "#": if the page is "p" and the element "e", "click" becomes
    // "click#p#e", and with an empty element "click#p".
    if (!pageText.empty())
        code.append("#").append(pageText);
    if (!elementText.empty())
        code.append("#").append(elementText);
    // The standard keys are written after the caller's pairs, so a pair named "eid" or "pgid"
    // cannot replace them.
    params["event_code"] = code;
    params["event_name"] = event;
    params["pgid"] = pageText;
    params["eid"] = elementText;
    PharoxClient::Report(code, params, Pharox::RequestPriority::Normal, "");
}

}

extern "C" {

int pharox_ffi_init(const char* app_version, const char* channel_id)
{
    const std::string key = appKey();
    PharoxClient::InitSDK(
        {key, kJournalVersion, "", true, kMaxJournalEvents, kFlushIntervalMs, "", true});
    waitForDeviceId(key);
    Params common;
    // A value that was not given leaves its key out instead of sending it empty.
    if (isGiven(app_version))
        common["app_version"] = app_version;
    if (isGiven(channel_id))
        common["A23"] = channel_id;
    PharoxClient::set_common_params(common);
    // Asked last, after the wait and the parameters. The answer only informs the caller: report
    // does not check it.
    return PharoxClient::IsInitSdkFinish() ? 0 : 1;
}

void pharox_ffi_uninit(void)
{
    PharoxClient::UninitSDK();
}

void pharox_ffi_page_in_install(void)
{
    report("pgin", PageId::InstallPage, ElementId::None);
}

void pharox_ffi_expose_install(void)
{
    report("expose", PageId::InstallPage, ElementId::None);
}

void pharox_ffi_page_out_install(void)
{
    report("pgout", PageId::InstallPage, ElementId::None);
}

void pharox_ffi_click_install_btn(void)
{
    report("click", PageId::InstallPage, ElementId::InstallBtn);
}

void pharox_ffi_click_reinstall_btn(void)
{
    // Shares its event name and page with the install button; the element alone tells the two
    // clicks apart.
    report("click", PageId::InstallPage, ElementId::ReinstallBtn);
}

void pharox_ffi_install_success(const char** keys, const char** values, size_t count)
{
    // Success and failure use the same page and element and differ in the event name; details
    // travel in the caller's pairs.
    report("install_success", PageId::InstallPage, ElementId::Install,
           callerPairs(keys, values, count));
}

void pharox_ffi_install_fail(const char** keys, const char** values, size_t count)
{
    report("install_fail", PageId::InstallPage, ElementId::Install,
           callerPairs(keys, values, count));
}

void pharox_ffi_page_in_uninstall(void)
{
    report("pgin", PageId::UninstallPage, ElementId::None);
}

void pharox_ffi_expose_uninstall(void)
{
    report("expose", PageId::UninstallPage, ElementId::None);
}

void pharox_ffi_page_out_uninstall(void)
{
    report("pgout", PageId::UninstallPage, ElementId::None);
}

void pharox_ffi_click_cancel_uninstall(void)
{
    report("click", PageId::UninstallPage, ElementId::CancelUninstall);
}

void pharox_ffi_click_uninstall_btn(void)
{
    report("click", PageId::UninstallPage, ElementId::UninstallBtn);
}

void pharox_ffi_click_uninstall_reason(const char* reason)
{
    Params params;
    if (isGiven(reason))
        params["uninstall_reason"] = reason;
    // The reason goes in as a parameter and not into the event code, so clicks with different
    // reasons share one code.
    report("click", PageId::UninstallPage, ElementId::UninstallReasonBtn, std::move(params));
}

void pharox_ffi_uninstall_success(const char** keys, const char** values, size_t count)
{
    // With null arrays the event still goes out, carrying just the four standard keys that report
    // adds.
    report("uninstall_success", PageId::UninstallPage, ElementId::Uninstall,
           callerPairs(keys, values, count));
}

void pharox_ffi_uninstall_fail(const char** keys, const char** values, size_t count)
{
    // No error argument exists here, so a cause of the failure has to come in as one of the
    // caller's pairs.
    report("uninstall_fail", PageId::UninstallPage, ElementId::Uninstall,
           callerPairs(keys, values, count));
}
}
