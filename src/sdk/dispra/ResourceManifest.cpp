/*
 * Parses a resource manifest and checks its Ed25519 signature. Parsing does not reject anything,
 * so a manifest means nothing until isSignedBy() has accepted it. That method rebuilds the signed
 * text from the parsed fields and has OpenSSL verify it.
 */
#include "sdk/dispra/ResourceManifest.h"

#include <QByteArrayList>

#include <openssl/evp.h>

#include <memory>

namespace dispra {
namespace {

constexpr qsizetype kSha256HexLength = 64;

const unsigned char* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message,
                   const QByteArray& signature)
{
    // OpenSSL returns null for a key of the wrong length, which then counts as a failed
    // verification.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytesOf(publicKey),
                                    publicKey.size()),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing. The results are compared with 1
    // since failures can be zero or negative.
    return key && context
           && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1
           && EVP_DigestVerify(context.get(), bytesOf(signature), signature.size(),
                               bytesOf(message), message.size())
                  == 1;
}

}

ResourceManifest ResourceManifest::fromJson(const QJsonObject& json)
{
    // Missing or mistyped fields become 0 or empty instead of an error.
    return {
        .version = json["version"].toInt(),
        .fileExtra = json["file_extra"].toString(),
        .url = QUrl(json["url"].toString()),
        .sha256 = json["sha256"].toString().toLatin1(),
        .signature = QByteArray::fromBase64(json["signature"].toString().toLatin1()),
    };
}

bool ResourceManifest::isSignedBy(const QByteArray& publicKey, const QString& resourceId) const
{
    // Order and separators are part of the signed format; any change here invalidates existing
    // signatures. For "map" version 3 the text starts with "dispra-resource-v1", "map" and "3" on
    // separate lines.
    const QByteArrayList lines{"dispra-resource-v1", resourceId.toUtf8(),
                               QByteArray::number(version), sha256, fileExtra.toUtf8()};
    // The fixed length keeps a line of `fileExtra` from being passed off as part of the hash.
    return sha256.size() == kSha256HexLength
           && verifyEd25519(publicKey, lines.join('\n'), signature);
}

}
