#pragma once

#include "chat/model/MessageListModel.h"
#include "chat/model/actions/MessageActions.h"
#include "chat/model/history/ChatHistoryPager.h"
#include "chat/model/push/PushDispatcher.h"
#include "net/NyoPbRequest.h"
#include "support/server/LocalServer.h"
#include "support/session/SignedIn.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

namespace chattest {

inline constexpr const char* kAgentId = "Af1d04e04a3c44a1c390424542794072c";
inline constexpr const char* kOtherAgentId = "A03a809d63b42845fd1cab955c6942ac7";

/// The room as the view model would present it to its collaborators, recording what they ask.
class TestRoom : public lumiaro::ChatHistoryPager::Room,
                 public lumiaro::MessageActions::Room,
                 public lumiaro::PushDispatcher::Room {
public:
    explicit TestRoom(lumiaro::MessageListModel& model)
        : m_model(model)
    {
    }

    QString chatRoomId() const override { return roomId; }
    QString agentId() const override { return kAgentId; }
    bool isFromCurrentUser(const nexo::qz::common::MsgInfo& message) const override;
    void removeSystemMessages() override;

    void handleSendMessageRsp(const nexo::qz::e_chat_server::SendMessageRsp& response,
                              int pushType) override;
    bool generating() const override { return isGenerating; }
    bool inVoiceCall() const override { return callRunning; }
    void pauseCurrentReply() override { ++pauses; }
    void playTtsUrl(const QString& url) override { spoken.append(url); }
    void interruptVoiceCall() override { ++hangUps; }

    QString roomId;
    bool isGenerating = false;
    bool callRunning = false;
    QList<std::pair<int, std::string>> streamed; ///< push type and req_id
    QStringList spoken;
    int pauses = 0;
    int hangUps = 0;

private:
    lumiaro::MessageListModel& m_model;
};

/// The local server, the demo user signed in, and the room's model and request object.
class ChatRoomTest : public test::WithSession {
protected:
    ChatRoomTest();
    ~ChatRoomTest() override;

    /// Stores `count` messages in turns, the user's first, a minute apart and ending now.
    QList<qint64> seed(int count);
    /// The element ids of the message rows, top to bottom.
    QList<qint64> messageIds() const;
    int dividerCount() const;
    QStringList notices() const;
    /// Loads the newest page and waits for it.
    void loadNewest();

    lumiaro::MessageListModel model;
    NyoPbRequest* request = new NyoPbRequest;
    TestRoom room{model};
    lumiaro::ChatHistoryPager pager{room, model, request};
};

}
