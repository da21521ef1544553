#include "app/links/OpenNavUrl.h"

#include "app/links/HostNavTarget.h"
#include "app/links/NavRouter.h"
#include "mainwindow/MainWindowManager.h"

namespace lumiaro {

int openNavUrl(const QString& url, int source)
{
    // Made on first use; it remembers the last link to drop a repeat, for the life of the process.
    static HostNavTarget target(MainWindowManager::instance());
    static NavRouter router(target);
    return router.dispatch(url, source);
}

}
