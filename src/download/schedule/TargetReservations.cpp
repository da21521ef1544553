/*
 * Maps each normalised final path to the one task that may write there, until that task releases
 * it.
 */
#include "download/schedule/TargetReservations.h"

#include "download/common/DownloadLog.h"
#include "download/common/DownloadNaming.h"

bool TargetReservations::reserve(const QString& finalPath, quint64 taskId)
{
    const QString key = normalizedPathKey(finalPath);
    // The caller's own id is the default, so a free path and a repeated reservation both pass.
    if (const quint64 owner = m_owners.value(key, taskId); owner != taskId) {
        writeLog(LogWarning, kDownloadTag,
                 "target reservation conflict: task=%llu, owner=%llu, final='%s'", taskId, owner,
                 qUtf8Printable(finalPath));
        return false;
    }
    m_owners.insert(key, taskId);
    return true;
}

void TargetReservations::release(const QString& finalPath, quint64 taskId)
{
    const QString key = normalizedPathKey(finalPath);
    // A task refused by reserve() calls this too and must not free the owner's entry.
    if (m_owners.value(key) == taskId)
        m_owners.remove(key);
}
