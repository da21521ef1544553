#pragma once

#include <QWidget>

#include <functional>
#include <utility>

namespace nexo::qz::common {
class ChatRoomInfo;
}

namespace lumiaro {

/// The host window's navigator as the login flow sees it: the flow opens its pages, and then the
/// room, through it. The application hands the login flow the program's navigator at start-up.
class LoginNavigator {
public:
    virtual ~LoginNavigator() = default;

    /// Makes the page that `build` makes, with the host window as its parent, the window's only
    /// page; every page before it is deleted. Null without a host window or a page.
    virtual QWidget* showBuiltPage(const std::function<QWidget*(QWidget* host)>& build) = 0;
    /// Un-minimises, shows, raises and activates the host window, if there is one.
    virtual void raiseHostWindow() = 0;
    /// Shows the room, keeping it when it is already the room of that character.
    virtual void openChatRoomWindow(const nexo::qz::common::ChatRoomInfo& room) = 0;
    /// Tears the host window down and closes the main socket (logout, shutdown).
    virtual void closeMainWs() = 0;

    /// A new page of type `Page`, built from `arguments` and the host window, as `showBuiltPage`.
    template <typename Page, typename... Arguments>
    Page* showPage(Arguments&&... arguments)
    {
        return static_cast<Page*>(showBuiltPage([&](QWidget* host) -> QWidget* {
            return new Page(std::forward<Arguments>(arguments)..., host);
        }));
    }
};

}
