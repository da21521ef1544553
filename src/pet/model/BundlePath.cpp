/*
 * Decides from the path text whether a name stays below a folder; the file need not exist.
 */
#include "pet/model/BundlePath.h"

#include <QDir>
#include <QFileInfo>

namespace lumiaro {

bool staysInsideFolder(const QString& dir, const QString& relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(QChar(u'\\')))
        return false;
    const QString base = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    const QString candidate = QDir::cleanPath(base + u'/' + relative);
    // The slash keeps "/pets/cat2/a" out of "/pets/cat", and the folder itself does not count as
    // inside.
    return candidate.startsWith(base + u'/');
}

bool staysInsideFolder(const std::string& dir, const std::string& relative)
{
    return staysInsideFolder(QString::fromStdString(dir), QString::fromStdString(relative));
}

}
