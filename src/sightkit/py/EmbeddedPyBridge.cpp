#include "sightkit/py/EmbeddedPyBridge.h"

#include "sightkit/log/Log.h"
#include "sightkit/py/AdapterCode.h"
#include "sightkit/py/FrameModule.h"
#include "sightkit/py/Interpreter.h"
#include "sightkit/py/SearchPaths.h"
#include "sightkit/util/ErrorOutput.h"

namespace grsdk {

EmbeddedPyBridge::EmbeddedPyBridge() = default;

EmbeddedPyBridge::~EmbeddedPyBridge()
{
    Shutdown();
}

template <typename Operation>
bool EmbeddedPyBridge::withCode(std::string* error, Operation operation)
{
    const std::lock_guard lock(m_mutex);
    if (!m_initialized)
        return fail(error, "bridge not initialized");
    const GilLock gil;
    return operation(*m_code);
}

bool EmbeddedPyBridge::Init(const PyBridgeConfig& config, std::string* error)
{
    const std::lock_guard lock(m_mutex);
    if (m_initialized)
        return true;
    if (!startInterpreter(config.python_home, config.unbuffered_stdio, error))
        return false;

    const GilLock gil;
    frame_module::install();
    appendPathList(adapterSearchPaths(config.adapter_dir));
    auto code = std::make_unique<AdapterCode>(config.pycode_debug);
    if (config.adapter_dir.empty())
        GRSDK_LOG(Info, "py", "adapter_dir empty; waiting for LoadMemBundle");
    else if (!code->importPackage(config.entry_module, error))
        return false;
    m_code = std::move(code);
    m_initialized = true;
    return true;
}

bool EmbeddedPyBridge::LoadVersion(const std::string& versionKey, const std::string& dir,
                                   std::string* error)
{
    return withCode(error,
                    [&](AdapterCode& code) { return code.loadFolder(versionKey, dir, error); });
}

bool EmbeddedPyBridge::UnloadVersion(const std::string& versionKey, std::string* error)
{
    return withCode(error, [&](AdapterCode& code) {
        code.unload(versionKey);
        return true;
    });
}

bool EmbeddedPyBridge::LoadMemBundle(const BundleFileMap& common, const BundleFileMap& game,
                                     const std::string& versionKey, std::string* error)
{
    return withCode(error, [&](AdapterCode& code) {
        return code.loadBundles(common, game, versionKey, error);
    });
}

bool EmbeddedPyBridge::CallEntry(PyEntryId entry, const std::string& argsJson, int frameFd,
                                 std::string* result, std::string* error)
{
    return withCode(error, [&](AdapterCode& code) {
        frame_module::setFrameFd(frameFd);
        return code.call(entry, argsJson, result, error);
    });
}

bool EmbeddedPyBridge::BindBgraFrame(const std::uint8_t* data, int width, int height)
{
    if (!m_initialized)
        return false;
    const GilLock gil;
    frame_module::bindFrame(data, width, height);
    return true;
}

void EmbeddedPyBridge::Shutdown()
{
    const std::lock_guard lock(m_mutex);
    if (!m_initialized.exchange(false))
        return;
    if (!Py_IsInitialized()) {
        m_code->abandon();
        m_code.reset();
        return;
    }
    const GilLock gil;
    m_code.reset();
    frame_module::dropCopy();
}

}
