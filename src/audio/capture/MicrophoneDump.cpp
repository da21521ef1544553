#include "audio/capture/MicrophoneDump.h"

namespace {

MicrophoneDump& slot()
{
    static MicrophoneDump dump;
    return dump;
}

}

void MicrophoneDump::install(MicrophoneDump dump)
{
    slot() = std::move(dump);
}

const MicrophoneDump& MicrophoneDump::installed()
{
    return slot();
}
