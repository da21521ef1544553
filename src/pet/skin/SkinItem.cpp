/*
 * Makes `SkinItem` and its list known by name, so queued signals can carry them.
 */
#include "pet/skin/SkinItem.h"

namespace lumiaro::botskin {

void registerSkinItemMetaTypes()
{
    qRegisterMetaType<SkinItem>("SkinItem");
    qRegisterMetaType<SkinItem>("lumiaro::botskin::SkinItem");
    qRegisterMetaType<QList<SkinItem>>("QList<SkinItem>");
}

}
