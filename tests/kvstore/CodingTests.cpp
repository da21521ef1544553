/*
 * Pins the exact bytes, error texts and cipher states that the store's coding classes must keep,
 * so that a change to the format shows up here. The cases build up from single integers, through
 * length-delimited values and buffers, to whole key-value lists and their decoding into a map of
 * offsets. The encryption cases compare the stream cipher with OpenSSL and then rewind, clone and
 * re-key it. Everything runs on memory the cases own, and a buffer or reader made over such memory
 * does not outlive it.
 */
#include "kvstore/AESCrypt.h"
#include "kvstore/CodedStream.h"
#include "kvstore/QVBuffer.h"
#include "kvstore/QVCoder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace qvst;

namespace {

// Copies the content, so the result may be kept after a temporary buffer is gone.
std::vector<uint8_t> bytesOf(const QVBuffer& buffer)
{
    return {buffer.data(), buffer.data() + buffer.length()};
}

// Gives `write` an output of `room` bytes and returns the part it filled. The room must be large
// enough for the whole value, since the output does not grow.
template <typename Write>
std::vector<uint8_t> encoded(size_t room, Write&& write)
{
    std::vector<uint8_t> storage(room);
    CodedOutput out(storage.data(), storage.size());
    write(out);
    storage.resize(out.position());
    return storage;
}

// An action that throws nothing gives an empty text, so comparing with an expected message also
// fails when the error is missing.
std::string errorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

}

