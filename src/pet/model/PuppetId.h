#pragma once

#include <string>
#include <string_view>

namespace lumiaro::puppet {

/// A parameter, part or drawable name, interned once per process. Two handles of the same name are
/// the same pointer, so handles compare in constant time; a default handle names nothing.
class PuppetId {
public:
    PuppetId() = default;
    const std::string& name() const;
    bool isNull() const { return m_name == nullptr; }
    friend bool operator==(PuppetId a, PuppetId b) { return a.m_name == b.m_name; }

private:
    friend PuppetId internId(std::string_view name);
    explicit PuppetId(const std::string* name)
        : m_name(name)
    {
    }
    const std::string* m_name = nullptr;
};

/// The handle of `name`; safe from any thread. Interned names live until the process ends.
PuppetId internId(std::string_view name);

}
