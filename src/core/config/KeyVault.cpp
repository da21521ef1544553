/*
 * Encrypts and authenticates byte arrays with AES-256-GCM under a random secret kept in a file.
 * Sealing creates the secret when there is none that can be used, while opening only reads it. A
 * sealed array is the magic, the nonce, the cipher text and the tag, in that order. The
 * description is covered by the tag but not stored, so opening needs the same bytes that sealing
 * was given. Failures come back as an empty optional.
 */
#include "core/config/KeyVault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

constexpr char Magic[] = "LQV1";
// Leaves out the terminating zero of the array above, which has five bytes.
constexpr int MagicSize = 4;
// AES-256 reads 32 key bytes through a bare pointer, so a shorter secret must never reach the
// cipher; `readSecret` checks the size.
constexpr int SecretSize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(const QByteArray& array)
{
    return reinterpret_cast<const unsigned char*>(array.constData());
}

// The non-const `data()` detaches a shared array first, so writing through this pointer leaves
// other copies unchanged.
unsigned char* bytes(QByteArray& array)
{
    return reinterpret_cast<unsigned char*>(array.data());
}

}

KeyVault::KeyVault(QString secretPath)
    : m_secretPath(std::move(secretPath))
{
}

// An empty result has two meanings. With `unusable` false the file could not be opened or read,
// and may work later; with it true the secret was reached but must not be used, and may be
// replaced.
std::optional<QByteArray> KeyVault::readSecret(bool* unusable) const
{
    if (unusable)
        *unusable = false;
    QFile file(m_secretPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A secret that others may read protects nothing.
    if (file.permissions()
        & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
           | QFileDevice::WriteOther)) {
        if (unusable)
            *unusable = true;
        return std::nullopt;
    }
    QByteArray secret = file.readAll();
    if (secret.size() != SecretSize) {
        // A read cut short by an error says nothing of the secret itself.
        if (unusable)
            *unusable = file.error() == QFileDevice::NoError;
        return std::nullopt;
    }
    return secret;
}

// A secret that was read and may not be used opens nothing sealed under it any more; it is
// replaced, else nothing sealed now would open at the next start either. One that is there but
// could not be read now stays: it may open at the next start what was sealed under it.
std::optional<QByteArray> KeyVault::readOrCreateSecret() const
{
    bool unusable = false;
    if (auto secret = readSecret(&unusable))
        return secret;
    if (!unusable && QFile::exists(m_secretPath))
        return std::nullopt;
    QByteArray secret(SecretSize, '\0');
    if (RAND_bytes(bytes(secret), SecretSize) != 1)
        return std::nullopt;
    const QString folder = QFileInfo(m_secretPath).absolutePath();
    if (!QDir().mkpath(folder))
        return std::nullopt;
    // This narrows a folder that already existed too, so the secret belongs in one that no other
    // account needs to enter.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The bytes go to a temporary file that replaces the target only on `commit`, so a failed
    // write leaves the old file whole.
    QSaveFile file(m_secretPath);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    // Set before any byte is written. With wider permissions `readSecret` would reject the file
    // next time, and a new secret would take its place.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(secret) != secret.size() || !file.commit())
        return std::nullopt;
    return secret;
}

std::optional<QByteArray> KeyVault::seal(const QByteArray& plain,
                                         const QByteArray& description) const
{
    const auto secret = readOrCreateSecret();
    if (!secret)
        return std::nullopt;
    // Each sealing needs a fresh nonce: repeating one under the same secret breaks the secrecy and
    // the authentication of GCM.
    QByteArray nonce(NonceSize, '\0');
    if (RAND_bytes(bytes(nonce), NonceSize) != 1)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // GCM does not pad, so the cipher text is as long as the plain text: 100 bytes seal into 4 +
    // 12 + 100 + 16 = 132.
    QByteArray cipher(plain.size(), '\0');
    QByteArray tag(TagSize, '\0');
    int length = 0;
    int ignored = 0;
    // The order matters: key and nonce, description, text, final step, then the tag, which exists
    // only after the final step. A null output buffer marks the description as data to
    // authenticate, not encrypt.
    if (!context
        || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(*secret),
                              bytes(nonce))
               != 1
        || EVP_EncryptUpdate(context.get(), nullptr, &ignored, bytes(description),
                             int(description.size()))
               != 1
        || EVP_EncryptUpdate(context.get(), bytes(cipher), &length, bytes(plain), int(plain.size()))
               != 1
        || EVP_EncryptFinal_ex(context.get(), bytes(cipher) + length, &ignored) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TagSize, tag.data()) != 1) {
        return std::nullopt;
    }
    return QByteArray(Magic, MagicSize) + nonce + cipher + tag;
}

std::optional<QByteArray> KeyVault::open(const QByteArray& sealed,
                                         const QByteArray& description) const
{
    // The shortest valid input is 32 bytes, an empty text sealed. Anything shorter would make the
    // cipher length below negative.
    if (sealed.size() < MagicSize + NonceSize + TagSize
        || !sealed.startsWith(QByteArray(Magic, MagicSize)))
        return std::nullopt;
    // Creating a secret here would be pointless, as a new one opens nothing sealed earlier.
    const auto secret = readSecret();
    if (!secret)
        return std::nullopt;
    const QByteArray nonce = sealed.mid(MagicSize, NonceSize);
    const QByteArray cipher =
        sealed.mid(MagicSize + NonceSize, sealed.size() - MagicSize - NonceSize - TagSize);
    QByteArray tag = sealed.right(TagSize);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size(), '\0');
    int length = 0;
    int ignored = 0;
    // The tag must be set before the final step, which compares it. A changed byte, another secret
    // or another description fails there, after the text has already been decrypted into `plain`.
    if (!context
        || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(*secret),
                              bytes(nonce))
               != 1
        || EVP_DecryptUpdate(context.get(), nullptr, &ignored, bytes(description),
                             int(description.size()))
               != 1
        || EVP_DecryptUpdate(context.get(), bytes(plain), &length, bytes(cipher),
                             int(cipher.size()))
               != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(context.get(), bytes(plain) + length, &ignored) != 1) {
        // The buffer may hold decrypted bytes that failed the check, so it is wiped and not
        // returned.
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        return std::nullopt;
    }
    return plain;
}
