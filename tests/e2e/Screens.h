#pragma once

#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "net/MainConnection.h"

#include <QImage>
#include <QLabel>
#include <QSize>
#include <QString>
#include <QWidget>

class RealPointer;

namespace lumiaro {
class ChatMainPage;
namespace botskin {
class DailySkinManager;
}
namespace game {
class GameListManager;
}
}

#include <filesystem>

namespace tour {

/// Where the pictures go: LUMIARO_TOUR_OUT when it is set, else a folder of the test's own.
std::filesystem::path outputFolder();

/// How many clearly different colours a picture has, on a coarse grid; a blank or one-colour
/// picture has one or two.
int distinctColours(const QImage& picture);

/// True for a pixel so dark that it can only be an unpainted, uncomposited surface.
bool looksBlack(QRgb pixel);

/// Lets the program finish drawing, then takes the whole screen as the user sees it through the
/// compositor and saves it as `name`.png. The picture taken; null when the grab failed.
QImage shoot(const QString& name);

/// The pixel of a picture of the whole screen at a point in the program's coordinates, which on a
/// scaled screen are not the picture's.
QRgb shownAt(const QImage& shot, QPoint global);

/// Shoots `name` as `shoot` does, and expects a picture of at least 12 clearly different colours:
/// fewer, and the screen looks blank. The picture taken.
QImage keep(const char* name);

/// A picture over the whole desktop behind every window, as a user's wallpaper would be.
class Wallpaper : public QLabel {
public:
    Wallpaper();
};

/// The newcomer's tutorial over the chat page, passed as a user passes it: each click on the mask
/// shows the next step and a click on the last closes it, after which it never comes again for
/// this user. Waits a moment for the mask to come, and returns at once when it does not. With a
/// `shotName`, each step is kept as `shotName`-N.png. False when the mask did not go.
bool passTheNoviceTutorial(RealPointer& pointer, const QString& shotName = {});

/// The chat page of `agentId` over a room and a main connection of its own, filling a frameless
/// window of `size` at the screen's top left, shown. Its games card and play area list `games`
/// when given, else a list of the room's own; its skins are `skins` and what it knows of the
/// characters is `agents` when given, else the room's own.
struct ShownChatPage {
    ShownChatPage(const QString& agentId, QSize size,
                  lumiaro::game::GameListManager* games = nullptr,
                  lumiaro::botskin::DailySkinManager* skins = nullptr,
                  AgentInfoManager* agents = nullptr);

    MainConnection connection;
    /// The play session's record that the room and its page read.
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel viewModel{&connection, play, callVolume, globalVolume, nullptr};
    QWidget window;
    lumiaro::ChatMainPage* page = nullptr;
};

}
