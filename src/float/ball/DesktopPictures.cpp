/*
 * Finds a character's built-in desktop picture by exact id in one fixed table, which both
 * functions read so that they agree; other ids get the common picture.
 */
#include "float/ball/DesktopPictures.h"

#include <QHash>

namespace lumiaro {
namespace {

const QHash<QString, QString>& desktopBgByBotId()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("A03a809d63b42845fd1cab955c6942ac7"),
         QString::fromLatin1(kDefaultCharacterPicture)},
    };
    return table;
}

}

QString desktopPictureFor(const QString& agentId)
{
    return desktopBgByBotId().value(agentId, QString::fromLatin1(kCommonDesktopPicture));
}

bool hasOwnDesktopPicture(const QString& agentId)
{
    return desktopBgByBotId().contains(agentId);
}

}
