#pragma once

namespace platform {

/// The graphics context that the program's GL users share (the web engine, Qt Quick, the GL
/// widgets): the one Qt makes at the application's start under `Qt::AA_ShareOpenGLContexts`.
/// Making it loads and starts the GL driver, which took longer than anything else before the
/// first window, so it is made on first need: when a window that draws with GL gets its surface,
/// or at `shareGraphicsContextNow`, whichever comes first. Call once the application object exists,
/// in place of setting the attribute before it. GUI thread.
void shareGraphicsContextsOnFirstUse();

/// Loads the GL driver's libraries without starting the driver: most of the time that making the
/// shared context takes is the loading of those libraries, which any thread may do, so that
/// `shareGraphicsContextNow` then finds them loaded. Blocks while it loads. Any thread.
void loadGraphicsDriverLibraries();

/// Makes the shared context now unless it exists; false when the driver could make none. GUI
/// thread.
bool shareGraphicsContextNow();

}
