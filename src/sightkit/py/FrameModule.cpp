#include "sightkit/py/FrameModule.h"

#include "sightkit/py/IPyBridge.h"
#include "sightkit/py/PyObjects.h"

namespace grsdk::frame_module {
namespace {

constexpr char kModuleName[] = "grsdk_frame";
constexpr Py_ssize_t kBytesPerPixel = 4;

struct BoundFrameState {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    unsigned long long sequence = 0;
    int frameFd = kNoFrameFd;
    /// Owned, but not a PyRef: a thread ends without the interpreter lock.
    PyObject* copy = nullptr;
};

thread_local BoundFrameState frame;

PyObject* takeFrameFd(PyObject*, PyObject*)
{
    return PyLong_FromLong(frame.frameFd);
}

PyObject* takeFrameBgra(PyObject*, PyObject*)
{
    if (!frame.copy && frame.data && frame.width > 0 && frame.height > 0) {
        frame.copy =
            Py_BuildValue("(y#iiK)", frame.data, kBytesPerPixel * frame.width * frame.height,
                          frame.width, frame.height, frame.sequence);
        PyErr_Clear();
    }
    return Py_NewRef(frame.copy ? frame.copy : Py_None);
}

PyMethodDef methods[] = {
    {"take_frame_fd", takeFrameFd, METH_NOARGS,
     "return current request frame fd (memfd); -1 if none"},
    {"take_frame_bgra", takeFrameBgra, METH_NOARGS,
     "return (bytes, width, height, seq) copy of the bound BGRA frame; None if none"},
    {},
};

PyModuleDef definition = {
    PyModuleDef_HEAD_INIT, kModuleName, nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr,
};

}

void install()
{
    if (const PyRef module{PyModule_Create(&definition)})
        PyDict_SetItemString(PyImport_GetModuleDict(), kModuleName, module.get());
    PyErr_Clear();
}

void bindFrame(const std::uint8_t* data, int width, int height)
{
    dropCopy();
    frame.data = data;
    frame.width = data ? width : 0;
    frame.height = data ? height : 0;
    if (data)
        ++frame.sequence;
}

void dropCopy()
{
    Py_CLEAR(frame.copy);
}

void setFrameFd(int frameFd)
{
    frame.frameFd = frameFd;
}

}
