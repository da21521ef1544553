#pragma once

class RedDotService;

namespace lumiaro {

/// Lets the login flow open its pages, and then the room, through the host window's navigator,
/// and fetch and clear the program's `redDots`, which outlive it. Once at start-up, before the
/// first sign-in.
void linkLoginFlow(RedDotService& redDots);

}
