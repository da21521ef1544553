/*
 * Wraps OpenGL calls for code that cannot include GLEW's header. They act on the current context,
 * and `initGlew` has to run first because GLEW resolves the entry points there. For asynchronous
 * reads, pack buffers are created, filled by `readPixelsIntoPackBuffer` and later read through
 * `mapPackBuffer`; both leave the buffer bound until `unbindPackBuffer`.
 */
#include <GL/glew.h>

#include "pet/render/GlCalls.h"

namespace lumiaro::gl {

bool initGlew()
{
    // Must be set before glewInit; it makes GLEW load entry points that the driver does not
    // advertise.
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // A context without a window system drawable can report "no GLX display" while the entry
    // points are all loaded; what counts is that the core functions resolved.
    return result == GLEW_OK || (glGenBuffers != nullptr && glCreateShader != nullptr);
}

bool hasPixelBuffers()
{
    return GLEW_VERSION_2_1 && glGenBuffers != nullptr && glMapBuffer != nullptr;
}

void setLinearTextureFilters()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

void enablePremultipliedBlend()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void finish()
{
    glFinish();
}

void flush()
{
    glFlush();
}

std::string versionString()
{
    const GLubyte* v = glGetString(GL_VERSION);
    // glGetString returns null on failure, from which a std::string must not be built.
    return v ? reinterpret_cast<const char*>(v) : "null";
}

std::string rendererString()
{
    const GLubyte* v = glGetString(GL_RENDERER);
    return v ? reinterpret_cast<const char*>(v) : "null";
}

ContextInfo contextInfo()
{
    ContextInfo info;
    glGetIntegerv(GL_MAJOR_VERSION, &info.major);
    glGetIntegerv(GL_MINOR_VERSION, &info.minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &info.profileMask);
    // Contexts that do not know one of these queries raise an error and leave its field at 0.
    // Draining the queue keeps that from surfacing in a later check, and also discards errors
    // raised earlier.
    while (glGetError() != GL_NO_ERROR) {}
    return info;
}

void viewport(int width, int height)
{
    glViewport(0, 0, width, height);
}

void clearTransparent()
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
}

void readPixelsBgra(int width, int height, void* out)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out);
}

void readPixelsBgra(int x, int y, int width, int height, int rowPixels, void* out)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // With `rowPixels` 400, a rectangle 100 wide lands in rows 1600 bytes apart. The reset to 0
    // matters because the setting is context state and would stretch later full reads.
    glPixelStorei(GL_PACK_ROW_LENGTH, rowPixels);
    glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

bool createPackBuffers(unsigned (&names)[2], long long bytes)
{
    GLuint made[2] = {0, 0};
    glGenBuffers(2, made);
    for (GLuint name : made) {
        if (name == 0)
            continue;
        glBindBuffer(GL_PIXEL_PACK_BUFFER, name);
        glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The names are handed out even on failure, so `deletePackBuffers` can free a buffer that was
    // made alone.
    names[0] = made[0];
    names[1] = made[1];
    return made[0] != 0 && made[1] != 0;
}

void deletePackBuffers(unsigned (&names)[2])
{
    GLuint doomed[2] = {names[0], names[1]};
    // glDeleteBuffers ignores zero names, and zeroing them afterwards makes a repeated call do
    // nothing.
    if (doomed[0] || doomed[1])
        glDeleteBuffers(2, doomed);
    names[0] = names[1] = 0;
}

void readPixelsIntoPackBuffer(unsigned buffer, int width, int height)
{
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // With a pack buffer bound, the pointer is an offset into it, so null means its start. A plain
    // `readPixelsBgra` therefore needs the buffer unbound first.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
}

bool mapPackBuffer(unsigned buffer, void (*copy)(const unsigned char*, void*), void* context)
{
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    const auto* bytes =
        static_cast<const unsigned char*>(glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
    if (!bytes)
        return false;
    // The pointer is valid only until the unmap, so `copy` must not keep it.
    copy(bytes, context);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    return true;
}

void unbindPackBuffer()
{
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

}
