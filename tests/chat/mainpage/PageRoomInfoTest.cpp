/*
 * Checks how PageRoomInfo keeps its copy of the room when a ready room replaces it or a background
 * is adopted. Rooms are built as protobuf messages, passed in through assign and ready, and read
 * back through info. What the new room lacks is filled from the previous copy, so the order of
 * calls decides the outcome.
 */
#include "chat/mainpage/PageRoomInfo.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using lumiaro::chatpage::PageRoomInfo;

namespace {

using Images = std::map<std::string, std::string>;

nexo::qz::common::ChatRoomInfo room(const std::string& id, const std::string& background,
                                    const Images& images)
{
    nexo::qz::common::ChatRoomInfo info;
    info.set_chat_room_id(id);
    info.set_bg_img(background);
    for (const auto& [key, value] : images)
        (*info.mutable_images())[key] = value;
    return info;
}

// Copies the protobuf map into an ordered std::map so that comparisons don't depend on the map's
// iteration order.
Images imagesOf(const nexo::qz::common::ChatRoomInfo& info)
{
    return {info.images().begin(), info.images().end()};
}

}

TEST(ChatPageRoomInfo, AReadyRoomReplacesTheCopyButKeepsTheBackgroundAndPicturesItLacks)
{
    const Images kept{{"idle", "a.png"}};
    const Images fresh{{"talk", "b.png"}};
    const struct {
        std::string background;
        Images images;
        std::string backgroundAfter;
        Images imagesAfter;
        // One log line for each thing kept: with background and pictures both missing it is 2,
        // with only one missing 1, with neither 0.
        int logged;
    } cases[] = {
        {"", {}, "old.png", kept, 2},
        {"new.png", fresh, "new.png", fresh, 0},
        {"new.png", {}, "new.png", kept, 1},
        {"", fresh, "old.png", fresh, 1},
    };
    for (const auto& [background, images, backgroundAfter, imagesAfter, logged] : cases) {
        testing_support::LogCapture log;
        PageRoomInfo info;
        info.assign(room("first", "old.png", kept));
        info.ready(room("second", background, images), QStringLiteral("agent-7"));
        EXPECT_EQ(info.info().chat_room_id(), "second");
        EXPECT_EQ(info.info().bg_img(), backgroundAfter) << background;
        EXPECT_EQ(imagesOf(info.info()), imagesAfter) << background;
        EXPECT_EQ(log.count("onChatRoomReady preserve"), logged) << background;
    }

    // A room with nothing to keep brings what it brings.
    PageRoomInfo empty;
    empty.ready(room("third", "", {}), QStringLiteral("agent-7"));
    EXPECT_EQ(empty.info().chat_room_id(), "third");
    EXPECT_TRUE(empty.info().bg_img().empty());
}

TEST(ChatPageRoomInfo, AnAdoptedBackgroundFillsOnlyAnEmptyOne)
{
    PageRoomInfo info;
    info.adoptBackground(QStringLiteral("adopted.png"));
    EXPECT_EQ(info.info().bg_img(), "adopted.png");
    info.adoptBackground(QStringLiteral("later.png"));
    EXPECT_EQ(info.info().bg_img(), "adopted.png");
    // Replaces the adopted background with an empty one, so the empty adoption that follows has
    // nothing to fall back on.
    info.assign(room("r", "", {}));
    info.adoptBackground({});
    EXPECT_TRUE(info.info().bg_img().empty());
}
