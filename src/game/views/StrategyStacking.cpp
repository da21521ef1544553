/*
 * Brings the program's floating windows back into order through the platform's stacking calls.
 * `raiseFloatPopupsAbove` sorts the visible top-level windows into float popups and strategy
 * windows with what they own, lifting an owned window that lies under its owner. It then looks at
 * the whole order and raises the popups if needed, and moves the strategy windows down where
 * raising did not suffice.
 */
#include "game/views/StrategyStacking.h"

#include "core/log/Log.h"
#include "game/views/StrategyGeometry.h"
#include "platform/desktop/WindowStacking.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace lumiaro::StrategyStacking {
namespace {

constexpr const char* kLogTag = "GameStrategyWidget";
// Matched as text by `inherits`, so it must equal the class's full name with its namespace.
constexpr const char* kStrategyClass = "lumiaro::GameStrategyWidget";

/// Lifts `window` to the top of the windows kept above the others.
void makeTopMost(QWindow& window)
{
    if (const int error = platform::raiseToTop(window); error != 0)
        writeLog(LogWarning, kLogTag, "Failed to update window stacking: error=%lu",
                 static_cast<unsigned long>(error));
}

bool isStrategyWindow(const QWidget* widget)
{
    return widget->inherits(kStrategyClass);
}

}

bool isFloatPopupWindow(const QWidget* widget)
{
    // The nearest match on the way up decides: a widget inside a strategy window is no float
    // popup, even if that window has the ball as its parent.
    for (const QWidget* each = widget; each; each = each->parentWidget()) {
        if (isStrategyWindow(each))
            return false;
        if (each->inherits("VyrPopupBall") || each->inherits("PopupMiniMenuBar"))
            return true;
    }
    return widget
           && (widget->inherits("ActionPopup") || widget->inherits("DialogModePopup")
               || widget->inherits("FunctionSelectPopup"));
}

void raiseFloatPopupsAbove()
{
    static bool running = false;
    if (running)
        return;
    running = true;
    std::vector<QWindow*> popups;
    std::vector<QWindow*> strategy;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A widget without a window handle has no native window to stack yet.
        if (!top->isVisible() || top->isMinimized() || !top->windowHandle())
            continue;
        if (isFloatPopupWindow(top)) {
            popups.push_back(top->windowHandle());
            continue;
        }
        QWidget* owner = top;
        while (owner && !isStrategyWindow(owner))
            owner = owner->parentWidget();
        if (!owner)
            continue;
        strategy.push_back(top->windowHandle());
        if (top != owner && owner->isVisible() && owner->windowHandle()) {
            QWindow* pair[] = {top->windowHandle(), owner->windowHandle()};
            const auto order = platform::stackingOrder(pair);
            // The order runs from the lowest window up, so the owned window in front means it lies
            // under its owner. A result with fewer than two windows tells nothing and is left
            // alone.
            if (order.size() == 2 && order.front() == top->windowHandle())
                makeTopMost(*top->windowHandle());
        }
    }
    if (!popups.empty() && !strategy.empty()) {
        std::vector<QWindow*> all = popups;
        all.insert(all.end(), strategy.begin(), strategy.end());
        const std::vector<QWindow*> order = platform::stackingOrder(all);
        std::vector<bool> isPopup;
        for (QWindow* each : order)
            isPopup.push_back(std::find(popups.begin(), popups.end(), each) != popups.end());
        if (strategyCoversPopups(isPopup)) {
            // Raised from the lowest up, so the last one raised was the highest before and the
            // popups keep their own order.
            for (std::size_t i = 0; i < order.size(); ++i) {
                if (isPopup[i])
                    makeTopMost(*order[i]);
            }
            // A popup that the desktop manages stays below the windows it does not; the strategy
            // windows then go below the lowest popup, in their own order.
            const std::vector<QWindow*> after = platform::stackingOrder(all);
            const auto lowest = std::find_if(after.begin(), after.end(), [&](QWindow* each) {
                return std::find(popups.begin(), popups.end(), each) != popups.end();
            });
            // Looks from the lowest popup upwards: popup, strategy, popup still needs the next
            // step, while strategy, popup, popup is done.
            if (lowest != after.end() && std::any_of(lowest, after.end(), [&](QWindow* each) {
                    return std::find(strategy.begin(), strategy.end(), each) != strategy.end();
                })) {
                // Also from the lowest up: with strategy windows A and B, A goes under the popup
                // first and B then between them, giving A, B, popup.
                for (QWindow* each : after) {
                    if (std::find(strategy.begin(), strategy.end(), each) != strategy.end())
                        platform::stackBelow(*each, **lowest);
                }
            }
        }
    }
    running = false;
}

}
