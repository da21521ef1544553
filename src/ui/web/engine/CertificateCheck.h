#pragma once

#include <QList>
#include <QSslCertificate>

/// True when `chain` (the server's certificate first) leads to one of `authorities`, is in date,
/// and is for a TLS server named `host`.
bool isIssuedBy(const QList<QSslCertificate>& authorities, const QList<QSslCertificate>& chain,
                const QString& host);
