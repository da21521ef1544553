#include "OnboardingServer.h"

#include "account/ChatRoomInfoDatabase.h"
#include "account/UserDatabaseManager.h"
#include "core/config/UserConfig.h"
#include "net/NyoPbRequest.h"
#include "onboarding/BotSelectionHelper.h"
#include "proto/e_common.pb.h"
#include "proto/e_proxy.pb.h"
#include "support/server/Wait.h"
#include "ui/toast/ToastWidget.h"

#include <QCoreApplication>
#include <QPointer>

#include <optional>

namespace {

constexpr const char* kLin = "Af1d04e04a3c44a1c390424542794072c";
constexpr const char* kLan = "A03a809d63b42845fd1cab955c6942ac7";

struct Answer {
    bool ok = false;
    std::string roomId;
};

std::optional<Answer> resolve(const QString& agentId)
{
    std::optional<Answer> answer;
    BotSelectionHelper::getChatRoomInfoWithAgentId(
        agentId, [&](bool ok, const nexo::qz::common::ChatRoomInfo& room) {
            answer = Answer{ok, room.chat_room_id()};
        });
    test::waitUntil([&] { return answer.has_value(); });
    return answer;
}

}

class ChatRoomForCharacter : public SignedIn {};

TEST_F(ChatRoomForCharacter, CreatesTheRoomOnceThenAnswersFromTheDatabase)
{
    const auto first = resolve(kLin);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->ok);
    EXPECT_FALSE(first->roomId.empty());
    EXPECT_EQ(UserConfig::getCurrentAgentId(), kLin);
    ASSERT_EQ(server.record("CreateChat").size(), 1);
    EXPECT_EQ(server.record("CreateChat")[0].as<nexo::qz::e_proxy::CreateChatReq>().agent_id(),
              kLin);

    UserConfig::setCurrentAgentId(kLan);
    std::optional<Answer> second;
    BotSelectionHelper::getChatRoomInfoWithAgentId(
        kLin, [&](bool ok, const nexo::qz::common::ChatRoomInfo& room) {
            second = Answer{ok, room.chat_room_id()};
        });
    ASSERT_TRUE(second) << "a database hit answers before returning";
    EXPECT_TRUE(second->ok);
    EXPECT_EQ(second->roomId, first->roomId);
    EXPECT_EQ(UserConfig::getCurrentAgentId(), kLin);
    EXPECT_EQ(server.record("CreateChat").size(), 1);
}

TEST_F(ChatRoomForCharacter, AnUnusableAnswerStoresNothingAndKeepsTheCurrentCharacter)
{
    nexo::qz::e_proxy::CreateChatRsp withoutRoomId;
    withoutRoomId.mutable_room_info()->set_agent_id(kLin);
    withoutRoomId.mutable_room_info()->set_name("林汐");
    const struct {
        const char* what;
        std::string buffer;
        int funRet;
    } cases[] = {
        {"refused", {}, 1},
        {"garbled", "\xff\xff\xff", 0},
        {"no room", nexo::qz::e_proxy::CreateChatRsp{}.SerializeAsString(), 0},
        {"room without id", withoutRoomId.SerializeAsString(), 0},
    };
    for (const auto& each : cases) {
        UserConfig::setCurrentAgentId(kLan);
        answerNext("CreateChat", each.buffer, each.funRet);
        const auto answer = resolve(kLin);
        ASSERT_TRUE(answer) << each.what;
        EXPECT_FALSE(answer->ok) << each.what;
        EXPECT_TRUE(answer->roomId.empty()) << each.what;
        EXPECT_EQ(UserConfig::getCurrentAgentId(), kLan) << each.what;
        auto* database = UserDatabaseManager::instance().chatRoomInfoDb();
        ASSERT_NE(database, nullptr);
        EXPECT_FALSE(database->queryByAgentId(kLin)) << each.what;
    }
}

TEST_F(ChatRoomForCharacter, AnEmptyCallbackStillStoresTheRoom)
{
    BotSelectionHelper::getChatRoomInfoWithAgentId(kLin, {});
    ASSERT_TRUE(test::waitUntil([] { return UserConfig::getCurrentAgentId() == kLin; }));
    auto* database = UserDatabaseManager::instance().chatRoomInfoDb();
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(database->queryByAgentId(kLin));
}

TEST_F(ChatRoomForCharacter, AnAnswerThatOutlivesItsUserIsDroppedForTheNext)
{
    const auto owned = [] {
        return QCoreApplication::instance()
            ->findChildren<NyoPbRequest*>(Qt::FindDirectChildrenOnly)
            .size();
    };
    const auto before = owned();
    holdNext("CreateChat");
    std::optional<bool> ok;
    BotSelectionHelper::getChatRoomInfoWithAgentId(
        kLin, [&](bool answer, const nexo::qz::common::ChatRoomInfo&) { ok = answer; });
    server.waitFor("CreateChat");
    EXPECT_EQ(owned(), before + 1) << "a request nothing owns outlives the quit";

    signOut();
    signIn(test::kOtherDemoUser);
    server.release("CreateChat");
    ASSERT_TRUE(test::waitUntil([&] { return ok.has_value(); }));

    EXPECT_FALSE(*ok);
    EXPECT_TRUE(test::waitUntil([&] { return owned() == before; })) << "and its answer frees it";
    EXPECT_TRUE(UserConfig::getCurrentAgentId().isEmpty());
    auto* database = UserDatabaseManager::instance().chatRoomInfoDb();
    ASSERT_NE(database, nullptr);
    EXPECT_FALSE(database->queryByAgentId(kLin));
}

TEST_F(ChatRoomForCharacter, AFailureThatOutlivesItsUserIsNotShownToTheNext)
{
    test::Fault lost;
    lost.hold = true;
    lost.drop = true;
    server.fault("CreateChat", lost);
    std::optional<bool> ok;
    BotSelectionHelper::getChatRoomInfoWithAgentId(
        kLin, [&](bool answer, const nexo::qz::common::ChatRoomInfo&) { ok = answer; });
    server.waitFor("CreateChat");

    signOut();
    signIn(test::kOtherDemoUser);
    const QPointer<ToastWidget> before = ToastWidget::current();
    server.release("CreateChat");
    ASSERT_TRUE(test::waitUntil([&] { return ok.has_value(); }));

    EXPECT_FALSE(*ok);
    EXPECT_EQ(ToastWidget::current(), before.data()) << "the next user was told of it";
    EXPECT_TRUE(UserConfig::getCurrentAgentId().isEmpty());
}
