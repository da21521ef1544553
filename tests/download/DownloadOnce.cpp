// download_once URL FOLDER: one download in a process that a test can kill.

#include "download/VyrDownloadManager.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    VyrDownloadManager::instance().submit(
        QUrl(arguments.value(1)), arguments.value(2), {},
        [](const VyrDownloadResult& result) { QCoreApplication::exit(int(result.error)); });
    return QCoreApplication::exec();
}
