#pragma once

#include <string>

class QWidget;

namespace lumiaro::chatpage {

/// The analytics session of the chat page in the host window that `shownIn` is shown in; empty
/// outside one.
std::string chatPageSession(const QWidget* shownIn);

}
