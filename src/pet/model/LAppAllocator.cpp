/*
 * Passes plain requests to malloc and free, and builds aligned blocks on top of them.
 */
#include "pet/model/LAppAllocator.h"

#include <cstdint>
#include <cstdlib>

namespace lumiaro {

void* LAppAllocator::Allocate(std::size_t size)
{
    return std::malloc(size);
}

void LAppAllocator::Deallocate(void* memory)
{
    std::free(memory);
}

void* LAppAllocator::AllocateAligned(std::size_t size, unsigned alignment)
{
    // Room for the 8 bytes in front and at most alignment − 1 of padding: with alignment 16, a
    // heap address ending in 0 gives an aligned block 16 bytes in.
    auto* block = static_cast<std::uint8_t*>(Allocate(size + alignment + 7));
    if (!block)
        return nullptr;
    std::uintptr_t aligned = reinterpret_cast<std::uintptr_t>(block) + 8;
    if (alignment > 0 && aligned % alignment != 0)
        aligned += alignment - aligned % alignment;
    reinterpret_cast<void**>(aligned)[-1] = block;
    return reinterpret_cast<void*>(aligned);
}

void LAppAllocator::DeallocateAligned(void* memory)
{
    if (memory)
        Deallocate(static_cast<void**>(memory)[-1]);
}

}
