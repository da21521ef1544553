#include "sightkit/py/AdapterCode.h"

#include "sightkit/log/Log.h"
#include "sightkit/py/JsonScan.h"
#include "sightkit/py/MemoryModules.h"
#include "sightkit/util/ErrorOutput.h"

#include <tuple>

namespace grsdk {
namespace {

constexpr char kRpcClientModule[] = "adapters.rpc_client";
constexpr char kVersionLoaderModule[] = "adapters._version_loader";

bool isDebugFallbackKey(const std::string& versionKey)
{
    return versionKey.ends_with(std::string(":") + kDebugVersion);
}

bool isRemoteCall(PyEntryId entry)
{
    return entry == PyEntryId::InferDetect || entry == PyEntryId::InferOcr
           || entry == PyEntryId::InferVecsvc;
}

PyObject* presentOr(const PyRef& module, const std::string& message, std::string* error)
{
    if (!module)
        fail(error, message);
    return module.get();
}

}

AdapterCode::AdapterCode(bool debugMode)
    : m_debugMode(debugMode)
{
}

bool AdapterCode::importPackage(const std::string& entryModule, std::string* error)
{
    m_defaultModule.reset(
        PyImport_ImportModule(entryModule.empty() ? kDefaultEntryModule : entryModule.c_str()));
    if (!m_defaultModule)
        return failWithPythonError(error);
    m_rpcClient = importIfPresent(kRpcClientModule);
    m_versionLoader = importIfPresent(kVersionLoaderModule);
    return true;
}

bool AdapterCode::loadFolder(const std::string& versionKey, const std::string& dir,
                             std::string* error)
{
    if (!m_versionLoader)
        return fail(error, "version loader (adapters._version_loader) not loaded");
    PyRef version(PyObject_CallMethod(m_versionLoader.get(), "load_version", "ss",
                                      versionKey.c_str(), dir.c_str()));
    if (!store(versionKey, std::move(version), error))
        return false;
    prewarm(versionKey, dir);
    return true;
}

bool AdapterCode::loadBundles(const BundleFileMap& common, const BundleFileMap& game,
                              const std::string& versionKey, std::string* error)
{
    if (versionKey.empty())
        return fail(error, "LoadMemBundle: empty version_key");
    if (!installCommonBundle(common, error))
        return false;
    if (!m_versionLoader)
        m_versionLoader.reset(PyImport_ImportModule(kVersionLoaderModule));
    if (!m_versionLoader)
        return failWithPythonError(error);
    if (!m_defaultModule)
        m_defaultModule = importIfPresent(kDefaultEntryModule);
    if (!m_rpcClient)
        m_rpcClient = importIfPresent(kRpcClientModule);

    const PyRef files = codeFilesOf(game);
    if (!files)
        return failWithPythonError(error);
    PyRef version(PyObject_CallMethod(m_versionLoader.get(), "load_version_from_map", "sO",
                                      versionKey.c_str(), files.get()));
    if (!store(versionKey, std::move(version), error))
        return false;
    GRSDK_LOG(Info, "py", "LoadMemBundle ok version_key=%s common=%zu game=%zu", versionKey.c_str(),
              common.size(), game.size());
    return true;
}

void AdapterCode::unload(const std::string& versionKey)
{
    if (!m_versions.contains(versionKey))
        return;
    Py_XDECREF(
        PyObject_CallMethod(m_versionLoader.get(), "unload_version", "s", versionKey.c_str()));
    PyErr_Clear();
    m_versions.erase(versionKey);
}

bool AdapterCode::call(PyEntryId entry, const std::string& argsJson, std::string* result,
                       std::string* error) const
{
    PyObject* target = targetOf(entry, argsJson, error);
    if (!target)
        return false;
    const std::string name = pyEntryName(entry);
    const PyRef function(PyObject_GetAttrString(target, name.c_str()));
    PyErr_Clear();
    if (!function || !PyCallable_Check(function.get()))
        return fail(error, "adapter entry not callable: " + name);
    const PyRef argument = pyString(argsJson);
    if (!argument)
        return fail(error, "args_json is not valid UTF-8 for " + name + ": " + pythonErrorText());

    const PyRef answer(PyObject_CallOneArg(function.get(), argument.get()));
    Py_ssize_t size = 0;
    const char* text = answer ? PyUnicode_AsUTF8AndSize(answer.get(), &size) : nullptr;
    if (!text)
        return failWithPythonError(error);
    result->assign(text, static_cast<std::size_t>(size));
    return true;
}

void AdapterCode::abandon()
{
    for (PyRef* module : {&m_defaultModule, &m_rpcClient, &m_versionLoader})
        std::ignore = module->release();
    for (auto& [key, version] : m_versions)
        std::ignore = version.release();
}

bool AdapterCode::store(const std::string& versionKey, PyRef version, std::string* error)
{
    if (!version)
        return failWithPythonError(error);
    m_versions[versionKey] = std::move(version);
    return true;
}

void AdapterCode::prewarm(const std::string& versionKey, const std::string& dir) const
{
    if (!m_rpcClient)
        return;
    const PyRef done(
        PyObject_CallMethod(m_rpcClient.get(), "prewarm", "ss", versionKey.c_str(), dir.c_str()));
    if (done)
        return;
    PyErr_Clear();
    GRSDK_LOG(Warning, "py", "prewarm failed (ignored): version_key=%s dir=%s", versionKey.c_str(),
              dir.c_str());
}

PyObject* AdapterCode::resolveEntryModule(const std::string& versionKey, std::string* error) const
{
    if (versionKey.empty())
        return presentOr(m_defaultModule, "no default module (entry_module import failed)", error);
    if (const auto version = m_versions.find(versionKey); version != m_versions.end())
        return version->second.get();
    if (m_debugMode && isDebugFallbackKey(versionKey))
        return presentOr(m_defaultModule, "no default module for debug 0.0.0 fallback", error);
    fail(error, "version not loaded: " + versionKey);
    return nullptr;
}

PyObject* AdapterCode::targetOf(PyEntryId entry, const std::string& argsJson,
                                std::string* error) const
{
    if (!isRemoteCall(entry))
        return resolveEntryModule(scanJsonStringField(argsJson, "_version"), error);
    return presentOr(m_rpcClient, std::string("module not loaded for entry: ") + pyEntryName(entry),
                     error);
}

}
