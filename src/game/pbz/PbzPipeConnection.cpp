#include "game/pbz/PbzPipeConnection.h"

#include "core/log/Log.h"

#include <algorithm>
#include <array>

namespace lumiaro {

namespace {

constexpr char kTag[] = "PBZGameDataReceiver";
constexpr std::size_t kReadChunkBytes = 16384;
/// One tick reads at most this many chunks; the rest waits in the pipe for the next.
constexpr int kReadsPerPoll = 4;

using platform::PipeError;

std::uint32_t codeOf(PipeError error)
{
    return static_cast<std::uint32_t>(error);
}

bool clientHasGone(PipeError error)
{
    return error == PipeError::BrokenPipe || error == PipeError::NoData
           || error == PipeError::PipeNotConnected;
}

}

PbzPipeConnection::PbzPipeConnection(platform::PipeServer pipe, PbzLineProcessor::Deliver deliver,
                                     const PbzReceiverTiming& timing)
    : m_pipe(std::move(pipe))
    , m_processor(std::move(deliver), timing)
{
}

bool PbzPipeConnection::poll()
{
    if (!m_connected) {
        const PipeError accepted = m_pipe.accept();
        if (accepted == PipeError::PipeListening)
            return true;
        if (accepted != PipeError::None) {
            writeLog(LogWarning, kTag, "pipe accept failed: %u", codeOf(accepted));
            return false;
        }
        m_connected = true;
        m_processor.resetStream();
    }
    m_processor.checkStale();
    return readAvailable();
}

bool PbzPipeConnection::readAvailable()
{
    std::array<char, kReadChunkBytes> chunk;
    for (int read = 0; read < kReadsPerPoll; ++read) {
        std::size_t available = 0;
        PipeError error = m_pipe.peek(available);
        std::size_t count = 0;
        if (error == PipeError::None) {
            if (available == 0)
                return true;
            error = m_pipe.read(std::span(chunk.data(), std::min(available, chunk.size())), count);
        }
        if (error == PipeError::Timeout) {
            writeLog(LogWarning, kTag, "disconnecting a writer that ended no line in time");
            return dropClient();
        }
        if (error != PipeError::None) {
            if (clientHasGone(error))
                return dropClient();
            writeLog(LogWarning, kTag, "pipe read failed: %u", codeOf(error));
            return false;
        }
        if (count == 0)
            return true;
        if (!m_processor.append(chunk.data(), static_cast<qsizetype>(count))) {
            writeLog(LogWarning, kTag, "disconnecting oversized or unterminated frame");
            return dropClient();
        }
    }
    return true;
}

bool PbzPipeConnection::dropClient()
{
    m_processor.resetStream();
    m_connected = false;
    return m_pipe.disconnect();
}

}
