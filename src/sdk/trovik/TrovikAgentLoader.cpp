#include "sdk/trovik/TrovikAgent.h"

#include "platform/SharedLibrary.h"

#include <atomic>
#include <optional>

namespace Trovik {

namespace {

std::atomic<TrovikAgent*> g_loadedAgent{nullptr};

}

TrovikAgent* loadTrovikAgent(const std::filesystem::path& folder, std::string* error)
{
    const std::filesystem::path name = platform::SharedLibrary::fileName(kTrovikAgentLibrary);
    std::string reason;
    std::optional<platform::SharedLibrary> library;
    if (!folder.empty())
        library = platform::SharedLibrary::load(folder / name, &reason);
    if (!library)
        library = platform::SharedLibrary::load(name, &reason);
    if (!library) {
        if (error)
            *error = reason;
        return nullptr;
    }
    auto* create = library->function<CreateTrovikAgentFunction>(kCreateTrovikAgent);
    if (!create) {
        if (error)
            *error = library->file().string() + " has no " + kCreateTrovikAgent;
        return nullptr;
    }
    TrovikAgent* agent = create();
    if (!agent && error)
        *error = std::string(kCreateTrovikAgent) + " made no agent";
    if (agent)
        g_loadedAgent.store(agent);
    return agent;
}

TrovikAgent* loadedTrovikAgent()
{
    return g_loadedAgent.load();
}

}
