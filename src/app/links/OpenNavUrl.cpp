#include "app/links/OpenNavUrl.h"

#include "app/links/HostNavTarget.h"
#include "app/links/NavRouter.h"
#include "mainwindow/MainWindowManager.h"

#include <QPointer>

#include <memory>

namespace lumiaro {
namespace {

/// The router over the navigator it was set up with; it remembers the last link to drop a repeat
/// for as long as that navigator lives.
struct NavLinks {
    QPointer<MainWindowManager> windows;
    std::unique_ptr<HostNavTarget> target;
    std::unique_ptr<NavRouter> router;
};

NavLinks& navLinks()
{
    static NavLinks links;
    return links;
}

}

void setUpNavLinks(MainWindowManager& windows, std::function<bool(int source)> activate,
                   AppLaunchReporter* launches)
{
    NavLinks& links = navLinks();
    links.router.reset();
    links.target = std::make_unique<HostNavTarget>(windows, std::move(activate), launches);
    links.router = std::make_unique<NavRouter>(*links.target);
    links.windows = &windows;
}

void resetNavLinks()
{
    NavLinks& links = navLinks();
    links.windows.clear();
    links.router.reset();
    links.target.reset();
}

int openNavUrl(const QString& url, int source)
{
    NavLinks& links = navLinks();
    if (!links.windows || !links.router)
        return NavRouter::Rejected;
    return links.router->dispatch(url, source);
}

}
