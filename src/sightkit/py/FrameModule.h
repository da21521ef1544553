#pragma once

#include <cstdint>

/// The built-in Python module "grsdk_frame", through which adapter code reads the calling thread's
/// frame. Every function here needs the interpreter lock.
namespace grsdk::frame_module {

/// Puts the module into sys.modules.
void install();

/// Borrows a packed BGRA frame until the next call on this thread; null ends the binding.
void bindFrame(const std::uint8_t* data, int width, int height);

/// Releases the copy of the pixels that Python asked for on this thread, if it did.
void dropCopy();

void setFrameFd(int frameFd);

}