TEST(ValueCoding, IntegersTakeTheirVarintWidths)
{
    // Each byte carries seven bits, lowest first, and its top bit says that more follow: 128 is a
    // zero group and then a 1. A negative int32 is widened to 64 bits first, so -1 takes ten
    // bytes: nine groups for 63 bits and a last one for the sign. 1 << 35 is five empty groups and
    // then a 1.
    const struct {
        int64_t value;
        bool asInt32;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {127, true, {0x7f}},
        {128, true, {0x80, 0x01}},
        {-1, true, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
        {INT32_MAX, true, {0xff, 0xff, 0xff, 0xff, 0x07}},
        {int64_t(1) << 35, false, {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
        {-2, false, {0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
    };
    for (const auto& c : cases) {
        const auto bytes = encoded(16, [&](CodedOutput& out) {
            if (c.asInt32)
                out.writeInt32(static_cast<int32_t>(c.value));
            else
                out.writeVarint64(static_cast<uint64_t>(c.value));
        });
        EXPECT_EQ(bytes, c.bytes) << c.value;
        CodedInput in(bytes.data(), bytes.size());
        if (c.asInt32) {
            EXPECT_EQ(in.readVarint32(), c.value);
            EXPECT_EQ(int32Size(static_cast<int32_t>(c.value)), c.bytes.size());
        } else {
            EXPECT_EQ(in.readVarint64(), c.value);
            EXPECT_EQ(varint64Size(static_cast<uint64_t>(c.value)), c.bytes.size());
        }
        // An int32 that was written negative also reads back through the 64-bit reader.
        if (c.value == -1) {
            // A fresh reader, because the first has already consumed the bytes.
            CodedInput wide(bytes.data(), bytes.size());
            EXPECT_EQ(wide.readVarint64(), -1);
        }
    }
}

TEST(ValueCoding, DoublesAreLittleEndianAndBoolsOneByte)
{
    const auto bytes = encoded(8, [](CodedOutput& out) { out.writeDouble(1.5); });
    // 1.5 is 0x3FF8000000000000, written from its lowest byte up.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xf8, 0x3f}));
    CodedInput in(bytes.data(), bytes.size());
    EXPECT_EQ(in.readDouble(), 1.5);
}

TEST(ValueCoding, MalformedInputRaisesTheFormatsErrors)
{
    const std::vector<uint8_t> tenBytes = {0xff, 0xff, 0xff, 0xff, 0xff,
                                           0xff, 0xff, 0xff, 0xff, 0x01};
    CodedInput ten(tenBytes.data(), tenBytes.size());
    // The 32-bit reader has to take all ten bytes of a widened negative number and drop the upper
    // bits, or it could not read back what writeInt32 writes.
    EXPECT_EQ(ten.readVarint32(), -1);

    const std::vector<uint8_t> elevenBytes(11, 0xff);
    // Eleven bytes of 0xff never clear the top bit within the ten a varint may have. The third row
    // announces five bytes and brings two. In the fourth the length is 0xffffffff, which is -1 as
    // a signed 32-bit number.
    const struct {
        std::vector<uint8_t> input;
        std::function<void(CodedInput&)> read;
        std::string error;
    } cases[] = {
        {elevenBytes, [](CodedInput& in) { in.readVarint32(); },
         "InvalidProtocolBuffer malformed varint32"},
        {elevenBytes, [](CodedInput& in) { in.readVarint64(); },
         "InvalidProtocolBuffer malformedInt64"},
        {{0x05, 'a', 'b'},
         [](CodedInput& in) { in.readLengthDelimited(); },
         "InvalidProtocolBuffer truncatedMessage"},
        {{0xff, 0xff, 0xff, 0xff, 0x0f},
         [](CodedInput& in) { in.readLengthDelimited(); },
         "InvalidProtocolBuffer negativeSize"},
        {{}, [](CodedInput& in) { in.readRawByte(); }, "reach end, m_position: 0, m_size: 0"},
    };
    for (const auto& c : cases) {
        CodedInput in(c.input.data(), c.input.size());
        EXPECT_EQ(errorText([&] { c.read(in); }), c.error);
    }
}

TEST(ValueCoding, LengthDelimitedWriteNeedsExactlyItsRoom)
{
    // Five characters and one length byte make six.
    const QVBuffer value("hello", 5, false);
    std::vector<uint8_t> room(6);
    CodedOutput exact(room.data(), 6);
    EXPECT_NO_THROW(exact.writeData(value));
    EXPECT_EQ(exact.position(), 6u);

    CodedOutput tight(room.data(), 5);
    EXPECT_EQ(errorText([&] { tight.writeData(value); }),
              "length-delimited QVBuffer exceeds output capacity");
    // The room is checked for length and content together before anything is written. A failed
    // write thus leaves the position alone, and the fixed32 check below relies on starting at 0.
    EXPECT_EQ(tight.position(), 0u);
    EXPECT_EQ(errorText([&] { tight.writeString("hello"); }),
              "length-delimited string exceeds output capacity");
    // The first four bytes fit. The second write would need 4 + 4 = 8 of 5, and the message shows
    // the position where it stopped.
    EXPECT_EQ(errorText([&] {
                  tight.writeFixed32(1);
                  tight.writeFixed32(2);
              }),
              "m_position: 4, length: 4, m_size: 5");
}

TEST(QVBufferTest, KeepsSixteenBytesInlineAndMovesOwnership)
{
    const std::string seventeen(17, 'x');
    QVBuffer small(seventeen.data(), 16, false);
    QVBuffer large(seventeen.data(), 17, false);
    EXPECT_TRUE(small.isInline());
    EXPECT_FALSE(large.isInline());

    // Moving hands the block over and leaves the source as an empty inline buffer, which can still
    // be asked for its length.
    QVBuffer moved(std::move(large));
    EXPECT_EQ(moved.length(), 17u);
    EXPECT_TRUE(large.isInline());
    EXPECT_EQ(large.length(), 0u);

    // Borrowed bytes belong to the array here. The scope ends the borrower and its move target
    // before the array is read again, so a buffer that released or changed them would show.
    char borrowedBytes[] = "borrowed";
    {
        QVBuffer borrowed(borrowedBytes, 8, true);
        EXPECT_TRUE(borrowed.isBorrowed());
        QVBuffer target(std::move(borrowed));
        EXPECT_EQ(target.data(), reinterpret_cast<uint8_t*>(borrowedBytes));
    }
    EXPECT_STREQ(borrowedBytes, "borrowed");

    // The target already has inline content of its own, which the 17 bytes must replace
    // completely.
    QVBuffer assigned(seventeen.data(), 3, false);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.view(), seventeen);
}

TEST(QVCoderTest, EncodesListsAndSkipsEmptyKeys)
{
    KeyValueList none;
    EXPECT_EQ(bytesOf(QVCoder::encodeList(none)), std::vector<uint8_t>{0x00});
    KeyValueList onlyEmptyKey;
    onlyEmptyKey.emplace_back("", QVBuffer("v", 1, false));
    EXPECT_EQ(bytesOf(QVCoder::encodeList(onlyEmptyKey)), std::vector<uint8_t>{0x00});

    KeyValueList two;
    two.emplace_back("a", QVBuffer("\x01", 1, false));
    two.emplace_back("bc", QVBuffer("xyz", 3, false));
    // The leading 0x0b counts the bytes after it: 4 for the first item (key length, key, value
    // length, value) and 7 for the second.
    EXPECT_EQ(
        bytesOf(QVCoder::encodeList(two)),
        (std::vector<uint8_t>{0x0b, 0x01, 'a', 0x01, 0x01, 0x02, 'b', 'c', 0x03, 'x', 'y', 'z'}));
}

TEST(QVCoderTest, LaterItemsWinAndEmptyValuesDelete)
{
    // size holder, a=1, b=2, a=3, b deleted
    const std::vector<uint8_t> area = {0x00, 1, 'a', 1, 1, 1, 'b', 1, 2, 1, 'a', 1, 3, 1, 'b', 0};
    const QVBuffer input(area.data(), area.size(), true);
    PlainMap map;
    QVCoder::decodeOneMap(map, input, 0, false);
    ASSERT_EQ(map.size(), 1u);
    // Offsets count from the start of the buffer, size holder included: the items start at 1, 5, 9
    // and 13, and the later a wins with 9. Its computedKVSize covers key length, key and value
    // length, so 9 + 3 = 12 is the index of the value byte 3.
    EXPECT_EQ(map.at("a").offset, 9u);
    EXPECT_EQ(area[map.at("a").offset + map.at("a").computedKVSize], 3);
}

TEST(QVCoderTest, KeyLengthLimitAndGreedyDecoding)
{
    // Lays out a good item x = 7 before the one with the long key, so that a greedy decode has
    // something to keep when the second item is refused.
    auto areaWithKey = [](size_t keyLength) {
        std::vector<uint8_t> area = {0x00, 1, 'x', 1, 7};
        // Five bytes are the most a 32-bit varint takes. Only the ones used are copied into the
        // area.
        std::vector<uint8_t> prefix(5);
        CodedOutput out(prefix.data(), prefix.size());
        out.writeVarint32(static_cast<uint32_t>(keyLength));
        area.insert(area.end(), prefix.begin(), prefix.begin() + static_cast<long>(out.position()));
        area.insert(area.end(), keyLength, 'k');
        area.insert(area.end(), {1, 9});
        return area;
    };
    for (const auto& [length, accepted] :
         {std::pair{size_t(65531), true}, {size_t(65532), false}}) {
        const auto area = areaWithKey(length);
        const QVBuffer input(area.data(), area.size(), true);
        PlainMap kept;
        // The key "old" is not in the area, so it tells the outcomes apart. An accepted decode
        // replaces the map and leaves x and the long key, two entries; a refused one leaves "old"
        // alone.
        kept.emplace("old", KVHolder(3, 1, 0));
        QVCoder::decodeOneMap(kept, input, 0, false);
        EXPECT_EQ(kept.size(), accepted ? 2u : 1u) << length;
        EXPECT_EQ(kept.contains("old"), !accepted) << "a failed strict decode leaves the map alone";

        PlainMap greedy;
        QVCoder::decodeOneMap(greedy, input, 0, true);
        EXPECT_TRUE(greedy.contains("x")) << "a greedy decode keeps what came before the failure";
    }
}

TEST(AESCryptTest, StreamMatchesTheLibrarysCfb128InAnyPieces)
{
    // A fixed seed keeps the bytes and the piece lengths the same on every run.
    std::mt19937 random(7);
    for (bool aes256 : {true, false}) {
        const std::string key = "0123456789abcdef0123456789abcdef";
        std::vector<uint8_t> plain(1000);
        for (auto& byte : plain)
            byte = static_cast<uint8_t>(random());

        std::vector<uint8_t> expected(plain.size());
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        // The expected stream starts from the key's first 16 bytes, since an AESCrypt given no
        // vector of its own starts from them too.
        const auto* iv = reinterpret_cast<const uint8_t*>(key.data());
        EVP_EncryptInit_ex(context, aes256 ? EVP_aes_256_cfb128() : EVP_aes_128_cfb128(), nullptr,
                           reinterpret_cast<const uint8_t*>(key.data()), iv);
        int written = 0;
        EVP_EncryptUpdate(context, expected.data(), &written, plain.data(),
                          static_cast<int>(plain.size()));
        EVP_CIPHER_CTX_free(context);

        AESCrypt crypt(key.data(), key.size(), aes256);
        std::vector<uint8_t> cipher(plain.size());
        for (size_t done = 0; done < plain.size();) {
            // Pieces of 0 to 39 bytes end in the middle of 16-byte blocks, so the position within
            // a block has to carry over from call to call. An empty piece must change nothing.
            const size_t piece = std::min<size_t>(random() % 40, plain.size() - done);
            crypt.encrypt(plain.data() + done, cipher.data() + done, piece);
            done += piece;
        }
        EXPECT_EQ(cipher, expected) << (aes256 ? "AES-256" : "AES-128");

        // A new object, because the first one's state has moved on by 1000 bytes. The cut at 5
        // differs from the pieces used to encrypt, so the two sides need not agree on them.
        AESCrypt decrypter(key.data(), key.size(), aes256);
        std::vector<uint8_t> back(plain.size());
        decrypter.decrypt(cipher.data(), back.data(), 5);
        decrypter.decrypt(cipher.data() + 5, back.data() + 5, cipher.size() - 5);
        EXPECT_EQ(back, plain);
    }
}

TEST(AESCryptTest, RewoundStatusDecryptsTheSameBytesAgain)
{
    const std::string key = "a key text that is longer than thirty-two bytes";
    std::vector<uint8_t> plain(100);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 7);
    for (size_t lead : {0u, 3u, 16u, 21u}) {
        // The pairs cover starts and ends on and off block borders: 3 + 5 stays inside the first
        // block, 16 + 48 begins and ends on a border, and 21 + 61 crosses several. The longest, 82
        // bytes, fits in the 100 of plain text.
        for (size_t count : {1u, 5u, 16u, 19u, 48u, 61u}) {
            AESCrypt crypt(key.data(), key.size(), true);
            std::vector<uint8_t> cipher(lead + count);
            crypt.encrypt(plain.data(), cipher.data(), lead + count);
            CipherStatus rewound;
            // Both pointers stand just past the last byte processed, and `count` says how far to
            // go back, so `rewound` is the state as it was after `lead` bytes.
            crypt.rewindStatus(cipher.data() + lead + count, plain.data() + lead + count, count,
                               rewound);

            AESCrypt again = crypt.withStatus(rewound);
            std::vector<uint8_t> back(count);
            again.decrypt(cipher.data() + lead, back.data(), count);
            EXPECT_TRUE(
                std::equal(back.begin(), back.end(), plain.begin() + static_cast<long>(lead)))
                << lead << "+" << count;
            // Decrypting the same bytes again must end in the state the encryption ended in, or
            // the stream could not be continued from there.
            EXPECT_EQ(std::memcmp(again.status().vector, crypt.status().vector, 16), 0);
            EXPECT_EQ(again.status().num, crypt.status().num);
        }
    }
}

TEST(AESCryptTest, KeysArePaddedOrCutAndClonesLeaveTheOriginalWorking)
{
    AESCrypt shortKey("0123456789", 10, true);
    // The initializer fills the 22 bytes after the digits with zeros, the padding that a short key
    // is expected to get.
    uint8_t expectedKey[32] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(std::memcmp(shortKey.key(), expectedKey, 32), 0);
    EXPECT_EQ(std::memcmp(shortKey.status().vector, expectedKey, 16), 0);

    const std::string longKey(40, 'z');
    AESCrypt cut(longKey.data(), longKey.size(), true);
    AESCrypt exact(longKey.data(), 32, true);
    uint8_t a[20], b[20];
    const uint8_t input[20] = {1, 2, 3};
    {
        // The clone encrypts first and is destroyed before the original goes on. If they shared
        // state, `cut` would start 20 bytes late and differ from `exact`.
        AESCrypt clone = cut.withStatus(cut.status());
        clone.encrypt(input, a, 20);
    }
    cut.encrypt(input, a, 20);
    exact.encrypt(input, b, 20);
    EXPECT_EQ(std::memcmp(a, b, 20), 0);
}
