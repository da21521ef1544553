#pragma once

namespace platform {

/// The graphics context that the program's GL users share (the web engine, Qt Quick, the GL
/// widgets): the one Qt makes at the application's start under `Qt::AA_ShareOpenGLContexts`.
/// Making it loads and starts the GL driver, which took longer than anything else before the
/// first window, so it is made on first need: when a window that draws with GL gets its surface,
/// or at `shareGraphicsContextNow`, whichever comes first. Call once the application object exists,
/// in place of setting the attribute before it. GUI thread.
void shareGraphicsContextsOnFirstUse();

/// Caps at four the threads over which a software rasteriser spreads each frame, unless the
/// environment names their number (`LP_NUM_THREADS`). Left alone it starts one a core: the pet's
/// small idle frames then cost more in waking them all than they gain, while four still draw the
/// room at its pace. A graphics card's driver reads nothing of it. Call before any other thread
/// starts and before the GL driver loads.
void capSoftwareRasteriserThreads();

/// Loads the GL driver's libraries without starting the driver: most of the time that making the
/// shared context takes is the loading of those libraries, which any thread may do, so that
/// `shareGraphicsContextNow` then finds them loaded. Blocks while it loads. Any thread.
void loadGraphicsDriverLibraries();

/// Makes the shared context now unless it exists; false when the driver could make none. GUI
/// thread.
bool shareGraphicsContextNow();

}
