#pragma once

class RedDotService;

namespace lumiaro {

class LoginCoordinator;
class MainWindowManager;

/// Lets the login flow `login` open its pages, and then the room, through the host window's
/// navigator `windows`, and fetch and clear the program's `redDots`, which outlive it. Once at
/// start-up, before the first sign-in.
void linkLoginFlow(LoginCoordinator& login, MainWindowManager& windows, RedDotService& redDots);

}
