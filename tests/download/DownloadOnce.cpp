// download_once URL FOLDER CA_FILE: one download in a process that a test can kill.

#include "../support/TrustedAuthority.h"
#include "download/VyrDownloadManager.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    test::trustAuthorityFile(arguments.value(3));
    VyrDownloadManager::instance().submit(
        QUrl(arguments.value(1)), arguments.value(2), {},
        [](const VyrDownloadResult& result) { QCoreApplication::exit(int(result.error)); });
    return QCoreApplication::exec();
}
