// download_once URL FOLDER CA_FILE: one download in a process that a test can kill.

#include "download/VyrDownloadManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

void trust(const QString& caFile)
{
    QFile file(caFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(file.readAll()));
    QSslConfiguration::setDefaultConfiguration(tls);
}

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    trust(arguments.value(3));
    VyrDownloadManager::instance().submit(
        QUrl(arguments.value(1)), arguments.value(2), {},
        [](const VyrDownloadResult& result) { QCoreApplication::exit(int(result.error)); });
    return QCoreApplication::exec();
}
