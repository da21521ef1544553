#pragma once

class RedDotService;
class SettingsSyncService;

namespace lumiaro {

/// Lets the login flow open its pages, and then the room, through the host window's navigator,
/// fetch and clear the program's `redDots`, and download and forget the user's settings through
/// `sync`; both outlive it. Once at start-up, before the first sign-in.
void linkLoginFlow(RedDotService& redDots, SettingsSyncService& sync);

}
