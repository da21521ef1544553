/*
 * Tests the server's chat calls from the client's side: history, deletion, ratings, picture
 * uploads, served media and the sealed context of the feedback page. Tests that work on a room
 * call `seed` first, because it stores the room id that the other helpers put into their requests.
 * Effects on messages are read back through `GetChatHistory`, not taken from the answer to the
 * call that made them. Refusals are told apart by their result codes.
 */
#include "tools/devserver/ServerTest.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include <set>

namespace {

constexpr const char* kAgentId = "Af1d04e04a3c44a1c390424542794072c";
// The limit is inclusive: a picture of this size is taken, and one byte more is refused.
constexpr qint64 kLargestPicture = 10 * 1024 * 1024;

class ChatServer : public ServerTest {
protected:
    /// Seeds `count` messages into the demo user's room; answers the element ids, oldest first.
    QList<qint64> seed(int count)
    {
        const QJsonObject answer = server.control(
            "seed_history", {{"user", test::kDemoUser}, {"agent_id", kAgentId}, {"count", count}});
        // Kept for the helpers below, whose requests go to this room; before the first seeding it
        // is empty.
        room = answer["chat_room_id"].toString().toStdString();
        QList<qint64> ids;
        for (const auto id : answer["element_ids"].toArray())
            ids.append(id.toInteger());
        return ids;
    }

    // An empty `chatRoomId` means the seeded room. A `maxTime` of 0 asks for the newest page;
    // after that, the `next_max_time` of one page is passed to get the next older one, whose
    // messages all lie before that time.
    proxy::GetChatHistoryRsp page(qint64 maxTime, const std::string& chatRoomId = {})
    {
        proxy::GetChatHistoryReq request;
        request.set_chat_room_id(chatRoomId.empty() ? room : chatRoomId);
        request.set_limit_cnt(100);
        request.set_max_time(maxTime);
        return responseOf<proxy::GetChatHistoryRsp>(call("GetChatHistory", request));
    }

    /// Every element id of the room, oldest first, read page by page.
    QList<qint64> storedIds()
    {
        QList<qint64> ids;
        qint64 cursor = 0;
        do {
            const auto older = page(cursor);
            QList<qint64> ofPage;
            for (const auto& message : older.msg_infos())
                for (const auto& element : message.msg_detail().msg_elements())
                    ofPage.append(element.element_msg_id());
            // Pages come newest first but are oldest first inside, so an older page goes in front:
            // {3, 4} and then {1, 2} give {1, 2, 3, 4}.
            ids = ofPage + ids;
            // A cursor of 0 has to end the loop, since sending it again would ask for the newest
            // page once more.
            cursor = older.next_max_time();
        } while (cursor > 0);
        return ids;
    }

    Reply deleteElements(const QList<qint64>& ids, const std::string& agentId = kAgentId)
    {
        proxy::DeleteMessagesReq request;
        request.set_chat_room_id(room);
        request.set_agent_id(agentId);
        for (const qint64 id : ids)
            request.add_element_msg_ids(id);
        return call("DeleteMessages", request);
    }

    Reply rate(qint64 elementId, int rating, common::FeedbackType type, const std::string& text)
    {
        // The request names the message as well as the element, so the message is looked up first,
        // in the newest page of up to 100 only. For an unknown element `msg_id` stays unset and
        // the request is sent all the same, so that the server's refusal can be tested.
        const auto stored = page(0);
        proxy::MessageFeedBackReq request;
        request.set_agent_id(kAgentId);
        request.mutable_chat_room_info()->set_chat_room_id(room);
        for (const auto& message : stored.msg_infos())
            for (const auto& element : message.msg_detail().msg_elements())
                if (element.element_msg_id() == elementId)
                    request.set_msg_id(message.msg_id());
        auto& feedback = *request.add_msg_element_feed_back();
        feedback.set_msg_element_id(elementId);
        // A rating of 0 withdraws the choice, so it is sent as not selected.
        feedback.set_selected(rating != 0);
        feedback.set_type(type);
        feedback.mutable_feedback()->set_rating(rating);
        feedback.mutable_feedback()->set_feedback_content(text);
        return call("MessageFeedBack", request);
    }

    common::MsgElement storedElement(qint64 elementId)
    {
        // Looks in the newest page only. When the element is not there, the test is marked as
        // failed and goes on with an empty element.
        const auto newest = page(0);
        for (const auto& message : newest.msg_infos())
            for (const auto& element : message.msg_detail().msg_elements())
                if (element.element_msg_id() == elementId)
                    return element;
        ADD_FAILURE() << "no element " << elementId;
        return {};
    }

