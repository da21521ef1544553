#include "app/instance/ThreadsEnd.h"

#include "core/log/Log.h"
#include "game/detect/HostGameWatch.h"
#include "net/NetworkAccess.h"

#include <QCoreApplication>

namespace lumiaro {

void endApplicationThreads(QCoreApplication& application)
{
    // Each waits for its thread as it goes.
    for (game::HostGameWatch* watch :
         application.findChildren<game::HostGameWatch*>(Qt::FindDirectChildrenOnly))
        delete watch;
    endSharedNetworkAccessManager();
    writeLog(LogInfo, "ExitTrace", "threads of the application ended");
}

}
