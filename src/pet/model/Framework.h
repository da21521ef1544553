#pragma once

#include <cstddef>

namespace lumiaro::puppet {

/// The engine's memory source; its blocks hold the files the engine reads through its options.
class Allocator {
public:
    virtual ~Allocator() = default;
    virtual void* Allocate(std::size_t size) = 0;
    virtual void Deallocate(void* memory) = 0;
    virtual void* AllocateAligned(std::size_t size, unsigned alignment) = 0;
    virtual void DeallocateAligned(void* memory) = 0;
};

/// How the engine reaches its host: a log sink with a level, and a file loader for its own
/// files (the renderer's shader sources) whose blocks the release function frees.
struct FrameworkOption {
    using LogFunction = void (*)(const char* message);
    using LoadFileFunction = unsigned char* (*)(const char* path, unsigned* size);
    using ReleaseBytesFunction = void (*)(unsigned char* bytes);
    enum LogLevel { Verbose = 0, Debug, Info, Warning, Error, Off };

    LogFunction logFunction = nullptr;
    int loggingLevel = Verbose;
    LoadFileFunction loadFileFunction = nullptr;
    ReleaseBytesFunction releaseBytesFunction = nullptr;
};

/// Process-wide start of the engine. Each step runs once; later calls only log that it was done.
/// The option record must outlive the engine.
class Framework {
public:
    static bool StartUp(Allocator* allocator, const FrameworkOption* option);
    static void Initialize();
    static void Dispose();
    /// Forgets the allocator and the option so that a later StartUp begins again.
    static void CleanUp();
    static bool IsStarted();
    static bool IsInitialized();

    static void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static unsigned char* LoadFile(const char* path, unsigned* size);
    static void ReleaseBytes(unsigned char* bytes);
    /// Functions to run at Dispose, such as the renderer's release of its shaders.
    static void AtDispose(void (*release)());
};

}
