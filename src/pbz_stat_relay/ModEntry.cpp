// The module's entry: the scripting host calls it when a script requires "pbz_stat_relay".

#include "pbz_stat_relay/ExpectedHost.h"
#include "pbz_stat_relay/HostCheck.h"
#include "pbz_stat_relay/PbzGameDataSender.h"
#include "pbz_stat_relay/host/Lua.h"
#include "platform/Debugger.h"
#include "platform/LoadedLibrary.h"

#include <string>

using lumiaro::pbz::PbzGameDataSender;
using RC::LuaMadeSimple::Lua;

namespace {

/// One line of debug output; the output adds the line feed.
constexpr std::string_view kRejectedHostLine = "PBZStatRelay: rejected incompatible UE4SS binary";

/// The sender that the script functions share, made on first use. It and its thread live until
/// the process ends: the thread may still run while the process winds down.
PbzGameDataSender& moduleSender()
{
    static PbzGameDataSender* const sender = new PbzGameDataSender;
    return *sender;
}

int startSender(const Lua& lua)
{
    bool started = false;
    try {
        if (lua.is_string(1)) {
            std::string name(lua.get_string(1));
            if (name.empty())
                name = lumiaro::pbz::defaultPipeName();
            // A name that is not valid UTF-8 is refused by `start`.
            started = moduleSender().start(name);
        }
    } catch (...) {
        started = false;
    }
    lua.set_bool(started);
    return 1;
}

int publishLine(const Lua& lua)
{
    bool taken = false;
    try {
        taken = lua.is_string(1) && moduleSender().publish(lua.get_string(1));
    } catch (...) {
        taken = false;
    }
    lua.set_bool(taken);
    return 1;
}

int senderStatus(const Lua& lua)
{
    const std::string text = moduleSender().statusText();
    lua.set_string(text.data(), text.size());
    return 1;
}

int closeSender(const Lua& lua)
{
    moduleSender().close();
    lua.set_bool(true);
    return 1;
}

int openModule(lua_State* state)
{
    if (!lumiaro::pbz::isExpectedHost(lumiaro::pbz::kHostLibraryName,
                                      lumiaro::pbz::kExpectedHostDigest)) {
        platform::writeDebuggerOutput(kRejectedHostLine.data(), kRejectedHostLine.size());
        return 0;
    }
    // The sender's thread outlives the script state that loaded the module.
    if (!platform::pinLibraryContaining(reinterpret_cast<const void*>(&openModule)))
        return 0;
    const Lua lua(state);
    lua.register_function("PBZGameDataStart", startSender);
    lua.register_function("PBZGameDataPublish", publishLine);
    lua.register_function("PBZGameDataStatus", senderStatus);
    lua.register_function("PBZGameDataClose", closeSender);
    lua.set_bool(true);
    return 1;
}

}

extern "C" int luaopen_pbz_stat_relay(lua_State* state)
{
    try {
        return openModule(state);
    } catch (...) {
        return 0;
    }
}
