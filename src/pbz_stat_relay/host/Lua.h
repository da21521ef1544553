#pragma once

#include <cstdint>
#include <string_view>

struct lua_State;

namespace RC::LuaMadeSimple {

/// The host's view of one Lua state for a native module: it registers functions that scripts call
/// by name, reads their arguments and pushes their results.
class Lua {
public:
    /// Takes the arguments of the call it wraps and returns the number of results it pushed.
    using Function = int (*)(const Lua& lua);

    /// Bound to `state` for as long as the wrapper lives; owns nothing.
    explicit Lua(lua_State* state)
        : m_state(state)
    {
    }

    /// Scripts of this state can call `function` as the global `name` from now on.
    void register_function(std::string_view name, Function function) const;
    /// Whether argument `index` is a string (a number does not count).
    bool is_string(int index) const;
    /// The bytes of string argument `index`; valid until the function returns. Empty when the
    /// argument is no string.
    std::string_view get_string(int index) const;
    /// Pushes one boolean result.
    void set_bool(bool value) const;
    /// Pushes one string result of exactly `length` bytes.
    void set_string(const char* bytes, std::uint64_t length) const;

    lua_State* state() const { return m_state; }

private:
    lua_State* m_state;
};

}
