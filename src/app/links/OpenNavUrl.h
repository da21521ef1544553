#pragma once

#include <QString>

#include <functional>

class AppLaunchReporter;

namespace lumiaro {

class MainWindowManager;

/// Sets the link router up over the navigator `windows`, before the first link, with
/// `activate`, the application's way to the front, and `launches`, which hears the hot launch
/// when there is no application (`HostNavTarget`); a new set-up starts a router afresh. GUI
/// thread.
void setUpNavLinks(MainWindowManager& windows, std::function<bool(int source)> activate = {},
                   AppLaunchReporter* launches = nullptr);

/// Lets the router and its navigator go: links are `Rejected` until the next set-up. For whoever
/// set the router up over a navigator that ends before the program does, as a test case does.
/// GUI thread.
void resetNavLinks();

/// The program's one way into its link router: web links open in the browser, in-program links
/// run their route over the host window. `source` is the hot-launch trigger that brought the
/// link. The router's result code (`NavRouter::Result`); `Rejected` while no navigator is set up.
/// GUI thread.
int openNavUrl(const QString& url, int source);

}
