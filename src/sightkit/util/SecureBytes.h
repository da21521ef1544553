#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace grsdk {

/// Writes zeros in a way that the compiler cannot drop.
void secureWipe(void* data, std::size_t size);

template <typename T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <typename Other>
    WipingAllocator(const WipingAllocator<Other>&)
    {
    }

    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }

    void deallocate(T* data, std::size_t count)
    {
        secureWipe(data, count * sizeof(T));
        std::allocator<T>().deallocate(data, count);
    }

    bool operator==(const WipingAllocator&) const = default;
};

/// Bytes that are overwritten with zeros whenever their memory is released: keys and plaintext.
using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

}
