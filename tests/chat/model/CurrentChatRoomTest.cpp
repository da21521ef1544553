/*
 * Checks that a CurrentChatRoom holds one room at a time and lets old ones go in the right order.
 * Opening a room over another swaps the current one at once but leaves the old one to a deferred
 * deletion, while closing destroys both without waiting for the event loop. QPointers watch the
 * rooms, and a Borrower plays the page whose end is timed against its room's.
 */
#include "chat/model/room/CurrentChatRoom.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <memory>

#include <gtest/gtest.h>

using lumiaro::ChatRoomViewModel;
using lumiaro::CurrentChatRoom;

namespace {

/// Stands for a page that shows a room: it notes whether the room was still there when it went.
class Borrower : public QObject {
public:
    explicit Borrower(ChatRoomViewModel* room)
        : m_room(room)
    {
    }
    ~Borrower() override { *roomAliveAtEnd = !m_room.isNull(); }

    // Shared, so that a copy taken beforehand can still be read once the Borrower itself is
    // deleted.
    std::shared_ptr<bool> roomAliveAtEnd = std::make_shared<bool>(false);

private:
    QPointer<ChatRoomViewModel> m_room;
};

void runDeferredDeletions()
{
    // No event loop runs here, and a plain sendPostedEvents() would leave deferred deletions
    // waiting, so the event type is named.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}

TEST(CurrentChatRoom, TheNextRoomReplacesItAndThePageLetGoBeforeGoesFirst)
{
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    CurrentChatRoom rooms;
    EXPECT_EQ(rooms.room(), nullptr);
    QPointer<ChatRoomViewModel> first = rooms.open(nullptr, play, callVolume, globalVolume);
    ASSERT_TRUE(first);
    EXPECT_EQ(rooms.room(), first);

    auto* page = new Borrower(first);
    const std::shared_ptr<bool> firstAliveAtPageEnd = page->roomAliveAtEnd;
    // Queued before the second open, so the page's deletion stands ahead of the first room's.
    page->deleteLater();
    QPointer<ChatRoomViewModel> second = rooms.open(nullptr, play, callVolume, globalVolume);
    EXPECT_NE(second, first);
    EXPECT_EQ(rooms.room(), second);
    EXPECT_TRUE(first) << "the page that shows it is still there";

    runDeferredDeletions();
    EXPECT_TRUE(*firstAliveAtPageEnd);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second);
}

TEST(CurrentChatRoom, ClosingEndsTheRoomAndOneOnItsWayOutAtOnce)
{
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    CurrentChatRoom rooms;
    QPointer<ChatRoomViewModel> first = rooms.open(nullptr, play, callVolume, globalVolume);
    QPointer<ChatRoomViewModel> second = rooms.open(nullptr, play, callVolume, globalVolume);
    rooms.close();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(rooms.room(), nullptr);
    // A deletion that was queued for the first room must do no harm now that the room is gone.
    runDeferredDeletions();
    EXPECT_NE(rooms.open(nullptr, play, callVolume, globalVolume), nullptr)
        << "a room opens again after a close";
}
