/*
 * Converts the meta record between its fields and a fixed byte layout, one byte at a time, so the
 * result depends neither on the host's byte order nor on alignment. The reading and writing
 * methods use the same hand-set offsets, so a field that moves must move in both, and in the
 * partial write too if it is stored there. Callers must supply a whole record's bytes and judge
 * the version themselves.
 */
#pragma once

#include "kvstore/AESCrypt.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qvst {

/// zlib's CRC-32, continued from `start`.
uint32_t crc32Of(uint32_t start, const uint8_t* data, size_t length);

/// The record at the start of the ".crc" meta file: 112 bytes, little-endian.
struct MetaInfo {
    /// Highest feature present in a record.
    enum Version : uint32_t {
        VersionSequence = 1,
        VersionRandomIV = 2,
        VersionActualSize = 3,
        VersionFlag = 4,
        VersionHighest = 6, ///< anything above is damage
    };
    static constexpr uint64_t FlagKeyExpire = 1;
    // The leading fields take 40 bytes, the reserved words 64 and the flags 8, which makes 112.
    static constexpr size_t RecordSize = 112;

    uint32_t crcDigest = 0;
    uint32_t version = VersionSequence;
    uint32_t sequence = 0;
    uint8_t vector[AES_KEY_LEN] = {};
    uint32_t actualSize = 0;
    uint32_t lastActualSize = 0; ///< the length confirmed at the last sequence change
    uint32_t lastCRCDigest = 0;
    uint32_t reserved[16] = {};
    uint64_t flags = 0;

    bool hasFlag(uint64_t flag) const { return flags & flag; }

    void read(const uint8_t* source)
    {
        crcDigest = get32(source, 0);
        version = get32(source, 4);
        sequence = get32(source, 8);
        std::memcpy(vector, source + 12, AES_KEY_LEN);
        actualSize = get32(source, 28);
        lastActualSize = get32(source, 32);
        lastCRCDigest = get32(source, 36);
        for (size_t i = 0; i < 16; ++i)
            reserved[i] = get32(source, 40 + 4 * i);
        // The low word comes first: flags of 1 are stored as 1 at 104 and 0 at 108.
        flags = static_cast<uint64_t>(get32(source, 104))
                | static_cast<uint64_t>(get32(source, 108)) << 32;
    }

    void write(uint8_t* target) const
    {
        put32(target, 0, crcDigest);
        put32(target, 4, version);
        put32(target, 8, sequence);
        std::memcpy(target + 12, vector, AES_KEY_LEN);
        put32(target, 28, actualSize);
        put32(target, 32, lastActualSize);
        put32(target, 36, lastCRCDigest);
        for (size_t i = 0; i < 16; ++i)
            put32(target, 40 + 4 * i, reserved[i]);
        put32(target, 104, static_cast<uint32_t>(flags));
        put32(target, 108, static_cast<uint32_t>(flags >> 32));
    }

    /// Only the checksum and the length: what an append changes.
    void writeCRCAndActualSizeOnly(uint8_t* target) const
    {
        // The version, sequence, vector and last confirmed values already in the target stay
        // untouched.
        put32(target, 0, crcDigest);
        put32(target, 28, actualSize);
    }

    static uint32_t get32(const uint8_t* source, size_t offset)
    {
        // Each byte is widened before its shift, because 0x80 or more shifted left by 24 does not
        // fit a signed int.
        return static_cast<uint32_t>(source[offset])
               | static_cast<uint32_t>(source[offset + 1]) << 8
               | static_cast<uint32_t>(source[offset + 2]) << 16
               | static_cast<uint32_t>(source[offset + 3]) << 24;
    }
    static void put32(uint8_t* target, size_t offset, uint32_t value)
    {
        // The lowest byte goes first, so 0x12345678 becomes 78 56 34 12.
        for (size_t i = 0; i < 4; ++i)
            target[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
};

}
