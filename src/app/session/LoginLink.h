#pragma once

namespace lumiaro {

/// Lets the login flow open its pages, and then the room, through the host window's navigator.
/// Once at start-up, before the first sign-in.
void linkLoginFlow();

}
