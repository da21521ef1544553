#include "sightkit/bundle/ZipReader.h"

#include "sightkit/util/ErrorOutput.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <optional>

namespace grsdk {
namespace {

constexpr std::string_view kEndSignature = "PK\x05\x06";
constexpr std::string_view kDirectorySignature = "PK\x01\x02";
constexpr std::string_view kLocalSignature = "PK\x03\x04";
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kDirectoryHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kMaxCommentSize = 65535;
constexpr unsigned kStored = 0;
constexpr unsigned kDeflated = 8;
/// No deflate stream expands by more: a larger claim could not inflate to its size, and fails as
/// such before memory is taken for it.
constexpr std::size_t kMaxDeflateRatio = 1032;

struct EndRecord {
    std::size_t entryCount;
    std::size_t directorySize;
    std::size_t directoryOffset;
};

struct DirectoryHeader {
    unsigned method;
    std::size_t compressedSize;
    std::size_t size;
    std::size_t nameSize;
    std::size_t extraSize;
    std::size_t commentSize;
    std::size_t localOffset;
};

/// The bytes of the archive that the entries read so far take. Without it, many entries of the
/// directory could name one small deflated stream and each expand it again.
class Claims {
public:
    /// False when the bytes [begin, end) of the archive overlap those of an entry before.
    bool claimBytes(std::size_t begin, std::size_t end)
    {
        const auto next = m_ranges.lower_bound(begin);
        if (next != m_ranges.end() && next->first < end)
            return false;
        if (next != m_ranges.begin() && std::prev(next)->second > begin)
            return false;
        m_ranges.emplace(begin, end);
        return true;
    }

private:
    /// By first byte: one past the last.
    std::map<std::size_t, std::size_t> m_ranges;
};

std::optional<EndRecord> findEndRecord(ByteView archive)
{
    const std::size_t last = archive.size() - kEndRecordSize;
    for (std::size_t comment = 0; comment <= std::min(last, kMaxCommentSize); ++comment) {
        const ByteView record = archive.subspan(last - comment);
        if (hasTextAt(record, 0, kEndSignature)) {
            return EndRecord{.entryCount = littleEndian(record, 10, 2),
                             .directorySize = littleEndian(record, 12, 4),
                             .directoryOffset = littleEndian(record, 16, 4)};
        }
    }
    return std::nullopt;
}

DirectoryHeader readDirectoryHeader(ByteView header)
{
    return {.method = littleEndian(header, 10, 2),
            .compressedSize = littleEndian(header, 20, 4),
            .size = littleEndian(header, 24, 4),
            .nameSize = littleEndian(header, 28, 2),
            .extraSize = littleEndian(header, 30, 2),
            .commentSize = littleEndian(header, 32, 2),
            .localOffset = littleEndian(header, 42, 4)};
}

std::string normalizedName(ByteView bytes)
{
    std::string name(asText(bytes));
    std::ranges::replace(name, '\\', '/');
    name.erase(0, name.find_first_not_of('/'));
    return name;
}

/// `size` is at most what `compressed` can expand to.
bool inflateExactly(ByteView compressed, std::size_t size, SecureBytes* contents)
{
    contents->resize(size);
    if (size == 0)
        return true;

    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = compressed.data();
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = contents->data();
    stream.avail_out = static_cast<uInt>(size);
    const bool complete = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    return complete;
}

bool extract(ByteView archive, const DirectoryHeader& entry, const std::string& name,
             Claims& claims, SecureBytes* contents, std::string* error)
{
    if (!holds(archive, entry.localOffset, kLocalHeaderSize)
        || !hasTextAt(archive, entry.localOffset, kLocalSignature)) {
        return fail(error, "zip local header corrupt: " + name);
    }
    const ByteView local = archive.subspan(entry.localOffset);
    const std::size_t start =
        kLocalHeaderSize + littleEndian(local, 26, 2) + littleEndian(local, 28, 2);
    if (!holds(local, start, entry.compressedSize)
        || (entry.method == kStored && !holds(local, start, entry.size))) {
        return fail(error, "zip payload truncated: " + name);
    }
    const std::size_t length =
        entry.method == kStored ? std::max(entry.size, entry.compressedSize) : entry.compressedSize;
    if (!claims.claimBytes(entry.localOffset, entry.localOffset + start + length))
        return fail(error, "zip entries overlap: " + name);
    if (entry.method == kDeflated && entry.size / kMaxDeflateRatio > entry.compressedSize)
        return fail(error, "zip inflate failed: " + name);

    if (entry.method == kStored) {
        const ByteView stored = local.subspan(start, entry.size);
        contents->assign(stored.begin(), stored.end());
        return true;
    }
    if (entry.method != kDeflated)
        return fail(error, "unsupported zip method: " + name);
    return inflateExactly(local.subspan(start, entry.compressedSize), entry.size, contents)
           || fail(error, "zip inflate failed: " + name);
}

}

bool UnzipMem(ByteView archive, BundleFileMap* files, std::string* error)
{
    files->clear();
    if (archive.size() < kEndRecordSize)
        return fail(error, "zip too small");
    const auto end = findEndRecord(archive);
    if (!end)
        return fail(error, "zip EOCD not found");
    if (!holds(archive, end->directoryOffset, end->directorySize))
        return fail(error, "zip central directory truncated");

    Claims claims;
    std::size_t offset = end->directoryOffset;
    for (std::size_t i = 0; i < end->entryCount; ++i) {
        if (!holds(archive, offset, kDirectoryHeaderSize)
            || !hasTextAt(archive, offset, kDirectorySignature)) {
            return fail(error, "zip central directory entry corrupt");
        }
        const DirectoryHeader entry = readDirectoryHeader(archive.subspan(offset));
        offset += kDirectoryHeaderSize;
        if (!holds(archive, offset, entry.nameSize))
            return fail(error, "zip name truncated");
        const std::string name = normalizedName(archive.subspan(offset, entry.nameSize));
        offset += entry.nameSize + entry.extraSize + entry.commentSize;
        if (name.empty() || name.ends_with('/'))
            continue;

        SecureBytes contents;
        if (!extract(archive, entry, name, claims, &contents, error))
            return false;
        (*files)[name] = std::move(contents);
    }
    return true;
}

}
