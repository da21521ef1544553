/*
 * Owns one Lua state and runs text chunks, script files and global functions in it. Loading pushes
 * a function, which callProtected then calls and so removes from the stack. Failures come back as
 * copied error text and success as nullopt, and each call leaves the stack at the height it found.
 */
#include "pbz_stat_relay/host/ScriptHost.h"

#include <lua.hpp>

#include <new>

namespace lumiaro::scripthost {

namespace {

void prependPath(lua_State* state, const char* field, const std::string& pattern)
{
    lua_getglobal(state, "package");
    lua_getfield(state, -1, field);
    // Joined before the pop, as lua_tostring's pointer is only good while its value is on the
    // stack. The new pattern goes first, so a later call's folder is searched before an earlier
    // one's.
    const std::string path = pattern + ";" + lua_tostring(state, -1);
    lua_pop(state, 1);
    lua_pushstring(state, path.c_str());
    lua_setfield(state, -2, field);
    lua_pop(state, 1);
}

}

ScriptHost::ScriptHost()
    : m_state(luaL_newstate())
{
    if (!m_state)
        throw std::bad_alloc();
    luaL_openlibs(m_state);
}

ScriptHost::~ScriptHost()
{
    lua_close(m_state);
}

void ScriptHost::addSearchFolders(const std::filesystem::path& scripts,
                                  const std::filesystem::path& modules)
{
    prependPath(m_state, "path", (scripts / "?.lua").string());
    prependPath(m_state, "cpath", (modules / "?.so").string());
}

std::optional<std::string> ScriptHost::run(std::string_view chunk, std::string_view chunkName)
{
    // The "=" makes Lua show the name as it stands in messages. Mode "t" below refuses precompiled
    // chunks.
    const std::string name = "=" + std::string(chunkName);
    if (luaL_loadbufferx(m_state, chunk.data(), chunk.size(), name.c_str(), "t") != LUA_OK) {
        std::string error = lua_tostring(m_state, -1);
        lua_pop(m_state, 1);
        return error;
    }
    return callProtected(0);
}

std::optional<std::string> ScriptHost::runFile(const std::filesystem::path& script)
{
    if (luaL_loadfilex(m_state, script.c_str(), "t") != LUA_OK) {
        std::string error = lua_tostring(m_state, -1);
        lua_pop(m_state, 1);
        return error;
    }
    return callProtected(0);
}

std::optional<std::string> ScriptHost::callIfDefined(const char* name, std::int64_t argument)
{
    // A missing global, or one that is not a function, counts as success.
    if (lua_getglobal(m_state, name) != LUA_TFUNCTION) {
        lua_pop(m_state, 1);
        return std::nullopt;
    }
    lua_pushinteger(m_state, argument);
    return callProtected(1);
}

std::optional<std::string> ScriptHost::callProtected(int arguments)
{
    if (lua_pcall(m_state, arguments, 0, 0) == LUA_OK)
        return std::nullopt;
    // Null when the error value is neither a string nor a number, such as a table.
    const char* text = lua_tostring(m_state, -1);
    std::string error = text ? text : "error object is not a string";
    lua_pop(m_state, 1);
    return error;
}

}
