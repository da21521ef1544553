#include "settings/pages/FileExplorerUtils.h"

#include "core/log/Log.h"
#include "platform/desktop/FileManager.h"

namespace FileExplorerUtils {

bool revealInExplorer(const QString& path)
{
    if (!platform::filemanager::showInFolder(path)) {
        writeLog(LogWarning, "FileExplorerUtils", "revealInExplorer: file not exist, path='%s'",
                 qUtf8Printable(path));
        return false;
    }
    return true;
}

}
