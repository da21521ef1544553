#include "sightkit/api/GrsdkConfig.h"

#include "sightkit/log/Log.h"
#include "sightkit/util/Bytes.h"
#include "sightkit/util/Files.h"
#include "sightkit/util/Settings.h"

#include <algorithm>

namespace grsdk {
namespace {

using TextMap = std::map<std::string, std::string>;

constexpr std::pair<const char*, std::string ModelFilePaths::*> kModelKeys[] = {
    {"yolo_param", &ModelFilePaths::yolo_param},
    {"yolo_bin", &ModelFilePaths::yolo_bin},
    {"classes", &ModelFilePaths::classes},
    {"rag_param", &ModelFilePaths::rag_param},
    {"rag_bin", &ModelFilePaths::rag_bin},
    {"hero_lib", &ModelFilePaths::hero_lib},
    {"skill_lib", &ModelFilePaths::skill_lib},
    {"skill_hog", &ModelFilePaths::skill_hog},
    {"ocr_det_param", &ModelFilePaths::ocr_det_param},
    {"ocr_det_bin", &ModelFilePaths::ocr_det_bin},
    {"ocr_rec_param", &ModelFilePaths::ocr_rec_param},
    {"ocr_rec_bin", &ModelFilePaths::ocr_rec_bin},
    {"ocr_dict", &ModelFilePaths::ocr_dict},
};

std::string settingOrVariable(const Json& config, const char* key, const char* variable)
{
    return firstNonEmpty({jsonGetString(config, key), environmentText(variable)});
}

PyBridgeConfig readBridgeConfig(const Json& config)
{
    PyBridgeConfig bridge;
    bridge.python_home = jsonGetString(config, "python_home");
    bridge.adapter_dir = jsonGetString(config, "adapter_dir");
    bridge.verify_signature = jsonGetString(config, "verify_signature") == "true";
    const std::string workers = settingOrVariable(config, "worker_num", "GRSDK_WORKER_NUM");
    bridge.worker_num = std::max(parseLeadingInt(workers).value_or(1), 1);
    const std::string debug = settingOrVariable(config, "pycode_debug", "GRSDK_PYCODE_DEBUG");
    bridge.pycode_debug = debug.empty() || debug == "true" || debug == "1";
    return bridge;
}

void readLocalSettings(const Json& local, InferBackendConfig& backend)
{
    backend.game_model_dir = jsonGetString(local, "game_model_dir");
    backend.common_models_dir = jsonGetString(local, "common_models_dir");
    backend.device = jsonGetString(local, "device", backend.device);
    for (const auto& [key, field] : kModelKeys) {
        backend.model_files.*field = firstNonEmpty(
            {jsonGetString(jsonMember(local, "files"), key), jsonGetString(local, key)});
    }
}

/// The string members of the inline object when it has any members, else those of the file's.
TextMap readTextMap(const Json& inlineValue, const Json& fileValue)
{
    const Json& object = inlineValue.is_object() && !inlineValue.empty() ? inlineValue : fileValue;
    TextMap map;
    if (!object.is_object())
        return map;
    for (const auto& [key, value] : object.items()) {
        if (value.is_string())
            map[key] = value.get<std::string>();
    }
    return map;
}

void readRemoteSettings(const Json& rpc, const Json& file, InferBackendConfig& backend)
{
    const auto text = [&](const char* key) {
        return firstNonEmpty({jsonGetString(rpc, key), jsonGetString(file, key)});
    };
    backend.detect_target = text("detect_target");
    backend.ocr_target = text("ocr_target");
    backend.vecsvc_target = text("vecsvc_target");
    backend.rag_backend = firstNonEmpty({text("rag_backend"), backend.rag_backend});
    if (const std::string timeout = text("timeout_ms"); !timeout.empty())
        backend.timeout_ms = parseLeadingInt(timeout).value_or(0);

    backend.rag_domain_map =
        readTextMap(jsonMember(rpc, "rag_domain_map"), jsonMember(file, "rag_domain_map"));
    // A file may give this map as a string that holds its JSON.
    backend.rag_backend_by_domain =
        readTextMap(jsonMember(rpc, "rag_backend_by_domain"),
                    parseJsonOrNull(jsonGetString(file, "rag_backend_by_domain")));

    if (const Json& info = jsonMember(rpc, "model_info"); info.is_object())
        backend.model_info = toJsonText(info);
    else if (file.contains("model_info"))
        backend.model_info = toJsonText(file["model_info"]);
}

Json applyProfile(const Json& file, const std::string& path)
{
    const std::string name = firstNonEmpty(
        {environmentText("GRSDK_RPC_PROFILE"), jsonStringOnly(file, "active_profile"), "prod"});
    const Json& defaults = jsonMember(file, "defaults");
    Json merged = defaults.is_object() ? defaults : Json::object();
    if (const Json& profile = jsonMember(jsonMember(file, "profiles"), name); profile.is_object()) {
        merged.update(profile);
    } else {
        GRSDK_LOG(Warning, "sdk", "rpc config profile '%s' not found in %s (using defaults only)",
                  name.c_str(), path.c_str());
    }
    merged["_profile"] = name;
    GRSDK_LOG(Info, "sdk", "rpc config loaded: file=%s profile=%s", path.c_str(), name.c_str());
    return merged;
}

}

GrsdkConfig readGrsdkConfig(std::string_view configJson)
{
    const Json json = parseJsonOrNull(configJson);
    GrsdkConfig config = readBridgeSettings(json);
    config.backend = readBackendConfig(json);
    return config;
}

GrsdkConfig readBridgeSettings(const Json& json)
{
    GrsdkConfig config;
    config.side = jsonGetString(json, "side", "server");
    config.py_mode =
        jsonGetString(json, "py_mode", config.side == "client" ? "embedded" : "worker_pool");
    config.bridge = readBridgeConfig(json);
    return config;
}

InferBackendConfig readBackendConfig(const Json& json)
{
    InferBackendConfig backend;
    readLocalSettings(jsonMember(json, "local"), backend);
    const Json& rpc = jsonMember(json, "rpc");
    const std::string filePath =
        firstNonEmpty({jsonGetString(rpc, "config_file"),
                       settingOrVariable(json, "config_file", "GRSDK_RPC_CONFIG")});
    readRemoteSettings(rpc, loadRpcConfigFile(filePath), backend);
    return backend;
}

Json loadRpcConfigFile(const std::string& path)
{
    if (path.empty())
        return nullptr;
    SecureBytes contents;
    if (!ReadEntireFile(path, &contents, nullptr)) {
        GRSDK_LOG(Warning, "sdk",
                  "rpc config_file not readable: %s (fallback to inline/env/default)",
                  path.c_str());
        return nullptr;
    }
    const Json file = parseJsonOrNull(asText(contents));
    if (!file.is_object()) {
        GRSDK_LOG(Warning, "sdk", "rpc config_file parse failed or not an object: %s",
                  path.c_str());
        return nullptr;
    }
    return applyProfile(file, path);
}

std::string rpcDefaultsOf(const InferBackendConfig& config)
{
    Json defaults{{"rag_backend", config.rag_backend}};
    setUnlessEmpty(defaults, "detect_target", config.detect_target);
    setUnlessEmpty(defaults, "ocr_target", config.ocr_target);
    setUnlessEmpty(defaults, "vecsvc_target", config.vecsvc_target);
    if (!config.rag_domain_map.empty())
        defaults["rag_domain_map"] = config.rag_domain_map;
    if (!config.rag_backend_by_domain.empty())
        defaults["rag_backend_by_domain"] = config.rag_backend_by_domain;
    if (config.timeout_ms > 0)
        defaults["timeout_ms"] = std::to_string(config.timeout_ms);
    if (Json info = parseJsonOrNull(config.model_info); info.is_object())
        defaults["model_info"] = std::move(info);
    return toJsonText(defaults);
}

}
