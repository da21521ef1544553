/*
 * Wraps the Lua C API for module functions: registering copies a C++ function pointer into a
 * userdata held by a closure, and each script call enters the shared callRegistered, which reads
 * the pointer back and runs it on a wrapper of the calling state.
 */
#include "pbz_stat_relay/host/Lua.h"

#include <lua.hpp>

#include <cstring>
#include <string>

namespace RC::LuaMadeSimple {

namespace {

/// Calls the module function kept in the closure's one upvalue with a wrapper of the caller.
int callRegistered(lua_State* state)
{
    Lua::Function function = nullptr;
    std::memcpy(&function, lua_touserdata(state, lua_upvalueindex(1)), sizeof function);
    return function(Lua(state));
}

}

void Lua::register_function(std::string_view name, Function function) const
{
    // The pointer is copied as bytes because C++ does not guarantee that a function pointer fits
    // in a void*. As the closure's upvalue, the userdata lives as long as the closure.
    void* slot = lua_newuserdatauv(m_state, sizeof function, 0);
    std::memcpy(slot, &function, sizeof function);
    lua_pushcclosure(m_state, callRegistered, 1);
    lua_setglobal(m_state, std::string(name).c_str());
}

bool Lua::is_string(int index) const
{
    return lua_type(m_state, index) == LUA_TSTRING;
}

std::string_view Lua::get_string(int index) const
{
    // Checked first because lua_tolstring would convert a number to a string in place.
    if (!is_string(index))
        return {};
    std::size_t length = 0;
    const char* bytes = lua_tolstring(m_state, index, &length);
    return {bytes, length};
}

void Lua::set_bool(bool value) const
{
    lua_pushboolean(m_state, value ? 1 : 0);
}

void Lua::set_string(const char* bytes, std::uint64_t length) const
{
    lua_pushlstring(m_state, bytes, static_cast<std::size_t>(length));
}

}
