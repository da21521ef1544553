#pragma once

#include <Python.h>

#include <memory>
#include <string>
#include <string_view>

/// Ownership and errors of the Python C API. All but `GilLock` need the interpreter lock.
namespace grsdk {

/// Holds the interpreter lock, on any thread.
class GilLock {
public:
    GilLock() = default;
    ~GilLock() { PyGILState_Release(m_state); }
    GilLock(const GilLock&) = delete;
    GilLock& operator=(const GilLock&) = delete;

private:
    PyGILState_STATE m_state = PyGILState_Ensure();
};

struct PyDecRef {
    void operator()(PyObject* object) const { Py_DECREF(object); }
};

/// An owned reference.
using PyRef = std::unique_ptr<PyObject, PyDecRef>;

/// Null, with an error pending, when `utf8` is not UTF-8.
PyRef pyString(std::string_view utf8);

/// Null, with no error pending, when the module cannot be imported.
PyRef importIfPresent(const char* name);

/// Takes the pending Python error and describes it.
std::string pythonErrorText();

/// `fail` with the pending Python error, which is cleared.
bool failWithPythonError(std::string* error);

}
