#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// Seals small secrets for the current user only: AES-256-GCM under a random per-user secret kept
/// in a file that only the user may read. A sealed text that was altered, or sealed under another
/// secret, does not open.
class KeyVault {
public:
    /// `secretPath` is made, with its folder, on the first `seal`, and made afresh by a `seal` that
    /// reads it and finds it unusable.
    explicit KeyVault(QString secretPath);

    /// Nothing when the secret cannot be made or written.
    std::optional<QByteArray> seal(const QByteArray& plain, const QByteArray& description) const;
    /// Nothing when there is no secret, or the sealed text does not authenticate.
    std::optional<QByteArray> open(const QByteArray& sealed, const QByteArray& description) const;

private:
    /// Nothing when the secret is missing, cannot be read, or may not be used; `unusable` then
    /// tells the last, where a read found it too short or long, or open to others.
    std::optional<QByteArray> readSecret(bool* unusable = nullptr) const;
    std::optional<QByteArray> readOrCreateSecret() const;

    QString m_secretPath;
};
