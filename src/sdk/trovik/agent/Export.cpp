#include "sdk/trovik/agent/CrashAgent.h"

extern "C" [[gnu::visibility("default")]] Trovik::TrovikAgent* CreateTrovikAgent()
{
    try {
        return &Trovik::CrashAgent::instance();
    } catch (...) {
        return nullptr;
    }
}
