#pragma once

// Plain GL calls for the files that also see Qt's GL classes: GLEW's header and Qt's cannot meet
// in one file, so these take and return plain numbers and are defined on GLEW's side.

#include <string>

namespace lumiaro::gl {

/// glewInit on the current context; true for GLEW_OK.
bool initGlew();
/// Whether GLEW saw OpenGL 2.1 and the pixel-buffer entry points resolved.
bool hasPixelBuffers();
void setLinearTextureFilters();
void enablePremultipliedBlend();
void finish();
/// Hands what was drawn to the rasteriser without waiting for it.
void flush();
std::string versionString();
/// GL_RENDERER, such as the software rasteriser's name.
std::string rendererString();
struct ContextInfo {
    int major = 0;
    int minor = 0;
    int profileMask = 0;
};
ContextInfo contextInfo();

void viewport(int width, int height);
/// Transparent black over colour (and depth, where a buffer has one).
void clearTransparent();

/// Premultiplied BGRA rows, bottom row first, into `out` (width × 4 bytes a row, packed by 4).
void readPixelsBgra(int width, int height, void* out);
/// The same for the rectangle at `x`, `y` (from the bottom left) of `width` × `height`, its rows
/// `rowPixels` apart in `out`.
void readPixelsBgra(int x, int y, int width, int height, int rowPixels, void* out);
/// Two pixel-pack buffers of `bytes` each; false when either could not be made.
bool createPackBuffers(unsigned (&names)[2], long long bytes);
void deletePackBuffers(unsigned (&names)[2]);
/// Starts an asynchronous read of the framebuffer into `buffer`.
void readPixelsIntoPackBuffer(unsigned buffer, int width, int height);
/// Maps `buffer` for reading, hands its bytes to `copy`, unmaps. False when it did not map.
bool mapPackBuffer(unsigned buffer, void (*copy)(const unsigned char*, void*), void* context);
void unbindPackBuffer();

}
