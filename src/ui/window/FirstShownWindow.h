#pragma once

#include <QObject>

#include <functional>

/// Runs `work` once, on a later turn of the event loop, after the first of the program's windows
/// has been shown on the screen: a window of the user's, not a tray icon's or a pop-up's, exposed
/// and so painted. Soon after the call when such a window is on the screen already. Nothing runs
/// when `context` is destroyed first. GUI thread only.
void runAfterFirstWindowShown(QObject* context, std::function<void()> work);
