/*
 * Turns pointer positions in the widget into drag targets for the model manager. Initialize builds
 * the matrices from the window size and has to run before positions are converted; a press then
 * seeds the touch state, moves send targets and the release resets them.
 */
#include "pet/render/LAppTouchView.h"

#include "pet/model/LAppPlatform.h"
#include "pet/render/LAppDelegate.h"
#include "pet/render/LAppLive2DManager.h"

namespace lumiaro {

void LAppTouchView::Initialize()
{
    const LAppDelegate* delegate = LAppDelegate::GetInstance();
    const int w = delegate->GetWindowWidth();
    const int h = delegate->GetWindowHeight();
    // Avoids dividing by a zero height; matrices from an earlier call stay in place.
    if (w == 0 || h == 0)
        return;
    const float ratio = float(w) / float(h);
    m_viewMatrix.setScreenRect(-ratio, ratio, -1.0f, 1.0f);
    m_viewMatrix.scale(1.0f, 1.0f);

    m_deviceToScreen.loadIdentity();
    m_deviceToScreen.scaleRelative(2.0f / float(h), -2.0f / float(h));
    // Moves the origin to the centre and flips y. For 400 × 800, x runs from −0.5 to 0.5 and y
    // from 1 at the top to −1 at the bottom.
    m_deviceToScreen.translateRelative(-float(w) / 2.0f, -float(h) / 2.0f);

    m_viewMatrix.setMaxScale(2.0f);
    m_viewMatrix.setMinScale(0.8f);
    m_viewMatrix.setMaxScreenRect(-2.0f, 2.0f, -2.0f, 2.0f);
}

void LAppTouchView::TouchesBegan(float x, float y)
{
    // Seeds the last position too, so the first move targets the press point.
    m_touch.startX = m_touch.lastX = x;
    m_touch.startY = m_touch.lastY = y;
    m_touch.lastTouchDistance = -1;
    m_touch.singleTouch = true;
    m_touch.flipAvailable = true;
}

float LAppTouchView::TransformViewX(float x) const
{
    return m_viewMatrix.invertTransformX(m_deviceToScreen.transformX(x));
}

float LAppTouchView::TransformViewY(float y) const
{
    return m_viewMatrix.invertTransformY(m_deviceToScreen.transformY(y));
}

void LAppTouchView::OnTouchesMoved(float x, float y)
{
    // The target is where the pointer was at the previous event.
    const float viewX = TransformViewX(m_touch.lastX);
    const float viewY = TransformViewY(m_touch.lastY);
    m_touch.lastX = x;
    m_touch.lastY = y;
    m_touch.lastTouchDistance = -1;
    m_touch.singleTouch = true;
    LAppLive2DManager::GetInstance()->OnDrag(viewX, viewY);
}

void LAppTouchView::OnTouchesEnded()
{
    // Sends the target back to the origin.
    LAppLive2DManager::GetInstance()->OnDrag(0.0f, 0.0f);
    LAppPlatform::PrintLog("[APP]tap point: {x:%.2f y:%.2f}", TransformScreenX(m_touch.lastX),
                           TransformScreenY(m_touch.lastY));
}

}
