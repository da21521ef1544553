#include "sightkit/py/WorkerPoolPyBridge.h"

namespace grsdk {

bool WorkerPoolPyBridge::Init(const PyBridgeConfig& config, std::string* error)
{
    // Like a new bridge: what an earlier Init loaded is dropped, and the configuration is read
    // anew.
    Shutdown();
    m_initCalled = true;
    return EmbeddedPyBridge::Init(config, error);
}

bool WorkerPoolPyBridge::LoadVersion(const std::string& versionKey, const std::string& dir,
                                     std::string* error)
{
    return m_initCalled && EmbeddedPyBridge::LoadVersion(versionKey, dir, error);
}

bool WorkerPoolPyBridge::UnloadVersion(const std::string& versionKey, std::string* error)
{
    return m_initCalled && EmbeddedPyBridge::UnloadVersion(versionKey, error);
}

bool WorkerPoolPyBridge::LoadMemBundle(const BundleFileMap& common, const BundleFileMap& game,
                                       const std::string& versionKey, std::string* error)
{
    return m_initCalled && EmbeddedPyBridge::LoadMemBundle(common, game, versionKey, error);
}

bool WorkerPoolPyBridge::CallEntry(PyEntryId entry, const std::string& argsJson, int frameFd,
                                   std::string* result, std::string* error)
{
    return m_initCalled && EmbeddedPyBridge::CallEntry(entry, argsJson, frameFd, result, error);
}

}
