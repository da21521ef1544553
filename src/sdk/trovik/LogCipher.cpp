/*
 * Seals log text to a P-256 public key and opens it again with the matching private scalar.
 * LogSealer makes an ephemeral key per file, agrees on a secret with the recipient's point and
 * derives an AES-256-GCM key from it through HKDF. The header carries the ephemeral point, from
 * which openSealedLog derives the same key with the recipient's scalar. Records follow as length,
 * nonce, ciphertext and tag. Both sides count the nonce up from zero, so records open only in the
 * order they were sealed, starting with the first.
 */
#include "sdk/trovik/LogCipher.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace Trovik {
namespace {

constexpr char kMagic[4] = {'L', 'D', 'R', 'A'};
constexpr std::uint8_t kFormatVersion = 1;
constexpr std::uint8_t kSuiteP256HkdfAesGcm = 1;
constexpr char kCurve[] = "prime256v1";
constexpr char kKdfInfo[] = "ledra log v1";
constexpr std::size_t kSecretSize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// The magic fills bytes 0 to 3, the version is byte 4, the suite byte 5, and bytes 6 and 7 stay
// zero. The key hash takes 8 to 39 and the ephemeral point 40 to 104, so the first record starts
// at 105, which is kFileHeaderSize.
constexpr std::size_t kHashOffset = 8;
constexpr std::size_t kEphemeralOffset = kHashOffset + kKeyHashSize;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using Secret = std::array<std::uint8_t, kSecretSize>;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text must have exactly two digits for each byte of `out`. On false, `out` may already hold
// the bytes before the bad digit.
bool fromHex(std::string_view hex, std::span<std::uint8_t> out)
{
    if (hex.size() != 2 * out.size())
        return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        out[i] = std::uint8_t(high << 4 | low);
    }
    return true;
}

Pkey keyFromParams(const OSSL_PARAM* params, int selection)
{
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0
        || EVP_PKEY_fromdata(ctx.get(), &key, selection, const_cast<OSSL_PARAM*>(params)) <= 0)
        return {};
    return Pkey(key);
}

Pkey publicKeyFromPoint(const PublicKey& point)
{
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(kCurve), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY,
                                          const_cast<std::uint8_t*>(point.data()), point.size()),
        OSSL_PARAM_construct_end(),
    };
    Pkey key = keyFromParams(params, EVP_PKEY_PUBLIC_KEY);
    if (!key)
        return {};
    // Import and validation are separate steps. A caller gets either a key that passed both or
    // null, and parsePublicKey and openSealedLog refuse their input on that null.
    PkeyCtx check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) <= 0)
        return {};
    return key;
}

// The public point of a private scalar: the key of a reader needs both.
std::optional<PublicKey> pointOfScalar(const BIGNUM* scalar)
{
    std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)> group(
        EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1), &EC_GROUP_free);
    std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)> point(
        group ? EC_POINT_new(group.get()) : nullptr, &EC_POINT_free);
    // The product of scalar and generator, uncompressed, is 0x04 and two 32-byte coordinates, 65
    // bytes in all. A scalar of zero gives the point at infinity, which encodes to one byte, so
    // the size test refuses it.
    PublicKey bytes{};
    if (!point || !EC_POINT_mul(group.get(), point.get(), scalar, nullptr, nullptr, nullptr)
        || EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, bytes.data(),
                              bytes.size(), nullptr)
               != bytes.size())
        return std::nullopt;
    return bytes;
}

