#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qvst {

/// A byte buffer that keeps up to 16 bytes inline, owns a heap block, or borrows caller's bytes.
/// Movable, never implicitly copied.
class QVBuffer {
public:
    static constexpr size_t InlineCapacity = 16;

    QVBuffer() = default;
    /// Uninitialised bytes; inline up to 16. Raises std::runtime_error when memory runs out.
    explicit QVBuffer(size_t capacity);
    /// A borrowed view of `data` with `noCopy`, else a copy of it.
    QVBuffer(const void* data, size_t length, bool noCopy);
    QVBuffer(QVBuffer&& other) noexcept;
    QVBuffer& operator=(QVBuffer&& other) noexcept;
    QVBuffer(const QVBuffer&) = delete;
    QVBuffer& operator=(const QVBuffer&) = delete;
    ~QVBuffer();

    static QVBuffer borrow(std::string_view bytes)
    {
        return QVBuffer(bytes.data(), bytes.size(), true);
    }

    size_t length() const { return m_kind == Inline ? m_inline.size : m_external.size; }
    bool empty() const { return length() == 0; }
    uint8_t* data() { return m_kind == Inline ? m_inline.bytes : m_external.ptr; }
    const uint8_t* data() const { return m_kind == Inline ? m_inline.bytes : m_external.ptr; }
    std::span<const uint8_t> bytes() const { return {data(), length()}; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data()), length()}; }
    bool isInline() const { return m_kind == Inline; }
    bool isBorrowed() const { return m_kind == External && m_external.noCopy; }

    /// Gives up an owned heap block to the caller; the buffer becomes empty. Null otherwise.
    uint8_t* releaseHeapBlock();

private:
    enum Kind : uint8_t { Inline = 0, External = 1 };

    void reset();

    Kind m_kind = Inline;
    union {
        struct {
            uint8_t size;
            uint8_t bytes[InlineCapacity];
        } m_inline = {0, {}};
        struct {
            bool noCopy;
            size_t size;
            uint8_t* ptr;
        } m_external;
    };
};

}
