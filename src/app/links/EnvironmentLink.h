#pragma once

#include <functional>

class QObject;

namespace lumiaro {

class LoginCoordinator;

/// Does for the environment switch what the core cannot: shows the selection dialog over the
/// window that asked, signs the user out of `login` without opening the login page, deletes every
/// user's databases, and runs `restart` when the switch asks for it. The connections last as
/// long as `context`.
void linkEnvironment(QObject* context, LoginCoordinator& login, std::function<void()> restart);

}
