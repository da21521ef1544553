#pragma once

#include "sightkit/py/IPyBridge.h"
#include "sightkit/py/PyObjects.h"

#include <string>
#include <unordered_map>

namespace grsdk {

/// The adapter modules and game versions that one bridge has loaded. Used and destroyed under the
/// interpreter lock; no operation leaves a Python error pending.
class AdapterCode {
public:
    explicit AdapterCode(bool debugMode);

    /// Imports the adapter package from sys.path, with `entryModule` as the default module.
    bool importPackage(const std::string& entryModule, std::string* error);

    bool loadFolder(const std::string& versionKey, const std::string& dir, std::string* error);
    bool loadBundles(const BundleFileMap& common, const BundleFileMap& game,
                     const std::string& versionKey, std::string* error);
    void unload(const std::string& versionKey);

    bool call(PyEntryId entry, const std::string& argsJson, std::string* result,
              std::string* error) const;

    /// Forgets every reference without touching Python, for a host that has finalised it.
    void abandon();

private:
    bool store(const std::string& versionKey, PyRef version, std::string* error);
    void prewarm(const std::string& versionKey, const std::string& dir) const;
    PyObject* resolveEntryModule(const std::string& versionKey, std::string* error) const;
    PyObject* targetOf(PyEntryId entry, const std::string& argsJson, std::string* error) const;

    bool m_debugMode;
    PyRef m_defaultModule;
    PyRef m_rpcClient;
    PyRef m_versionLoader;
    std::unordered_map<std::string, PyRef> m_versions;
};

}
