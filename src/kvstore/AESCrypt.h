#pragma once

#include <cstddef>
#include <cstdint>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace qvst {

constexpr size_t AES_KEY_LEN = 16;
constexpr size_t AES_KEY_BITSET_LEN = 128;

/// A position in the cipher stream: the offset inside the current block and the feedback register.
struct CipherStatus {
    uint8_t num = 0;
    uint8_t vector[AES_KEY_LEN] = {};
};

/// AES in CFB mode with 128-bit feedback, as one continuous stream over the store's contents.
/// Not thread-safe; the owning instance's lock serialises it.
class AESCrypt {
public:
    /// Takes at most 32 bytes of `key` (16 without `aes256`), padding a shorter one with zeros.
    AESCrypt(const void* key, size_t keyLength, bool aes256);
    AESCrypt(const AESCrypt&) = delete;
    AESCrypt& operator=(const AESCrypt&) = delete;
    AESCrypt(AESCrypt&& other) noexcept;
    ~AESCrypt();

    void encrypt(const void* input, void* output, size_t length);
    void decrypt(const void* input, void* output, size_t length);

    /// Restarts the stream at `iv`, or at the key's first 16 bytes without one.
    void restartWithIV(const uint8_t* iv = nullptr);
    static bool fillRandomIV(uint8_t* iv);

    CipherStatus status() const;
    /// The status `count` bytes before the current one, given those bytes' ciphertext and
    /// plaintext ending at the two pointers. The own status is left alone.
    void rewindStatus(const uint8_t* cipherEnd, const uint8_t* plainEnd, size_t count,
                      CipherStatus& out);
    /// A clone at `status` that shares this one's key schedule; it must not outlive this one.
    AESCrypt withStatus(const CipherStatus& status) const;

    const uint8_t* key() const { return m_key; }
    bool isAes256() const { return m_aes256; }

private:
    AESCrypt() = default;
    void encryptBlock(const uint8_t* in, uint8_t* out) const;
    void decryptBlock(const uint8_t* in, uint8_t* out);
    template <bool Encrypting>
    void process(const uint8_t* input, uint8_t* output, size_t length);

    bool m_isClone = false;
    bool m_aes256 = false;
    uint32_t m_number = 0;
    EVP_CIPHER_CTX* m_encryptKey = nullptr;
    EVP_CIPHER_CTX* m_decryptKey = nullptr;
    uint8_t m_key[32] = {};
    uint8_t m_vector[AES_KEY_LEN] = {};
};

}
