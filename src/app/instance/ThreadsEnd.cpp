#include "app/instance/ThreadsEnd.h"

#include "core/log/Log.h"
#include "game/detect/HostGameWatch.h"
#include "net/NetworkAccess.h"

namespace lumiaro {

void endApplicationThreads(game::HostGameWatch* gameWatch)
{
    // It waits for its thread as it goes.
    delete gameWatch;
    endSharedNetworkAccessManager();
    writeLog(LogInfo, "ExitTrace", "threads of the application ended");
}

}
