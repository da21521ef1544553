#include "sightkit/bundle/GrsdContainer.h"

#include "sightkit/log/Log.h"
#include "sightkit/util/ErrorOutput.h"
#include "sightkit/util/Files.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>

namespace grsdk {
namespace {

constexpr std::string_view kMagic = "GRSD";
constexpr std::uint8_t kContainerVersion = 1;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceOffset = kMagic.size() + 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kHeaderSize = kNonceOffset + kNonceSize;
constexpr std::size_t kTagSize = 16;

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\r\n";
    text.remove_prefix(std::min(text.find_first_not_of(space), text.size()));
    return text.substr(0, text.find_last_not_of(space) + 1);
}

bool decryptAesGcm(ByteView key, ByteView nonce, ByteView ciphertext, ByteView tag,
                   SecureBytes* plaintext, std::string* error)
{
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> owner(
        EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_CIPHER_CTX* cipher = owner.get();
    if (!cipher || !EVP_DecryptInit_ex(cipher, EVP_aes_256_gcm(), nullptr, key.data(), nonce.data())
        || !EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                                const_cast<std::uint8_t*>(tag.data()))) {
        return fail(error, "AES-GCM set-up failed");
    }

    SecureBytes decrypted(ciphertext.size());
    int written = 0;
    if (!EVP_DecryptUpdate(cipher, decrypted.data(), &written, ciphertext.data(),
                           static_cast<int>(ciphertext.size()))
        || !EVP_DecryptFinal_ex(cipher, decrypted.data() + written, &written)) {
        return fail(error, "AES-GCM decrypt failed (bad key or corrupt container)");
    }
    *plaintext = std::move(decrypted);
    return true;
}

}

bool parseAesKeyHex(std::string_view text, SecureBytes* key, std::string* error)
{
    text = trimmed(text);
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    SecureBytes digits;
    std::ranges::remove_copy(text, std::back_inserter(digits), ' ');
    if (digits.size() != 2 * kKeySize)
        return fail(error, "AES-256 key must be 64 hex chars");

    SecureBytes parsed(kKeySize);
    for (std::size_t i = 0; i < kKeySize; ++i) {
        const char* pair = asText(digits).data() + 2 * i;
        if (std::from_chars(pair, pair + 2, parsed[i], 16).ptr != pair + 2)
            return fail(error, "AES-256 key is not valid hex");
    }
    *key = std::move(parsed);
    return true;
}

bool decryptContainer(ByteView container, ByteView key, SecureBytes* plaintext, std::string* error)
{
    if (container.empty() || key.size() != kKeySize)
        return fail(error, "DecryptGcmBytes: null argument");
    if (container.size() < kHeaderSize + kTagSize)
        return fail(error, "GCM container too small");
    if (!hasTextAt(container, 0, kMagic))
        return fail(error, "GCM magic mismatch (not a GRSD container)");
    if (container[kMagic.size()] != kContainerVersion)
        return fail(error, "unsupported GCM container version");

    const ByteView ciphertext = container.first(container.size() - kTagSize).subspan(kHeaderSize);
    return decryptAesGcm(key, container.subspan(kNonceOffset, kNonceSize), ciphertext,
                         container.last(kTagSize), plaintext, error);
}

bool DecryptGcmBytes(const std::string& utf8Path, ByteView key, SecureBytes* plaintext,
                     std::string* error)
{
    GRSDK_LOG(Info, "gcm", "decrypt file path='%s'", utf8Path.c_str());
    SecureBytes container;
    return ReadEntireFile(utf8Path, &container, error)
           && decryptContainer(container, key, plaintext, error);
}

}
