#pragma once

#include "game/pbz/PbzLineProcessor.h"
#include "platform/LocalPipe.h"

namespace lumiaro {

/// One instance of the game-data pipe and the client it serves, polled from the receiver's thread.
class PbzPipeConnection {
public:
    PbzPipeConnection(platform::PipeServer pipe, PbzLineProcessor::Deliver deliver,
                      const PbzReceiverTiming& timing);

    /// Accepts a client, reads what it sent and hands on its lines, without waiting. False when
    /// the instance must be closed and made again.
    bool poll();

private:
    bool readAvailable();
    /// Lets the client go; false when the instance cannot serve the next one.
    bool dropClient();

    platform::PipeServer m_pipe;
    bool m_connected = false;
    PbzLineProcessor m_processor;
};

}
