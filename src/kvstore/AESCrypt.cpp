/*
 * Runs AES in CFB mode over a stream cut into pieces of any length, using OpenSSL for single
 * blocks only. `encrypt` and `decrypt` share `process`, which carries `m_vector` and `m_number`
 * from one call to the next, so pieces must come in stream order. `rewindStatus` walks that state
 * backwards from known ciphertext and plaintext, and `withStatus` opens a clone at a given state.
 */
#include "kvstore/AESCrypt.h"

#include "kvstore/CoreLog.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace qvst {

namespace {

// ECB here is the bare block cipher; the chaining between blocks is done in `process`.
const EVP_CIPHER* blockCipher(bool aes256)
{
    return aes256 ? EVP_aes_256_ecb() : EVP_aes_128_ecb();
}

EVP_CIPHER_CTX* makeSchedule(const uint8_t* key, bool aes256, bool forEncryption)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context)
        return nullptr;
    const int ok = forEncryption
                       ? EVP_EncryptInit_ex(context, blockCipher(aes256), nullptr, key, nullptr)
                       : EVP_DecryptInit_ex(context, blockCipher(aes256), nullptr, key, nullptr);
    if (ok != 1) {
        EVP_CIPHER_CTX_free(context);
        return nullptr;
    }
    // With padding on, a decrypting update holds back the last block, and `decryptBlock` would get
    // 0 bytes instead of 16.
    EVP_CIPHER_CTX_set_padding(context, 0);
    return context;
}

void wipe(void* data, size_t length)
{
    // Unlike a plain memset before destruction, this call is not optimised away.
    OPENSSL_cleanse(data, length);
}

}

AESCrypt::AESCrypt(const void* key, size_t keyLength, bool aes256)
    : m_aes256(aes256)
{
    if (!key || keyLength == 0)
        return;
    const size_t used = std::min(keyLength, aes256 ? sizeof m_key : AES_KEY_LEN);
    std::memcpy(m_key, key, used);
    std::memcpy(m_vector, m_key, AES_KEY_LEN);
    m_encryptKey = makeSchedule(m_key, aes256, true);
    if (!m_encryptKey)
        QVLogError("fail to set encrypt key, error=%lu", ERR_get_error());
}

// The source gives up both schedules, so its destructor frees neither. The clone flag moves along,
// which keeps a moved clone from freeing the schedule it borrows.
AESCrypt::AESCrypt(AESCrypt&& other) noexcept
    : m_isClone(other.m_isClone)
    , m_aes256(other.m_aes256)
    , m_number(other.m_number)
    , m_encryptKey(std::exchange(other.m_encryptKey, nullptr))
    , m_decryptKey(std::exchange(other.m_decryptKey, nullptr))
{
    std::memcpy(m_key, other.m_key, sizeof m_key);
    std::memcpy(m_vector, other.m_vector, sizeof m_vector);
    wipe(other.m_key, sizeof other.m_key);
    wipe(other.m_vector, sizeof other.m_vector);
}

AESCrypt::~AESCrypt()
{
    // A clone shares only the encryption schedule; a decryption schedule is always its own.
    if (!m_isClone && m_encryptKey)
        EVP_CIPHER_CTX_free(m_encryptKey);
    if (m_decryptKey)
        EVP_CIPHER_CTX_free(m_decryptKey);
    wipe(m_key, sizeof m_key);
    wipe(m_vector, sizeof m_vector);
}

void AESCrypt::encryptBlock(const uint8_t* in, uint8_t* out) const
{
    // The local block lets `in` and `out` be the same buffer, as they are when `process` encrypts
    // the register in place.
    uint8_t block[AES_KEY_LEN];
    int written = 0;
    if (!m_encryptKey || EVP_EncryptUpdate(m_encryptKey, block, &written, in, AES_KEY_LEN) != 1
        || written != static_cast<int>(AES_KEY_LEN)) {
        std::memset(out, 0, AES_KEY_LEN);
        return;
    }
    std::memcpy(out, block, AES_KEY_LEN);
}

void AESCrypt::decryptBlock(const uint8_t* in, uint8_t* out)
{
    // Made on first use, since CFB decrypts with the forward cipher and only rewinding needs the
    // inverse.
    if (!m_decryptKey)
        m_decryptKey = makeSchedule(m_key, m_aes256, false);
    uint8_t block[AES_KEY_LEN];
    int written = 0;
    if (!m_decryptKey || EVP_DecryptUpdate(m_decryptKey, block, &written, in, AES_KEY_LEN) != 1
        || written != static_cast<int>(AES_KEY_LEN)) {
        std::memset(out, 0, AES_KEY_LEN);
        return;
    }
    std::memcpy(out, block, AES_KEY_LEN);
}

