// Writes raw bytes into a game-data pipe for the receiver's tests: it connects (retrying for up to
// five seconds), prints "connected", sends standard input as it comes, and after its end watches
// the connection. It prints "closed CODE" once the receiver has dropped it, or "open" when the
// receiver still holds it after LINGER_MS.
//
//   pbz_pipe_writer PIPE_NAME [LINGER_MS]

#include "platform/LocalPipe.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::optional<platform::PipeClient> connect(const std::string& name)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        platform::PipeError error = platform::PipeError::None;
        if (auto pipe = platform::PipeClient::open(name, error))
            return pipe;
        if (std::chrono::steady_clock::now() > deadline) {
            std::printf("failed %u\n", static_cast<unsigned>(error));
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms); // The receiver listens in its own time: tried again.
    }
}

void say(const char* text, platform::PipeError error)
{
    std::printf("%s %u\n", text, static_cast<unsigned>(error));
    std::fflush(stdout);
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: pbz_pipe_writer PIPE_NAME [LINGER_MS]\n");
        return 2;
    }
    const auto linger = std::chrono::milliseconds(argc > 2 ? std::stoi(argv[2]) : 3000);
    auto pipe = connect(argv[1]);
    if (!pipe)
        return 1;
    std::printf("connected\n");
    std::fflush(stdout);

    auto stop = platform::WaitableEvent::create(platform::WaitableEvent::Reset::Manual);
    char chunk[16384];
    for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) {
        if (const auto error = pipe->write(std::span(chunk, count), *stop, 5s);
            error != platform::PipeError::None) {
            say("closed", error);
            return 0;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + linger;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const auto error = pipe->write({}, *stop, 0ms); error != platform::PipeError::None) {
            say("closed", error);
            return 0;
        }
        std::this_thread::sleep_for(20ms); // Looks again whether the receiver let the pipe go.
    }
    std::printf("open\n");
    return 0;
}
