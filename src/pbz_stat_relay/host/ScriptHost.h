#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct lua_State;

namespace lumiaro::scripthost {

/// The game's scripting host: one Lua state with the standard libraries, in which mods run their
/// scripts and load native modules.
class ScriptHost {
public:
    ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;
    /// Closes the state; native modules that pinned themselves stay loaded.
    ~ScriptHost();

    /// `require` finds scripts ("?.lua") in `scripts` and native modules in `modules`, before the
    /// usual places.
    void addSearchFolders(const std::filesystem::path& scripts,
                          const std::filesystem::path& modules);
    /// Runs `chunk`; the error text when it fails.
    std::optional<std::string> run(std::string_view chunk, std::string_view chunkName);
    std::optional<std::string> runFile(const std::filesystem::path& script);
    /// Calls the global function `name` with `argument` when a script defined one; the error text
    /// when the call fails.
    std::optional<std::string> callIfDefined(const char* name, std::int64_t argument);

    lua_State* state() const { return m_state; }

private:
    std::optional<std::string> callProtected(int arguments);

    lua_State* m_state;
};

}