// Inside a block the register is mixed: ciphertext before `n`, unused keystream from `n` on. Five
// bytes from `n` = 0 encrypt the register once and leave `n` at 5; the next call uses up the other
// 11 keystream bytes before it encrypts again.
template <bool Encrypting>
void AESCrypt::process(const uint8_t* input, uint8_t* output, size_t length)
{
    size_t n = m_number;
    auto step = [&](uint8_t in) {
        const uint8_t out = in ^ m_vector[n];
        // The feedback is the ciphertext in both directions: the output when encrypting, the input
        // when decrypting.
        m_vector[n] = Encrypting ? out : in;
        n = (n + 1) % AES_KEY_LEN;
        return out;
    };
    size_t i = 0;
    while (n != 0 && i < length) {
        output[i] = step(input[i]);
        ++i;
    }
    // Either `n` is 0 here or no input is left, so whole blocks start on a block boundary. `i`
    // does not pass `length`, so the subtraction cannot wrap.
    while (length - i >= AES_KEY_LEN) {
        encryptBlock(m_vector, m_vector);
        for (size_t k = 0; k < AES_KEY_LEN; k += 8) {
            // Both words are read before the output is written, so a buffer can be processed in
            // place; memcpy also spares the pointers any alignment.
            uint64_t in, pad;
            std::memcpy(&in, input + i + k, 8);
            std::memcpy(&pad, m_vector + k, 8);
            const uint64_t out = in ^ pad;
            std::memcpy(m_vector + k, Encrypting ? &out : &in, 8);
            std::memcpy(output + i + k, &out, 8);
        }
        i += AES_KEY_LEN;
    }
    if (i < length) {
        encryptBlock(m_vector, m_vector);
        while (i < length) {
            output[i] = step(input[i]);
            ++i;
        }
    }
    m_number = static_cast<uint32_t>(n);
}

void AESCrypt::encrypt(const void* input, void* output, size_t length)
{
    if (!input || !output || length == 0)
        return;
    process<true>(static_cast<const uint8_t*>(input), static_cast<uint8_t*>(output), length);
}

void AESCrypt::decrypt(const void* input, void* output, size_t length)
{
    if (!input || !output || length == 0)
        return;
    process<false>(static_cast<const uint8_t*>(input), static_cast<uint8_t*>(output), length);
}

void AESCrypt::restartWithIV(const uint8_t* iv)
{
    m_number = 0;
    std::memcpy(m_vector, iv ? iv : m_key, AES_KEY_LEN);
}

bool AESCrypt::fillRandomIV(uint8_t* iv)
{
    if (!iv)
        return false;
    if (RAND_bytes(iv, static_cast<int>(AES_KEY_LEN)) != 1) {
        QVLogError("fail to generate random IV, error=%lu", ERR_get_error());
        return false;
    }
    return true;
}

CipherStatus AESCrypt::status() const
{
    CipherStatus status;
    status.num = static_cast<uint8_t>(m_number);
    std::memcpy(status.vector, m_vector, AES_KEY_LEN);
    return status;
}

// Rests on ciphertext XOR plaintext being the keystream, which is the encrypted previous register;
// decrypting it gives that register back. Both pointers must have `count` readable bytes before
// them.
void AESCrypt::rewindStatus(const uint8_t* cipherEnd, const uint8_t* plainEnd, size_t count,
                            CipherStatus& out)
{
    // `out` keeps the caller's value in this case.
    if (count == 0)
        return;
    CipherStatus status = this->status();
    const uint8_t* c = cipherEnd;
    const uint8_t* p = plainEnd;
    if (status.num != 0) {
        // Turns the used part of the register back into keystream. At offset 5 with a count of 21,
        // five bytes are undone, the full register is decrypted, and 16 bytes remain for the block
        // loop.
        while (status.num != 0) {
            // Ending inside the block needs no decryption, as a mix of ciphertext and keystream is
            // a valid state at this offset.
            if (count == 0) {
                out = status;
                return;
            }
            --c;
            --p;
            --status.num;
            status.vector[status.num] = *c ^ *p;
            --count;
        }
        decryptBlock(status.vector, status.vector);
    }
    while (count >= AES_KEY_LEN) {
        c -= AES_KEY_LEN;
        p -= AES_KEY_LEN;
        uint8_t pad[AES_KEY_LEN];
        for (size_t k = 0; k < AES_KEY_LEN; ++k)
            pad[k] = c[k] ^ p[k];
        decryptBlock(pad, status.vector);
        count -= AES_KEY_LEN;
    }
    // The register holds the ciphertext of the block being entered, so only its last `count` bytes
    // become keystream: a count of 3 restores bytes 15, 14 and 13 and sets the offset to 13.
    if (count > 0) {
        size_t index = AES_KEY_LEN;
        for (size_t k = 0; k < count; ++k) {
            --c;
            --p;
            --index;
            status.vector[index] = *c ^ *p;
        }
        status.num = static_cast<uint8_t>(AES_KEY_LEN - count);
    }
    out = status;
}

AESCrypt AESCrypt::withStatus(const CipherStatus& status) const
{
    AESCrypt clone;
    clone.m_isClone = true;
    clone.m_aes256 = m_aes256;
    clone.m_number = status.num;
    // ECB carries nothing between whole blocks, so the clone and this one can take turns on the
    // shared schedule. The key is copied too, as the clone builds its own decryption schedule from
    // it.
    clone.m_encryptKey = m_encryptKey;
    std::memcpy(clone.m_key, m_key, sizeof m_key);
    std::memcpy(clone.m_vector, status.vector, AES_KEY_LEN);
    return clone;
}

}
