#pragma once

/// Round trips through the private desktop, for cases that must know the desktop has done what
/// input or the program set off before they look. Nothing tells the program that an event has
/// come or that the window manager has acted; an answer to a question of the program's own, which
/// comes after everything before it, does.
namespace desktop {

/// Waits until every event the X server has made for this program so far has been handled, those
/// the window manager acts on first too (a press it hands on, the moves of a window it drags);
/// false when the answer did not come in time. True at once without X.
bool roundTrip();

/// Two round trips: the first brings what the desktop has already made, the second the window
/// manager's answers to what the program asked of it on that (a move, a map, a raise). Fails the
/// case when the desktop does not answer.
void waitForDesktop();

}
