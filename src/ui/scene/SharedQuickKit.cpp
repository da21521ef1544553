#include "ui/scene/SharedQuickKit.h"

#include "core/log/Log.h"
#include "ui/scene/QuickKit.h"

#include <QPluginLoader>

namespace {

constexpr const char* kPluginName = "lumiaro_quickkit";
constexpr const char* kTag = "QuickKit";

QuickKit* loadQuickKit()
{
    QPluginLoader loader(kPluginName);
    auto* kit = qobject_cast<QuickKit*>(loader.instance());
    if (!kit)
        writeLog(LogWarning, kTag, "the Qt Quick plug-in did not load: %s",
                 qUtf8Printable(loader.errorString()));
    return kit;
}

}

QuickKit* sharedQuickKit()
{
    static QuickKit* const kit = loadQuickKit();
    return kit;
}
