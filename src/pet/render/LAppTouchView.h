#pragma once

#include "pet/model/Matrix44.h"

namespace lumiaro {

/// Maps widget positions to the view space and turns left-button drags into drag targets.
class LAppTouchView {
public:
    struct TouchState {
        float startX = 0;
        float startY = 0;
        float lastX = 0;
        float lastY = 0;
        float lastTouchDistance = -1;
        bool singleTouch = false;
        bool flipAvailable = false;
    };

    /// Sets both matrices up for the widget's current logical size; nothing when it is empty.
    void Initialize();
    void TouchesBegan(float x, float y);
    void OnTouchesMoved(float x, float y);
    void OnTouchesEnded();

    /// Widget position to screen space.
    float TransformScreenX(float x) const { return m_deviceToScreen.transformX(x); }
    float TransformScreenY(float y) const { return m_deviceToScreen.transformY(y); }
    /// Widget position to view space.
    float TransformViewX(float x) const;
    float TransformViewY(float y) const;

    const puppet::ViewMatrix& GetViewMatrix() const { return m_viewMatrix; }
    const TouchState& GetTouchState() const { return m_touch; }

private:
    TouchState m_touch;
    puppet::Matrix44 m_deviceToScreen;
    puppet::ViewMatrix m_viewMatrix;
};

}
