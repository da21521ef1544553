#include "platform/Sha256.h"

#include <openssl/evp.h>

namespace platform {

struct Sha256Hasher::State {
    EVP_MD_CTX* context = nullptr;
    bool failed = false;

    ~State() { EVP_MD_CTX_free(context); }
};

Sha256Hasher::Sha256Hasher()
    : m_state(std::make_unique<State>())
{
    m_state->context = EVP_MD_CTX_new();
    m_state->failed = m_state->context == nullptr
                      || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1;
}

Sha256Hasher::~Sha256Hasher() = default;

bool Sha256Hasher::feed(std::span<const std::byte> bytes)
{
    if (!m_state->failed && !bytes.empty())
        m_state->failed = EVP_DigestUpdate(m_state->context, bytes.data(), bytes.size()) != 1;
    return !m_state->failed;
}

std::string Sha256Hasher::finishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (m_state->failed || EVP_DigestFinal_ex(m_state->context, digest, &length) != 1
        || length != 32) {
        m_state->failed = true;
        return {};
    }
    m_state->failed = true;

    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(digits[digest[i] >> 4]);
        hex.push_back(digits[digest[i] & 0x0f]);
    }
    return hex;
}

std::string sha256Hex(std::string_view bytes)
{
    Sha256Hasher hasher;
    if (!hasher.feed(bytes))
        return {};
    return hasher.finishHex();
}

}
