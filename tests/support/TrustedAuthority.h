#pragma once

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

namespace test {

/// Trusts the certificates of `caFile` (the local server's own authority) in every TLS connection
/// this process makes from now on; a file that cannot be read changes nothing.
inline void trustAuthorityFile(const QString& caFile)
{
    QFile file(caFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(file.readAll()));
    QSslConfiguration::setDefaultConfiguration(tls);
}

}
