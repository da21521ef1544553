#include "sightkit/py/Interpreter.h"

#include "sightkit/log/Log.h"
#include "sightkit/py/PyObjects.h"
#include "sightkit/py/SearchPaths.h"
#include "sightkit/util/ErrorOutput.h"
#include "sightkit/util/Files.h"
#include "sightkit/util/Settings.h"

#include <mutex>

namespace grsdk {
namespace {

using WideText = std::unique_ptr<wchar_t, decltype(&PyMem_RawFree)>;

/// The interpreter is preinitialised in UTF-8 mode, so its "locale" decoder reads UTF-8.
WideText toWide(const std::string& utf8)
{
    return {Py_DecodeLocale(utf8.c_str(), nullptr), PyMem_RawFree};
}

bool succeeded(const PyStatus& status, const char* fallbackMessage, std::string* error)
{
    return !PyStatus_Exception(status)
           || fail(error, status.err_msg ? status.err_msg : fallbackMessage);
}

bool preinitialize(std::string* error)
{
    PyPreConfig config;
    PyPreConfig_InitIsolatedConfig(&config);
    config.isolated = 0;
    config.utf8_mode = 1;
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer cannot see into Python's own arenas, and takes what they point to for leaks.
    config.allocator = PYMEM_ALLOCATOR_MALLOC;
#endif
    return succeeded(Py_PreInitialize(&config), "Py_PreInitialize failed", error);
}

bool appendSearchPath(PyConfig& config, const wchar_t* path, const char* failure,
                      std::string* error)
{
    config.module_search_paths_set = 1;
    return succeeded(PyWideStringList_Append(&config.module_search_paths, path), failure, error);
}

bool addSearchPath(PyConfig& config, const std::string& path, const char* failure,
                   std::string* error)
{
    const WideText wide = toWide(path);
    return wide ? appendSearchPath(config, wide.get(), failure, error) : fail(error, failure);
}

bool addSitePackages(PyConfig& config, std::string* error)
{
    const std::string sitePackages = environmentText(kSitePackagesVariable);
    if (sitePackages.empty())
        return true;
    // A folder that cannot be named to the interpreter is left out; the rest still starts.
    const WideText wide = toWide(sitePackages);
    if (!wide)
        return true;
    if (!appendSearchPath(config, wide.get(), "PyConfig site-packages failed", error))
        return false;
    GRSDK_LOG(Info, "py", "PyConfig.site-packages=%s", sitePackages.c_str());
    return true;
}

bool configureHome(PyConfig& config, const std::string& home, std::string* error)
{
    if (home.empty())
        return true;
    const WideText wideHome = toWide(home);
    if (!wideHome)
        return fail(error, "python_home utf-8 convert failed");
    const std::string archive = home + "/python" + std::to_string(PY_MAJOR_VERSION)
                                + std::to_string(PY_MINOR_VERSION) + ".zip";
    if (std::error_code ignored; !std::filesystem::exists(pathFromUtf8(archive), ignored)) {
        GRSDK_LOG(Info, "py", "no %s; using the system's standard library", archive.c_str());
        return true;
    }

    constexpr char pathsFailed[] = "PyConfig module_search_paths failed";
    if (!succeeded(PyConfig_SetString(&config, &config.home, wideHome.get()),
                   "PyConfig_SetString(home) failed", error)
        || !addSearchPath(config, archive, pathsFailed, error)
        || !appendSearchPath(config, wideHome.get(), pathsFailed, error)
        || !addSitePackages(config, error)) {
        return false;
    }
    GRSDK_LOG(Info, "py", "PyConfig.home=%s zip=%s", home.c_str(), archive.c_str());
    return true;
}

}

bool startInterpreter(const std::string& pythonHome, bool unbufferedStdio, std::string* error)
{
    static std::mutex starting;
    const std::lock_guard lock(starting);
    if (Py_IsInitialized())
        return true;
    if (!preinitialize(error))
        return false;

    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    const std::unique_ptr<PyConfig, decltype(&PyConfig_Clear)> clear(&config, PyConfig_Clear);
    config.use_environment = 0;
    config.parse_argv = 0;
    config.buffered_stdio = !unbufferedStdio;
    config.install_signal_handlers = 0;
    config.write_bytecode = 0;
    if (!configureHome(config, withoutTrailingSeparators(pythonHome), error)
        || !succeeded(Py_InitializeFromConfig(&config), "Py_InitializeFromConfig failed", error)) {
        return false;
    }
    PyEval_SaveThread();
    return true;
}

void appendPathList(const std::vector<std::string>& paths)
{
    PyObject* sysPath = PySys_GetObject("path");
    for (const std::string& path : paths) {
        const PyRef entry = pyString(path);
        if (sysPath && entry && PySequence_Contains(sysPath, entry.get()) == 0)
            PyList_Append(sysPath, entry.get());
        PyErr_Clear();
    }
}

}
