#include "app/links/SkinLink.h"

#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"
#include "pet/skin/DailySkinManager.h"
#include "pet/views/DesktopWallpaperWindows.h"
#include "pet/wallpaper/DesktopWallpaperService.h"
#include "pet/wallpaper/WallpaperSkin.h"

#include <QPointer>

namespace lumiaro {

void linkSkins(QObject& owner, MainWindowManager& windows, botskin::DailySkinManager& skins,
               LoginCoordinator& login)
{
    windows.setSkins(skins);
    // The skin in effect becomes the desktop's wallpaper through the wallpaper service.
    // The windows of its video are the pet's views; they live as long as the service.
    auto* videoWindows = new botskin::DesktopWallpaperWindows;
    const QPointer wallpaper(new botskin::DesktopWallpaperService(videoWindows, &owner));
    videoWindows->setParent(wallpaper);
    skins.setWallpaperApplier(
        [wallpaper](const botskin::SkinItem& item, botskin::DailySkinManager::WallpaperDone done) {
            if (wallpaper)
                wallpaper->applySkin(botskin::wallpaperSkinOf(item), std::move(done));
        });
    // The character's skins are fetched once its room is known to be next.
    QObject::connect(&login, &LoginCoordinator::chatRoomFound, &skins,
                     &botskin::DailySkinManager::setContext);
    QObject::connect(&login, &LoginCoordinator::sessionCleared, &skins,
                     [&skins] { skins.setContext({}, {}); });
}

}