    static proxy::UploadFileReq upload(const QByteArray& content)
    {
        // Size and checksum are worked out from the content, so the request is consistent in
        // itself, and a test can spoil one field at a time.
        proxy::UploadFileReq request;
        request.mutable_header()->set_type(common::FILE_TYPE_IMG);
        request.mutable_header()->set_size(int(content.size()));
        request.mutable_header()->set_checksum(
            QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().toStdString());
        request.set_content(content.toStdString());
        request.set_file_scene(common::UPLOAD_FILE_SCENE_ROOM);
        return request;
    }

    /// A PNG signature padded to `size` bytes.
    static QByteArray picture(qint64 size)
    {
        // `size` must be at least the signature's 8 bytes. No image data follows, only filler, and
        // the server is still expected to take it as a picture.
        QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
        bytes.append(QByteArray(size - bytes.size(), '\x5a'));
        return bytes;
    }

    std::string room;
};

TEST_F(ChatServer, HistoryComesInPagesOfAHundredNewestFirstAndOldestFirstWithinEach)
{
    const QList<qint64> seeded = seed(250);
    QList<int> sizes;
    std::set<qint64> seen;
    qint64 cursor = 0;
    qint64 newestOfOlderPage = 0;
    do {
        const auto older = page(cursor);
        sizes.append(older.msg_infos_size());
        EXPECT_EQ(older.total(), 250);
        // Times must rise strictly because the cursor is a time: if two messages shared one, a
        // page boundary between them could lose the older.
        for (int i = 1; i < older.msg_infos_size(); ++i)
            EXPECT_LT(older.msg_infos(i - 1).msg_time(), older.msg_infos(i).msg_time());
        // The first page is asked for without an upper bound, so there is nothing to compare it
        // with.
        if (cursor > 0) {
            EXPECT_LT(older.msg_infos(older.msg_infos_size() - 1).msg_time(), cursor);
        }
        // `insert` reports false for an id seen before, so overlapping pages fail here, while the
        // total below would reveal gaps.
        for (const auto& message : older.msg_infos())
            EXPECT_TRUE(seen.insert(message.msg_detail().msg_elements(0).element_msg_id()).second);
        newestOfOlderPage = older.msg_infos(older.msg_infos_size() - 1).msg_time();
        cursor = older.next_max_time();
    } while (cursor > 0);
    // At 100 a page, 250 messages make two full pages and a last one of 50.
    EXPECT_EQ(sizes, QList<int>({100, 100, 50}));
    EXPECT_EQ(seen.size(), 250U);
    EXPECT_GT(newestOfOlderPage, 0);

    // The server ends as in a crash, with no chance to save on the way out, so the history must
    // already have been stored.
    server.kill();
    server.start();
    EXPECT_EQ(storedIds(), seeded);
}

TEST_F(ChatServer, HistoryOfAnotherUsersRoomIsRefused)
{
    seed(3);
    proxy::GetChatHistoryReq request;
    request.set_chat_room_id("room-u1002-lin");
    EXPECT_EQ(call("GetChatHistory", request).fun_ret(), -1000003);
    // An id shaped like a path must get the same refusal as another user's room.
    request.set_chat_room_id("../../state");
    EXPECT_EQ(call("GetChatHistory", request).fun_ret(), -1000003);
}

TEST_F(ChatServer, DeletionRemovesKnownElementsAndRefusesUnknownOnesWhole)
{
    const QList<qint64> ids = seed(5);
    // One id is known and one is not. The request must be refused as a whole, leaving the known
    // element in place.
    EXPECT_EQ(deleteElements({ids[1], 999}).fun_ret(), -1000003);
    EXPECT_EQ(deleteElements({ids[1]}, "Aother").fun_ret(), -1000001);
    EXPECT_EQ(deleteElements({}).fun_ret(), -1000001);
    // None of the three refusals may have removed anything.
    EXPECT_EQ(storedIds(), ids);

    EXPECT_EQ(deleteElements({ids[1], ids[3]}).fun_ret(), 0);
    EXPECT_EQ(storedIds(), QList<qint64>({ids[0], ids[2], ids[4]}));
    // Once deleted, an element is as unknown as one that never existed.
    EXPECT_EQ(deleteElements({ids[1]}).fun_ret(), -1000003);
}

TEST_F(ChatServer, RatingsAndReasonsStayWithTheCharactersRepliesOnly)
{
    const QList<qint64> ids = seed(2); // the user's, then the character's
    EXPECT_EQ(rate(ids[1], 4, common::FT_PERFORMANCE, "").fun_ret(), 0);
    // The type decides which part is stored: this call carries a rating of 1 along with its
    // reason, yet the rating must stay at 4 and only the text be taken over.
    EXPECT_EQ(rate(ids[1], 1, common::FT_CONTENT, "[太短,跑题]:").fun_ret(), 0);
    EXPECT_EQ(storedElement(ids[1]).feedback().rating(), 4);
    EXPECT_EQ(storedElement(ids[1]).feedback().feedback_content(), "[太短,跑题]:");

    EXPECT_EQ(rate(ids[1], 0, common::FT_PERFORMANCE, "").fun_ret(), 0);
    EXPECT_EQ(storedElement(ids[1]).feedback().rating(), 0);
    // The first element is the user's own message, which takes no rating. The id after it belongs
    // to no message at all and gets the other code.
    EXPECT_EQ(rate(ids[0], 4, common::FT_PERFORMANCE, "").fun_ret(), -1000001);
    EXPECT_EQ(rate(424242, 4, common::FT_PERFORMANCE, "").fun_ret(), -1000003);
}

TEST_F(ChatServer, PicturesUpToTenMegabytesAreTakenAndServed)
{
    const QByteArray largest = picture(kLargestPicture);
    const auto answer = responseOf<proxy::UploadFileRsp>(call("UploadFile", upload(largest)));
    const auto served = get(QUrl(QString::fromStdString(answer.file_url())));
    EXPECT_EQ(served->error(), QNetworkReply::NoError);
    EXPECT_EQ(served->readAll(), largest);

    struct Case {
        const char* what;
        proxy::UploadFileReq request;
    };
    // Each request has one thing wrong with it. The last two are acceptable as built and are
    // spoiled below by index, so the order of the entries matters.
    Case cases[] = {
        {"too large", upload(picture(kLargestPicture + 1))},
        {"not a picture", upload(QByteArray(64, 'x'))},
        {"wrong checksum", upload(picture(64))},
        {"wrong scene", upload(picture(64))},
    };
    cases[2].request.mutable_header()->set_checksum("0123");
    cases[3].request.set_file_scene(common::UploadFileScene(0));
    for (const auto& [what, request] : cases)
        EXPECT_EQ(call("UploadFile", request).fun_ret(), -1000001) << what;

    // A name that leads out of the uploads folder is answered as not found.
    EXPECT_EQ(get(server.gatewayUrl("/chat-media/uploads/..%2Fstate.json"))->error(),
              QNetworkReply::ContentNotFoundError);
}

TEST_F(ChatServer, KeywordMediaAreServedAsPictures)
{
    for (const QString path : {"/chat-media/picture.png", "/chat-media/emoticons/开心.png",
                               "/media/chat/clip.jpg", "/media/chat/clip.mp4"}) {
        const auto reply = get(server.gatewayUrl(path));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << path.toStdString();
        // An empty body or a short message in place of the file would fail here.
        EXPECT_GT(reply->readAll().size(), 1000) << path.toStdString();
    }
    EXPECT_EQ(get(server.gatewayUrl("/chat-media/emoticons/无.png"))->error(),
              QNetworkReply::ContentNotFoundError);
}

TEST_F(ChatServer, FeedbackPageOpensOnlyTheContextThatTheServerSealed)
{
    proxy::GetFendoEncryptDataReq request;
    request.set_data("userid=u1001&version=1.0.0.1&deviceId=d1&t=1");
    const auto sealed =
        responseOf<proxy::GetFendoEncryptDataRsp>(call("GetFendoEncryptData", request));
    // The sealed text must not show the user id that went into it.
    EXPECT_EQ(sealed.data().find("u1001"), std::string::npos);

    // A context naming a user other than the one signed in is not sealed.
    request.set_data("userid=u1002&t=1");
    EXPECT_EQ(call("GetFendoEncryptData", request).fun_ret(), -1000001);

    const auto pageOf = [&](const std::string& data) {
        QUrlQuery query;
        query.addQueryItem("appid", "9tq4mzh2xe");
        query.addQueryItem("data", QString::fromStdString(data));
        QUrl url = server.gatewayUrl("/pc/fendo/submit");
        url.setQuery(query);
        return get(url);
    };
    const auto page = pageOf(sealed.data());
    EXPECT_EQ(page->error(), QNetworkReply::NoError);
    EXPECT_TRUE(page->readAll().contains("userid=u1001"));
    // With its first character gone the text is no longer what the server sealed, and the page
    // must answer 403, which Qt reports as this error.
    EXPECT_EQ(pageOf(sealed.data().substr(1))->error(), QNetworkReply::ContentAccessDenied);
}

}
