#pragma once

#include "pet/model/Framework.h"
#include "pet/model/LAppAllocator.h"

#include <QSize>

class QOffscreenSurface;
class QOpenGLContext;

namespace lumiaro {

class LAppTouchView;
class LAppTextureManager;

/// The pet's process-wide model runtime: the engine's options and allocator, the view and the
/// texture manager, and the GL start-up of the renderer widget's context.
class LAppDelegate {
public:
    static LAppDelegate* GetInstance();
    /// Program exit: disposes the engine and deletes the delegate (its GL parts were released by
    /// the widget).
    static void ReleaseInstance();

    /// GL and engine start-up on the renderer widget's `context`, made current on its `surface`,
    /// for a widget of `size`; false when GLEW fails.
    bool Initialize(QOpenGLContext* context, QOffscreenSurface* surface, QSize size);
    void InitializeCubism(bool createManager);
    /// Deletes the texture manager, the view and the scene manager; the engine stays started.
    void ReleaseGlResources();

    /// Makes the texture manager when a released context took it, so that a model prepared before
    /// the next GL start-up still decodes its textures on the worker.
    void EnsureTextureManager();
    LAppTouchView* GetView() const { return m_view; }
    LAppTextureManager* GetTextureManager() const { return m_textureManager; }
    int GetWindowWidth() const { return m_windowWidth; }
    int GetWindowHeight() const { return m_windowHeight; }
    void SetWindowSize(int width, int height)
    {
        m_windowWidth = width;
        m_windowHeight = height;
    }
    bool IsPrewarmed() const { return m_prewarmed; }
    void SetPrewarmed(bool prewarmed) { m_prewarmed = prewarmed; }

private:
    LAppDelegate();
    ~LAppDelegate() = default;

    LAppAllocator m_allocator;
    puppet::FrameworkOption m_option;
    LAppTouchView* m_view = nullptr;
    LAppTextureManager* m_textureManager = nullptr;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
    bool m_prewarmed = false;
};

}
