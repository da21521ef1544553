#pragma once

#include <QString>

#include <functional>

class QWidget;

/// What the membership page needs of the program around it, which this library cannot name:
/// the host window's page stack and the link router. `app/` fills it at start-up; a part left
/// empty is simply not offered.
struct MembershipPageHost {
    /// Shows the membership page in the host window: the one in its stack again, keeping the page
    /// on show to go back to, else a new page with `fromId`. Null when no host window can be made.
    std::function<QWidget*(int fromId)> showPage;
    /// Runs an in-program link through the router, or opens a web link in the browser.
    std::function<void(const QString& link)> openLink;

    static void install(MembershipPageHost host);
    static const MembershipPageHost& current();
};
