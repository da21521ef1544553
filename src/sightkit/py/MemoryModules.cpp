#include "sightkit/py/MemoryModules.h"

#include "sightkit/util/Bytes.h"
#include "sightkit/util/ErrorOutput.h"

#include <marshal.h>

namespace grsdk {
namespace {

constexpr char kPackage[] = "adapters";
constexpr char kPackageFolder[] = "<bundle>/adapters";
constexpr char kFinderModule[] = "adapters._mem_bundle";
constexpr std::size_t kPycHeaderSize = 16;

PyRef unmarshalCode(ByteView pyc, std::string* error)
{
    if (pyc.size() < kPycHeaderSize) {
        fail(error, "truncated pyc");
        return nullptr;
    }
    // Byte code of another Python version unmarshals well and then crashes the interpreter.
    if (littleEndian(pyc, 0, 4) != static_cast<std::uint32_t>(PyImport_GetMagicNumber())) {
        fail(error, "pyc was compiled for another Python version");
        return nullptr;
    }
    const std::string_view body = asText(pyc.subspan(kPycHeaderSize));
    PyRef code(PyMarshal_ReadObjectFromString(body.data(), static_cast<Py_ssize_t>(body.size())));
    if (!code) {
        failWithPythonError(error);
    } else if (!PyCode_Check(code.get())) {
        fail(error, "pyc holds no code");
        code.reset();
    }
    return code;
}

PyRef compileSource(SecureBytes source, const std::string& fileName, std::string* error)
{
    source.push_back(0);
    PyRef code(Py_CompileString(asText(source).data(), fileName.c_str(), Py_file_input));
    if (!code)
        failWithPythonError(error);
    return code;
}

/// A module whose code raises is taken out of sys.modules again, so that the next load starts anew.
bool runModuleCode(const char* name, const SecureBytes& bytes, bool compiled,
                   const std::string& fileName, std::string* error)
{
    const PyRef code =
        compiled ? unmarshalCode(bytes, error) : compileSource(bytes, fileName, error);
    if (!code)
        return false;
    const PyRef module(PyImport_ExecCodeModuleEx(name, code.get(), fileName.c_str()));
    return module || failWithPythonError(error);
}

bool registerPackage(std::string* error)
{
    const PyRef package(PyImport_AddModuleRef(kPackage));
    const PyRef attributes(package
                               ? Py_BuildValue("{s:s,s:s,s:[s]}", "__file__", kPackageFolder,
                                               "__package__", kPackage, "__path__", kPackageFolder)
                               : nullptr);
    return (attributes && PyDict_Update(PyModule_GetDict(package.get()), attributes.get()) == 0)
           || failWithPythonError(error);
}

bool runFinderModule(const BundleFileMap& common, std::string* error)
{
    auto file = common.find("adapters/_mem_bundle.pyc");
    const bool compiled = file != common.end();
    if (!compiled)
        file = common.find("adapters/_mem_bundle.py");
    if (file == common.end())
        return fail(error, "bundle missing adapters/_mem_bundle.py(c)");
    return registerPackage(error)
           && runModuleCode(kFinderModule, file->second, compiled, "<bundle>/" + file->first,
                            error);
}

}

PyRef codeFilesOf(const BundleFileMap& bundle)
{
    PyRef files(PyDict_New());
    for (const auto& [path, contents] : bundle) {
        if (!files || path.starts_with("models/") || path.starts_with("common_models/"))
            continue;
        const PyRef bytes(PyBytes_FromStringAndSize(asText(contents).data(),
                                                    static_cast<Py_ssize_t>(contents.size())));
        if (!bytes || PyDict_SetItemString(files.get(), path.c_str(), bytes.get()) != 0)
            return nullptr;
    }
    return files;
}

bool installCommonBundle(const BundleFileMap& common, std::string* error)
{
    if (!importIfPresent(kFinderModule) && !runFinderModule(common, error))
        return false;
    const PyRef finder(PyImport_ImportModule(kFinderModule));
    const PyRef files = finder ? codeFilesOf(common) : nullptr;
    const PyRef installed(
        files ? PyObject_CallMethod(finder.get(), "install_common", "O", files.get()) : nullptr);
    return installed || failWithPythonError(error);
}

}
