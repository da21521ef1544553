#include "sightkit/py/IPyBridge.h"

#include "sightkit/py/EmbeddedPyBridge.h"
#include "sightkit/py/WorkerPoolPyBridge.h"

#include <array>

namespace grsdk {

const char* pyEntryName(PyEntryId entry)
{
    constexpr std::array names{
        "get_adapter_version", "route",        "plan_crops",   "decide_recog_tasks", "assemble",
        "build_output",        "reload_games", "infer_detect", "infer_ocr",          "infer_vecsvc",
    };
    const auto index = static_cast<std::size_t>(entry);
    return index < names.size() ? names[index] : "unknown";
}

std::unique_ptr<IPyBridge> makePyBridge(std::string_view pyMode)
{
    if (pyMode == "worker_pool")
        return std::make_unique<WorkerPoolPyBridge>();
    return std::make_unique<EmbeddedPyBridge>();
}

}