Pkey privateKeyFromHex(std::string_view hex)
{
    Secret scalar{};
    if (!fromHex(hex, scalar))
        return {};
    std::unique_ptr<BIGNUM, decltype(&BN_clear_free)> number(
        BN_bin2bn(scalar.data(), int(scalar.size()), nullptr), &BN_clear_free);
    // The number holds the scalar now, so the raw copy is wiped at once; BN_clear_free later does
    // the same for the number.
    OPENSSL_cleanse(scalar.data(), scalar.size());
    std::optional<PublicKey> point = number ? pointOfScalar(number.get()) : std::nullopt;
    // The builder keeps pointers to the number and the point, not copies, so both must live until
    // OSSL_PARAM_BLD_to_param has run.
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(),
                                                                            &OSSL_PARAM_BLD_free);
    if (!point || !builder
        || !OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurve, 0)
        || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, number.get())
        || !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point->data(),
                                             point->size()))
        return {};
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(
        OSSL_PARAM_BLD_to_param(builder.get()), &OSSL_PARAM_free);
    if (!params)
        return {};
    return keyFromParams(params.get(), EVP_PKEY_KEYPAIR);
}

std::optional<PublicKey> publicPointOf(EVP_PKEY* key)
{
    PublicKey point{};
    std::size_t size = 0;
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(),
                                        &size)
            <= 0
        || size != point.size())
        return std::nullopt;
    return point;
}

Pkey generateKey()
{
    return Pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

// ECDH gives the same 32 bytes for the ephemeral scalar with the recipient's point as for the
// recipient's scalar with the ephemeral point, so sealer and reader each call this with their own
// half. `size` goes in as the room available and comes back as the bytes written.
bool sharedSecret(EVP_PKEY* own, EVP_PKEY* peer, Secret& secret)
{
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
    std::size_t size = secret.size();
    return ctx && EVP_PKEY_derive_init(ctx.get()) > 0
           && EVP_PKEY_derive_set_peer(ctx.get(), peer) > 0
           && EVP_PKEY_derive(ctx.get(), secret.data(), &size) > 0 && size == secret.size();
}

// HKDF-SHA256 over the shared secret, salted with both public points.
bool fileKey(const Secret& shared, const PublicKey& ephemeral, const PublicKey& recipient,
             Secret& key)
{
    // Ephemeral point first, recipient second, 130 bytes: sealing and opening must keep the same
    // order or they derive different keys.
    std::array<std::uint8_t, 2 * kPublicKeySize> salt{};
    std::copy(ephemeral.begin(), ephemeral.end(), salt.begin());
    std::copy(recipient.begin(), recipient.end(), salt.begin() + kPublicKeySize);
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX* ctx = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    // The context holds its own reference to the algorithm, so this one can go at once.
    EVP_KDF_free(kdf);
    if (!ctx)
        return false;
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY,
                                          const_cast<std::uint8_t*>(shared.data()), shared.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt.data(), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(kKdfInfo),
                                          std::strlen(kKdfInfo)),
        OSSL_PARAM_construct_end(),
    };
    const bool ok = EVP_KDF_derive(ctx, key.data(), key.size(), params) > 0;
    EVP_KDF_CTX_free(ctx);
    return ok;
}

// Lowest byte first, whatever the machine's own order: 300 is 0x012C and is stored as 2C 01 00 00.
// getLength reads it back.
void putLength(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(value >> (8 * i));
}

std::uint32_t getLength(const std::uint8_t* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16
           | std::uint32_t(in[3]) << 24;
}

// Four zero bytes, then the counter with its lowest byte first: 258 gives 00 00 00 00 02 01 00 00
// 00 00 00 00. GCM must not see a nonce twice under one key; since each file has its own key, the
// count can start from zero in each.
std::array<std::uint8_t, kNonceSize> nonceFor(std::uint64_t counter)
{
    std::array<std::uint8_t, kNonceSize> nonce{};
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = std::uint8_t(counter >> (8 * i));
    return nonce;
}

void fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
}

}

std::optional<PublicKey> parsePublicKey(std::string_view hex)
{
    PublicKey point{};
    // fromHex enforces the 130 digits through the size of the array, and 0x04 marks an
    // uncompressed point. The last test builds a key just to learn whether the point is valid.
    if (!fromHex(hex, point) || point[0] != 0x04 || !publicKeyFromPoint(point))
        return std::nullopt;
    return point;
}

