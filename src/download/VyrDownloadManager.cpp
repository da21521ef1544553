#include "download/VyrDownloadManager.h"

#include "download/VyrDownloadManagerImp.h"

#include <QCoreApplication>

VyrDownloadManager& VyrDownloadManager::instance()
{
    static VyrDownloadManager manager;
    return manager;
}

VyrDownloadManager::VyrDownloadManager()
    : m_imp(std::make_unique<VyrDownloadManagerImp>())
{
    qAddPostRoutine(&shutDownWithApplication);
}

VyrDownloadManager::~VyrDownloadManager()
{
    qRemovePostRoutine(&shutDownWithApplication);
}

// An application whose event loop never ran is destroyed without `aboutToQuit`.
void VyrDownloadManager::shutDownWithApplication()
{
    instance().m_imp->shutdown();
}

VyrDownloadTicket VyrDownloadManager::submit(const QUrl& url, const QString& targetDir,
                                             DownloadProgressCallback onProgress,
                                             DownloadResultCallback onResult,
                                             VyrDownloadPriority priority)
{
    return m_imp->submit(url, targetDir, std::move(onProgress), std::move(onResult), priority);
}

VyrDownloadTicket VyrDownloadManager::batchDownload(const QList<QUrl>& urls,
                                                    const QString& targetDir,
                                                    DownloadProgressCallback onProgress,
                                                    DownloadBatchCallback onDone,
                                                    VyrDownloadPriority priority)
{
    return m_imp->batchDownload(urls, targetDir, std::move(onProgress), std::move(onDone),
                                priority);
}
