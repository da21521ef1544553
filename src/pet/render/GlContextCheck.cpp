/*
 * Asks Qt for the calling thread's current context; null gives false.
 */
#include "pet/render/GlContextCheck.h"

#include <QOpenGLContext>

namespace lumiaro {

bool hasCurrentGlContext()
{
    return QOpenGLContext::currentContext() != nullptr;
}

}
