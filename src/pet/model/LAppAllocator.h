#pragma once

#include "pet/model/Framework.h"

namespace lumiaro {

/// The engine's memory from the C heap; aligned blocks keep their heap block in the word before.
class LAppAllocator : public puppet::Allocator {
public:
    void* Allocate(std::size_t size) override;
    void Deallocate(void* memory) override;
    void* AllocateAligned(std::size_t size, unsigned alignment) override;
    void DeallocateAligned(void* memory) override;
};

}
