#pragma once

#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

/// A chat page for `agentId` filling a window of the design size, with the room and services it
/// needs; the case signs in first. The page is the window's child: a case may delete it earlier.
struct ChatPageInWindow {
    explicit ChatPageInWindow(const std::string& agentId)
    {
        window.resize(1920, 1080);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins({});
        nexo::qz::common::ChatRoomInfo room;
        room.set_agent_id(agentId);
        page = new lumiaro::ChatMainPage(room, &viewModel, &window);
        layout->addWidget(page);
    }

    /// Shows the window and waits until it is on the screen.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel viewModel{nullptr, play, callVolume, globalVolume, nullptr};
    QWidget window;
    lumiaro::ChatMainPage* page = nullptr;
};