// Hashes the 65 raw bytes, not their text, so a key written in upper or lower case digits has the
// same hash.
KeyHash publicKeyHash(const PublicKey& key)
{
    KeyHash hash{};
    unsigned int size = 0;
    EVP_Digest(key.data(), key.size(), hash.data(), &size, EVP_sha256(), nullptr);
    return hash;
}

std::string toHex(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xF]);
    }
    return text;
}

KeyPair generateKeyPair()
{
    const Pkey key = generateKey();
    BIGNUM* scalar = nullptr;
    if (!key || EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &scalar) <= 0)
        throw std::runtime_error("key generation failed");
    Secret bytes{};
    // Pads with leading zeros to 32 bytes; without them a small scalar would give fewer than the
    // 64 digits that privateKeyFromHex demands.
    BN_bn2binpad(scalar, bytes.data(), int(bytes.size()));
    BN_clear_free(scalar);
    const std::optional<PublicKey> point = publicPointOf(key.get());
    if (!point)
        throw std::runtime_error("key generation failed");
    return {toHex(bytes), toHex(*point)};
}

// Keeps the OpenSSL type out of the header. One context serves all records of a file, and seal
// initialises it anew for each.
struct LogSealer::Cipher {
    CipherCtx ctx{EVP_CIPHER_CTX_new()};
};

LogSealer::LogSealer(const PublicKey& recipient)
    : m_cipher(new Cipher)
{
    const Pkey peer = publicKeyFromPoint(recipient);
    const Pkey ephemeral = generateKey();
    const std::optional<PublicKey> ephemeralPoint =
        ephemeral ? publicPointOf(ephemeral.get()) : std::nullopt;
    Secret shared{};
    if (!m_cipher->ctx || !peer || !ephemeralPoint
        || !sharedSecret(ephemeral.get(), peer.get(), shared)
        || !fileKey(shared, *ephemeralPoint, recipient, m_key)) {
        // The destructor does not run when a constructor throws, so the cipher is freed by hand.
        delete m_cipher;
        throw std::runtime_error("cannot set up log encryption");
    }
    std::copy(std::begin(kMagic), std::end(kMagic), m_header.begin());
    m_header[4] = kFormatVersion;
    m_header[5] = kSuiteP256HkdfAesGcm;
    // Lets openSealedLog tell a file for another key from a damaged one before it derives
    // anything.
    const KeyHash hash = publicKeyHash(recipient);
    std::copy(hash.begin(), hash.end(), m_header.begin() + kHashOffset);
    std::copy(ephemeralPoint->begin(), ephemeralPoint->end(), m_header.begin() + kEphemeralOffset);
}

LogSealer::~LogSealer()
{
    OPENSSL_cleanse(m_key.data(), m_key.size());
    delete m_cipher;
}

bool LogSealer::seal(std::span<const char> plain, std::vector<std::uint8_t>& out)
{
    const std::size_t start = out.size();
    // The record goes behind what `out` already holds: 100 bytes of text take 132, as 4 of length,
    // 12 of nonce, 100 of ciphertext and 16 of tag. The pointer is taken after the resize, which
    // may move the buffer.
    out.resize(start + kRecordOverhead + plain.size());
    std::uint8_t* record = out.data() + start;
    putLength(record, std::uint32_t(plain.size()));
    // The counter moves on even if the encryption below fails, so no nonce is used twice with this
    // key.
    const auto nonce = nonceFor(m_counter++);
    std::copy(nonce.begin(), nonce.end(), record + 4);
    EVP_CIPHER_CTX* ctx = m_cipher->ctx.get();
    int size = 0;
    // A null output feeds the four length bytes in as authenticated data: they stay readable, but
    // a changed length makes the tag fail. The tag exists only after the final call and is then
    // put behind the ciphertext.
    const bool ok =
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, m_key.data(), nonce.data())
        && EVP_EncryptUpdate(ctx, nullptr, &size, record, 4)
        && EVP_EncryptUpdate(ctx, record + 4 + kNonceSize, &size,
                             reinterpret_cast<const std::uint8_t*>(plain.data()), int(plain.size()))
        && EVP_EncryptFinal_ex(ctx, record + 4 + kNonceSize + plain.size(), &size)
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(kTagSize),
                               record + 4 + kNonceSize + plain.size());
    if (!ok)
        out.resize(start);
    return ok;
}

