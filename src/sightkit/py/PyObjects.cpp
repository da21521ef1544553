#include "sightkit/py/PyObjects.h"

#include "sightkit/util/ErrorOutput.h"

namespace grsdk {

PyRef pyString(std::string_view utf8)
{
    return PyRef(PyUnicode_FromStringAndSize(utf8.data(), static_cast<Py_ssize_t>(utf8.size())));
}

PyRef importIfPresent(const char* name)
{
    PyRef module(PyImport_ImportModule(name));
    PyErr_Clear();
    return module;
}

std::string pythonErrorText()
{
    const PyRef exception(PyErr_GetRaisedException());
    if (!exception)
        return "unknown python error";
    const PyRef description(PyObject_Str(exception.get()));
    const char* text = description ? PyUnicode_AsUTF8(description.get()) : nullptr;
    PyErr_Clear();
    return text ? text : "python error";
}

bool failWithPythonError(std::string* error)
{
    return fail(error, pythonErrorText());
}

}
