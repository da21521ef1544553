#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QUrl>

namespace dispra {

/// What the publisher says about one version of a resource.
struct ResourceManifest {
    int version = 0;
    QString fileExtra; ///< Free-form text of the publisher's, by custom a JSON object.
    QUrl url;
    QByteArray sha256; ///< Of the package, in hexadecimal.
    QByteArray signature;

    static ResourceManifest fromJson(const QJsonObject& json);

    /// Whether the holder of the Ed25519 `publicKey` issued this very manifest for `resourceId`.
    /// Only the address is not covered, so that packages can move between hosts.
    bool isSignedBy(const QByteArray& publicKey, const QString& resourceId) const;
};

}
