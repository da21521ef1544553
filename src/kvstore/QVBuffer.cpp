/*
 * Manages where a buffer's bytes live and who frees them. Constructors pick inline storage, an
 * owned heap block or a borrowed pointer, moves hand that choice on, and the reset path frees a
 * block only when it is external and not borrowed. The kind tag must match the active union member
 * at every step.
 */
#include "kvstore/QVBuffer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace qvst {

namespace {

uint8_t* allocate(size_t size)
{
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    if (!block)
        throw std::runtime_error(std::strerror(errno ? errno : ENOMEM));
    return block;
}

}

QVBuffer::QVBuffer(size_t capacity)
{
    if (capacity <= InlineCapacity) {
        m_inline.size = static_cast<uint8_t>(capacity);
        return;
    }
    m_kind = External;
    m_external = {false, capacity, allocate(capacity)};
}

QVBuffer::QVBuffer(const void* data, size_t length, bool noCopy)
{
    if (noCopy) {
        // Borrowing comes before the size test, so even a 3-byte view stays external and points at
        // the caller's bytes.
        m_kind = External;
        m_external = {true, length, static_cast<uint8_t*>(const_cast<void*>(data))};
        return;
    }
    if (length <= InlineCapacity) {
        m_inline.size = static_cast<uint8_t>(length);
        if (length)
            std::memcpy(m_inline.bytes, data, length);
        return;
    }
    m_kind = External;
    m_external = {false, length, allocate(length)};
    std::memcpy(m_external.ptr, data, length);
}

QVBuffer::QVBuffer(QVBuffer&& other) noexcept
    : m_kind(other.m_kind)
{
    if (m_kind == Inline)
        m_inline = other.m_inline;
    else
        m_external = other.m_external;
    // The source must forget the block, or both destructors would free it.
    other.m_kind = Inline;
    other.m_inline = {0, {}};
}

QVBuffer& QVBuffer::operator=(QVBuffer&& other) noexcept
{
    if (this == &other)
        return *this;
    if (m_kind == External && other.m_kind == External) {
        // The old block passes to the source, which frees it when it is reset or destroyed.
        std::swap(m_external, other.m_external);
    } else if (m_kind == External) {
        reset();
        m_inline = other.m_inline;
    } else if (other.m_kind == External) {
        m_kind = External;
        m_external = other.m_external;
        other.m_kind = Inline;
        other.m_inline = {0, {}};
    } else {
        m_inline = other.m_inline;
    }
    return *this;
}

QVBuffer::~QVBuffer()
{
    reset();
}

uint8_t* QVBuffer::releaseHeapBlock()
{
    // Inline bytes have no block to give and borrowed ones are not ours, so in both cases the
    // buffer keeps its contents.
    if (m_kind != External || m_external.noCopy)
        return nullptr;
    uint8_t* block = m_external.ptr;
    m_kind = Inline;
    m_inline = {0, {}};
    return block;
}

void QVBuffer::reset()
{
    if (m_kind == External && !m_external.noCopy)
        std::free(m_external.ptr);
    m_kind = Inline;
    m_inline = {0, {}};
}

}
