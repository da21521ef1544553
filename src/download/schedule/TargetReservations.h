#pragma once

#include <QHash>
#include <QString>

/// Keeps two tasks from writing to the same file.
class TargetReservations {
public:
    /// False when another task holds `finalPath`.
    bool reserve(const QString& finalPath, quint64 taskId);
    void release(const QString& finalPath, quint64 taskId);

private:
    QHash<QString, quint64> m_owners;
};
