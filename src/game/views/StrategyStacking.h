#pragma once

class QWidget;

namespace lumiaro {

/// The order of the strategy windows among the program's other windows that float over a game:
/// the strategy windows stay above the game and their bars above them, and the float ball and its
/// popups stay above all of them, in their own order. GUI thread.
namespace StrategyStacking {

/// Whether `widget` belongs to the float ball or one of its popups, which stay above the
/// strategy windows.
bool isFloatPopupWindow(const QWidget* widget);

/// Lifts each strategy window's bars above their window, and the float popups above the strategy
/// windows when the lowest of them lies below one. Re-entry does nothing.
void raiseFloatPopupsAbove();

}

}
