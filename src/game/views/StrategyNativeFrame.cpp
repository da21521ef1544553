/*
 * Asks the platform layer for the window's frame style and for its absence from the task bar, and
 * does nothing while there is no native window.
 */
#include "game/views/StrategyNativeFrame.h"

#include "game/views/StrategyTexts.h"
#include "platform/desktop/FloatingWindow.h"
#include "platform/desktop/WindowFrame.h"
#include "ui/style/Palette.h"

#include <QWidget>
#include <QWindow>

namespace lumiaro {

StrategyNativeFrame::StrategyNativeFrame(QWidget& window)
    : m_window(window)
{
}

void StrategyNativeFrame::apply()
{
    QWindow* native = m_window.windowHandle();
    // The guard makes a call that arrives from within the style change return at once instead of
    // applying the style again.
    if (m_nativeFrameGuard || !native)
        return;
    m_nativeFrameGuard = true;
    m_roundedCorners = platform::applyFrameStyle(
        *native, {.shadow = true,
                  .dark = m_window.palette().color(QPalette::WindowText) == Palette::kWhite,
                  .cornerRadius = kFrameRadius});
    m_nativeFrameGuard = false;
}

std::optional<QString> StrategyNativeFrame::hideFromTaskbar() const
{
    QWindow* native = m_window.windowHandle();
    if (!native)
        return std::nullopt;
    const platform::TaskbarHiding result = platform::hideFromTaskbar(*native);
    // The style error comes first; a refresh error is told only when there was no style error.
    if (result.styleError != 0)
        return StrategyTexts::taskbarHidingFailed(result.styleError);
    if (result.refreshError != 0)
        return StrategyTexts::toolStyleRefreshFailed(result.refreshError);
    return std::nullopt;
}

}
