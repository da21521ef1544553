#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

namespace test {

/// Points the user's temporary folder at a fresh one of the case's own while it lives, so that
/// the case sees the temporary files that it made and no other process's.
class PrivateTempFolder {
public:
    PrivateTempFolder()
        : m_previous(qgetenv("TMPDIR"))
        , m_hadPrevious(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", m_folder.path().toLocal8Bit());
    }
    ~PrivateTempFolder()
    {
        if (m_hadPrevious)
            qputenv("TMPDIR", m_previous);
        else
            qunsetenv("TMPDIR");
    }
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    QString path() const { return m_folder.path(); }
    /// The files in it now, hidden ones too, and those without a name that this process holds
    /// open there (the system's descriptors of them), as paths to read.
    QStringList files() const
    {
        const QString folder = QDir(m_folder.path()).canonicalPath() + QLatin1Char('/');
        QStringList paths;
        for (const QFileInfo& file :
             QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            paths.append(file.absoluteFilePath());
        for (const QFileInfo& descriptor :
             QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
            const QString target = descriptor.symLinkTarget();
            if (target.startsWith(folder) && target.endsWith(QLatin1String(" (deleted)")))
                paths.append(descriptor.filePath());
        }
        return paths;
    }

private:
    // Made before the variable changes, in the folder the process had.
    QTemporaryDir m_folder;
    QByteArray m_previous;
    bool m_hadPrevious;
};

}
