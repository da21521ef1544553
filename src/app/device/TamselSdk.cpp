#include "app/device/TamselSdk.h"

#include "core/log/Log.h"
#include "platform/Folders.h"
#include "platform/Program.h"
#include "platform/SharedLibrary.h"
#include "sdk/services/ServiceSettings.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kTag[] = "Tamsel";

void tamselLogSink(const char* line)
{
    if (line)
        writeLog(LogInfo, kTag, "%s", line);
}

// Made by a static initialiser before `main` runs, and never freed.
TamselSdk* const g_TamselSdk = TamselSdk::global();

}

TamselSdk* TamselSdk::global()
{
    static TamselSdk* const sdk = new TamselSdk;
    return sdk;
}

int TamselSdk::loadModule()
{
    if (m_module)
        return Ok;
    const std::filesystem::path program = platform::programFile();
    if (program.empty())
        return NoProgramPath;
    if (!program.has_parent_path())
        return NoProgramFolder;
    const std::filesystem::path file =
        program.parent_path() / platform::SharedLibrary::fileName(Tamsel::kLibrary);
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return LibraryMissing;
    std::optional<platform::SharedLibrary> library = platform::SharedLibrary::load(file);
    if (!library)
        return LoadFailed;
    // Loaded for the life of the process.
    m_module = new platform::SharedLibrary(std::move(*library));
    return Ok;
}

int TamselSdk::init(const QString& channelId, const std::map<std::string, std::string>& extraParams,
                    const std::string& version)
{
    std::lock_guard lock(m_initMutex);
    if (m_initialised)
        return Ok;
    if (const int loaded = loadModule(); loaded != Ok)
        return loaded;
    auto* initialise = m_module->function<Tamsel::InitFunction>(Tamsel::kInitExport);
    if (!initialise)
        return NoInitExport;
    // The device-id kit and the analytics kit share the program's key.
    const std::string appKey = lumiaro::ServiceSettings::current()->text("analytics/app_key");
    const std::string json = toJson(extraParams);
    const std::string channel = channelId.toStdString();
    if (initialise(appKey.c_str(), tamselLogSink, channel.c_str(), json.c_str(), version.c_str(),
                   false, "", "")
        != 0)
        return InitRefused;
    m_appKey = appKey;
    m_initialised = true;
    return Ok;
}

void TamselSdk::queryIds(Tamsel::IdCallback callback)
{
    {
        std::lock_guard lock(m_initMutex);
        if (!m_initialised)
            return;
    }
    std::lock_guard lock(m_idMutex);
    if (m_record.q36[0] == '\0') {
        if (auto* query = m_module->function<Tamsel::QueryFunction>(Tamsel::kQueryExport)) {
            Tamsel::TamselIdRecord buffer{};
            if (query(m_appKey.c_str(), &buffer, int(sizeof buffer)) == 0)
                m_record = buffer;
        }
    }
    if (!callback)
        return;
    if (m_record.q36[0] != '\0') {
        callback(&m_record);
        return;
    }
    if (auto* later = m_module->function<Tamsel::RegisterFunction>(Tamsel::kRegisterExport))
        later(m_appKey.c_str(), callback);
}

std::string TamselSdk::sdkVersion() const
{
    if (!m_module)
        return {};
    auto* version = m_module->function<Tamsel::VersionFunction>(Tamsel::kVersionExport);
    if (!version)
        return {};
    const char* text = version();
    return text ? text : "(null)";
}

std::string TamselSdk::jsonEscape(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '"':
            escaped += "\\\"";
            break;
        case '\\':
            escaped += "\\\\";
            break;
        case '\b':
            escaped += "\\b";
            break;
        case '\f':
            escaped += "\\f";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            if (c >= 0x01 && c <= 0x1f) {
                char unicode[8];
                std::snprintf(unicode, sizeof unicode, "\\u%04X", unsigned(c));
                escaped += unicode;
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}

std::string TamselSdk::toJson(const std::map<std::string, std::string>& params)
{
    if (params.empty())
        return {};
    std::string json = "{";
    for (const auto& [key, value] : params) {
        if (json.size() > 1)
            json += ',';
        json += '"' + key + "\":\"" + jsonEscape(value) + '"';
    }
    return json + '}';
}