bool isSealedLog(std::span<const std::uint8_t> file)
{
    return file.size() >= sizeof kMagic
           && std::equal(std::begin(kMagic), std::end(kMagic), file.begin());
}

std::optional<OpenedLog> openSealedLog(std::span<const std::uint8_t> file,
                                       std::string_view privateKeyHex, std::string* error)
{
    // The size is tested first, since the header reads from here on rely on those 105 bytes being
    // there.
    if (file.size() < kFileHeaderSize || !isSealedLog(file) || file[4] != kFormatVersion
        || file[5] != kSuiteP256HkdfAesGcm) {
        fail(error, "not a sealed log of a known version");
        return std::nullopt;
    }
    const Pkey own = privateKeyFromHex(privateKeyHex);
    const std::optional<PublicKey> ownPoint = own ? publicPointOf(own.get()) : std::nullopt;
    if (!ownPoint) {
        fail(error, "the private key is not a P-256 scalar");
        return std::nullopt;
    }
    const KeyHash hash = publicKeyHash(*ownPoint);
    if (!std::equal(hash.begin(), hash.end(), file.begin() + kHashOffset)) {
        fail(error, "the file was sealed to another key");
        return std::nullopt;
    }
    PublicKey ephemeralPoint{};
    std::copy_n(file.begin() + kEphemeralOffset, kPublicKeySize, ephemeralPoint.begin());
    const Pkey ephemeral = publicKeyFromPoint(ephemeralPoint);
    Secret shared{};
    Secret key{};
    if (!ephemeral || !sharedSecret(own.get(), ephemeral.get(), shared)
        || !fileKey(shared, ephemeralPoint, *ownPoint, key)) {
        fail(error, "the file's key cannot be derived");
        return std::nullopt;
    }

    OpenedLog opened;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    std::size_t offset = kFileHeaderSize;
    for (std::uint64_t counter = 0; offset < file.size(); ++counter) {
        const std::size_t left = file.size() - offset;
        const std::uint8_t* record = file.data() + offset;
        // The fixed part is tested first, so the length can be read and the subtraction cannot
        // wrap. With 100 bytes left and a length of 80, just 68 remain for the text: the record
        // was cut short, and the text before it is kept.
        if (left < kRecordOverhead || left - kRecordOverhead < getLength(record)) {
            opened.complete = false;
            break;
        }
        const std::uint32_t length = getLength(record);
        const auto nonce = nonceFor(counter);
        const std::size_t textStart = opened.text.size();
        opened.text.resize(textStart + length);
        int size = 0;
        std::uint8_t last[kTagSize];
        const std::uint8_t* tag = record + 4 + kNonceSize + length;
        // The nonce must be the one this position calls for, so a record that was moved or
        // repeated, or one missing before it, is noticed. Decryption writes text before the tag is
        // checked; the final call makes that check, and on failure the whole result is dropped.
        const bool ok =
            std::equal(nonce.begin(), nonce.end(), record + 4)
            && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data())
            && EVP_DecryptUpdate(ctx.get(), nullptr, &size, record, 4)
            && EVP_DecryptUpdate(ctx.get(),
                                 reinterpret_cast<std::uint8_t*>(opened.text.data() + textStart),
                                 &size, record + 4 + kNonceSize, int(length))
            && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagSize),
                                   const_cast<std::uint8_t*>(tag))
            && EVP_DecryptFinal_ex(ctx.get(), last, &size) > 0;
        if (!ok) {
            fail(error, "a record is damaged");
            return std::nullopt;
        }
        offset += kRecordOverhead + length;
    }
    OPENSSL_cleanse(key.data(), key.size());
    return opened;
}

}
