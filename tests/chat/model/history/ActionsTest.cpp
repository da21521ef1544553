/*
 * Runs message ratings, deletions and picture uploads against a test server and compares the
 * message list, the callbacks and the calls the server recorded. Most tests seed a history, load
 * its newest part, arrange a fault for the next call of one method, act, and wait until the effect
 * shows. The fault has to be set before the action, and a held call stays unanswered until the
 * server is released. The action object shares the room and the list model with the base fixture,
 * so a test can change the list while a request is under way.
 */
#include "ChatRoomFixture.h"

#include "proto/e_proxy.pb.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"
#include "support/server/Wait.h"

#include <QFile>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QUrl>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using lumiaro::ChatMessageSender;
using lumiaro::MessageActions;
namespace common = nexo::qz::common;
namespace proxy = nexo::qz::e_proxy;

// toggleFeedback takes a plain int, so the ratings are converted once here, and a test can also
// pass a value such as 7 that is not accepted.
constexpr int kLike = int(MessageActions::Rating::Like);
constexpr int kDislike = int(MessageActions::Rating::Dislike);

class Actions : public chattest::ChatRoomTest {
protected:
    // The row is looked up anew on each call, since rows move when the list grows or shrinks.
    int ratingOf(qint64 elementId) const
    {
        return model.messageAt(model.rowForElementId(elementId)).feedbackRating;
    }

    /// The outcome of a deletion as its caller hears it.
    struct Outcome {
        int successes = 0;
        QList<int> errors;
    };

    // The callbacks write through a reference, so outcome must outlive context; once context is
    // destroyed they are no longer called. The tests declare outcome ahead of the page, and so the
    // page goes first.
    void remove(const QList<qint64>& ids, Outcome& outcome, QObject* context)
    {
        actions.deleteMessagesByElementIds(
            ids, context, [&outcome] { ++outcome.successes; },
            [&outcome](int code, const QString&) { outcome.errors.append(code); });
    }

    // Writes a file of exactly size bytes, for 0 or for 8 and more: the 8 bytes of the PNG
    // signature and then filler, so 64 gives 8 + 56. The size is part of the name, which lets
    // pictures of different sizes exist side by side. The file is closed on return, so its
    // contents are on disk before the caller uses the path.
    QString picture(qint64 size)
    {
        const QString path = QString::fromStdString(
            (testing_support::privateRoot() / ("picture-" + std::to_string(size) + ".png"))
                .string());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
        bytes.append(QByteArray(size - bytes.size(), '\x33'));
        file.write(size > 0 ? bytes : QByteArray());
        return path;
    }

    // Built on members of the base class, which are constructed before this one and destroyed
    // after it.
    MessageActions actions{room, model, request};
};

TEST_F(Actions, LikeAndDislikeShowAtOnceAndReachTheServer)
{
    const QList<qint64> ids = seed(2);
    loadNewest();
    QSignalSpy updated(&actions, &MessageActions::feedbackUpdated);

    // 4 is a like, 1 a dislike and 0 no rating. The same button a second time takes the rating
    // back, so like and like again give 4 and then 0. The other button replaces it directly: a
    // dislike on 4 gives 1 without passing through 0.
    const struct {
        int action, rating;
    } steps[] = {{kLike, 4}, {kLike, 0}, {kDislike, 1}, {kLike, 4}, {kDislike, 1}, {kDislike, 0}};
    int step = 0;
    for (const auto& [action, rating] : steps) {
        ASSERT_TRUE(actions.toggleFeedback(ids[1], action));
        // Checked before the server is waited for: the row changes within the call itself.
        EXPECT_EQ(ratingOf(ids[1]), rating);
        ++step;
        // Waiting for as many calls as there were steps keeps the clicks apart, so the last record
        // is the one of this step.
        const auto sent = server.waitFor("MessageFeedBack", step).last();
        const auto feedback = sent.as<proxy::MessageFeedBackReq>().msg_element_feed_back(0);
        EXPECT_EQ(feedback.msg_element_id(), ids[1]);
        // Taking a rating back is sent as well, with rating 0 and selected false.
        EXPECT_EQ(feedback.selected(), rating != 0);
        EXPECT_EQ(feedback.feedback().rating(), rating);
        EXPECT_EQ(feedback.type(), common::FT_PERFORMANCE);
    }
    EXPECT_EQ(updated.size(), 6);
    EXPECT_EQ(updated.last().at(1).toInt(), 0);

    EXPECT_FALSE(actions.toggleFeedback(ids[0], kLike)); // the user's own message
    EXPECT_FALSE(actions.toggleFeedback(ids[1], 7));
    EXPECT_FALSE(actions.toggleFeedback(123, kLike));
    EXPECT_EQ(server.record("MessageFeedBack").size(), 6);
}

TEST_F(Actions, ARefusedOrLostRatingIsTakenBack)
{
    const QList<qint64> ids = seed(2);
    loadNewest();
    QSignalSpy rolledBack(&actions, &MessageActions::feedbackRolledBack);
    ASSERT_TRUE(actions.toggleFeedback(ids[1], kLike));
    // This like must reach the server before a fault is set, because its 4 is the rating that both
    // failures below have to restore.
    server.waitFor("MessageFeedBack");

    const test::Fault faults[] = {{.funRet = -1000001, .errMsg = "no"}, {.drop = true}};
    for (const auto& fault : faults) {
        server.fault("MessageFeedBack", fault);
        ASSERT_TRUE(actions.toggleFeedback(ids[1], kDislike));
        EXPECT_EQ(ratingOf(ids[1]), 1);
        // The distance of the fault from the start of the array is its index, so one rollback is
        // expected after the first fault and two after the second.
        ASSERT_TRUE(test::waitUntil([&] { return rolledBack.size() == (&fault - faults) + 1; }));
        EXPECT_EQ(ratingOf(ids[1]), 4);
        EXPECT_EQ(rolledBack.last().at(1).toInt(), 4);
    }
}

TEST_F(Actions, ARefusalOfAnEarlierClickLeavesTheNewerRatingStanding)
{
    const QList<qint64> ids = seed(2);
    loadNewest();
    QSignalSpy rolledBack(&actions, &MessageActions::feedbackRolledBack);
    testing_support::LogCapture log;

    // A like, refused only after a dislike clicked at once was taken.
    server.fault("MessageFeedBack", {.hold = true, .funRet = -1000001, .errMsg = "no"});
    ASSERT_TRUE(actions.toggleFeedback(ids[1], kLike));
    // The fault applies to the next call that arrives. Were the dislike to arrive first, it would
    // be the one held and refused.
    server.waitFor("MessageFeedBack");
    ASSERT_TRUE(actions.toggleFeedback(ids[1], kDislike));
    // The dislike is confirmed while the like is still held, so the refusal released next concerns
    // a click that has been superseded.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("消息反馈成功") == 1; }));
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("消息反馈失败") == 1; }));
    EXPECT_EQ(ratingOf(ids[1]), 1);
    EXPECT_EQ(rolledBack.size(), 0);

    // Both of two quick clicks refused: the rating the server holds comes back.
    server.fault("MessageFeedBack", {.times = 2, .funRet = -1000001, .errMsg = "no"});
    // From the confirmed dislike the two clicks go 1, 4, 0. After both are refused the rating must
    // be 1 again, not the 4 that stood between them and was never accepted.
    ASSERT_TRUE(actions.toggleFeedback(ids[1], kLike));
    ASSERT_TRUE(actions.toggleFeedback(ids[1], kLike));
    // One failure was logged by the held like and two more come from these clicks.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("消息反馈失败") == 3; }));
    EXPECT_EQ(ratingOf(ids[1]), 1);
    // Two refusals, but only one rollback: the rating is restored once, to the confirmed value.
    ASSERT_EQ(rolledBack.size(), 1);
    EXPECT_EQ(rolledBack.last().at(1).toInt(), 1);
}

TEST_F(Actions, ReasonsOfADislikeGoToTheMessageTheyWereChosenFor)
{
    const QList<qint64> ids = seed(4);
    loadNewest();
    ASSERT_TRUE(actions.toggleFeedback(ids[3], kDislike));
    // The list moves while the user picks the reasons.
    model.appendSystemMessage("未连接，无法发送消息");
    // The rows behind it move up by one, so a row number remembered from before would now mean the
    // next message. The element id still finds the right one.
    model.removeRowAt(0);

    actions.submitFeedbackDetail(ids[3], {"太短", "跑题"}, "再多说点");
    actions.submitFeedbackDetail(ids[3], {"太短", "跑题"}, "");
    actions.submitFeedbackDetail(ids[2], {"太短"}, ""); // the user's
    // A message that is no longer in the list sends nothing, and the log names it.
    testing_support::LogCapture log;
    // The id does not fit into 32 bits, so a log line with a shortened number would not match.
    actions.submitFeedbackDetail(987654321012, {"太短"}, "");
    EXPECT_EQ(log.count("submitFeedbackDetail: row 非法, row=987654321012"), 1);
    // The dislike itself and the two details for ids[3]; the user's message and the unknown id add
    // nothing.
    const auto sent = server.waitFor("MessageFeedBack", 3);
    // Calls in flight together may arrive in any order, the rating among them: the details are
    // the two that carry a text.
    std::vector<common::MsgElementFeedback> details;
    for (const auto& call : sent) {
        const auto feedback = call.as<proxy::MessageFeedBackReq>().msg_element_feed_back(0);
        if (!feedback.feedback().feedback_content().empty())
            details.push_back(feedback);
    }
    ASSERT_EQ(details.size(), 2u);
    std::set<std::string> contents;
    for (const auto& feedback : details) {
        EXPECT_EQ(feedback.msg_element_id(), ids[3]);
        EXPECT_EQ(feedback.type(), common::FT_CONTENT);
        EXPECT_EQ(feedback.feedback().rating(), 1);
        contents.insert(feedback.feedback().feedback_content());
    }
    // The reasons are joined by a comma within brackets, and the free text follows the colon in
    // brackets of its own. Without free text nothing follows the colon.
    EXPECT_EQ(contents, (std::set<std::string>{"[太短,跑题]:[再多说点]", "[太短,跑题]:"}));
    // Leaves time for a surplus call to arrive before the count is taken as final.
    test::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(server.record("MessageFeedBack").size(), 3);
}

TEST_F(Actions, DeletionByElementIdTakesTheRightMessageAndItsLoneDivider)
{
    const QList<qint64> ids = seed(120);
    loadNewest();
    const int dividers = dividerCount();
    // The newest message stands alone under its divider: one a minute, a divider every five.
    // The five newest messages stand under one divider; the one before them has neighbours.
    const QList<qint64> lastFive = ids.mid(115);
    // It shares its divider with four messages that stay, so that divider must stay too.
    const qint64 sibling = ids[112];
    // Read now, because the row is gone once the deletion succeeds.
    const qint64 lastFiveTime = model.messageAt(model.rowForElementId(ids[115])).sendTime;
    server.fault("DeleteMessages", {.hold = true});
    Outcome outcome;
    QObject page;
    remove(lastFive + QList<qint64>{sibling}, outcome, &page);
    // The request has to be under way before the older messages are fetched, so that the list
    // changes between the call and its answer.
    server.waitFor("DeleteMessages");

    // The list grows at the top while the server thinks.
    pager.fetchRemoteMessage();
    // All 120 are present, the six chosen ones included, since rows go only after the server's
    // answer. The older messages pushed them down, so row numbers from the time of the call would
    // now hit others.
    ASSERT_TRUE(test::waitUntil([&] { return messageIds().size() == 120; }));
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return outcome.successes == 1; }));

    QList<qint64> kept = ids.mid(0, 115);
    kept.removeAll(sibling);
    EXPECT_EQ(messageIds(), kept);
    // The older messages bring 4 dividers and the deletion takes 1, the one above the last five.
    EXPECT_EQ(dividerCount(), dividers + 4 - 1);
    EXPECT_EQ(model.messageAt(model.rowCount() - 1).elementMsgId, ids[114]);
    EXPECT_TRUE(outcome.errors.isEmpty());
    const auto sent = server.record("DeleteMessages").first().as<proxy::DeleteMessagesReq>();
    EXPECT_EQ(sent.element_msg_ids_size(), 6);
    EXPECT_EQ(sent.agent_id(), chattest::kAgentId);

    // A message two minutes after the divider that went follows the one still standing, seven
    // minutes before it: it gets a divider of its own.
    pager.insertTimeDividerIfNeeded(lastFiveTime + 120000);
    EXPECT_EQ(model.messageAt(model.rowCount() - 1).sender, ChatMessageSender::TimeDivider);
    // The deletion left 3 more than at the start and this is the fourth. Measured from the deleted
    // divider the gap would be 2 minutes; from the one standing it is 5 + 2 = 7.
    EXPECT_EQ(dividerCount(), dividers + 4);
}

TEST_F(Actions, AFailedDeletionKeepsTheRowsAndOnlyALostOneTellsTheCaller)
{
    const QList<qint64> ids = seed(4);
    loadNewest();
    // The server's refusal is only logged; a request that never got an answer goes to the
    // caller's error callback.
    const struct {
        const char* what;
        test::Fault fault;
        bool told;
    } cases[] = {
        {"refused", {.funRet = -1000003, .errMsg = "no such messages"}, false},
        {"dropped", {.drop = true}, true},
    };
    for (const auto& [what, fault, told] : cases) {
        // A fresh capture for each case, so that the single failure line waited for is this case's
        // own.
        testing_support::LogCapture log;
        server.fault("DeleteMessages", fault);
        Outcome outcome;
        QObject page;
        remove({ids[1]}, outcome, &page);
        // The log line is the one sign that both failures share; after a refusal there is no
        // callback to wait for.
        ASSERT_TRUE(test::waitUntil([&] { return log.count("消息删除失败") == 1; })) << what;
        EXPECT_EQ(outcome.errors.size(), told ? 1 : 0) << what;
        if (told) {
            EXPECT_NE(outcome.errors[0], 0) << what;
        } else {
            EXPECT_EQ(log.count("消息删除失败: fun_ret=-1000003, err_msg=no such messages"), 1)
                << what;
        }
        EXPECT_EQ(outcome.successes, 0) << what;
        EXPECT_EQ(messageIds(), ids) << what;
    }
}

TEST_F(Actions, CallbacksOfAPageThatIsGoneAreNotCalled)
{
    const QList<qint64> ids = seed(4);
    loadNewest();
    server.fault("DeleteMessages", {.hold = true});
    Outcome outcome;
    // Held by pointer so that the page can be destroyed while the request is still unanswered.
    auto page = std::make_unique<QObject>();
    remove({ids[0]}, outcome, page.get());
    server.waitFor("DeleteMessages");
    page.reset();
    server.release();
    // The deletion itself is carried through without the page: 4 - 1 = 3 messages. Waiting for
    // this shows that the answer was handled, so the missing callback is not merely late.
    ASSERT_TRUE(test::waitUntil([&] { return messageIds().size() == 3; }));
    EXPECT_EQ(outcome.successes, 0);
}

TEST_F(Actions, RowsThatExistOnlyHereGoAtOnceWithoutTheServer)
{
    room.roomId = "room-u1001-lin";
    lumiaro::ChatMessage sent;
    sent.sender = ChatMessageSender::User;
    sent.text.set_text("刚发的");
    model.appendSystemMessage("正在连接...");
    model.upsertMessage(sent);
    Outcome outcome;
    QObject page;
    // Row 0 is a notice and stays, row 1 is the message just sent, which has no element id yet,
    // and row 5 does not exist and is passed over.
    actions.deleteMessagesByRows(
        {0, 1, 5}, &page, [&] { ++outcome.successes; },
        [&](int code, const QString&) { outcome.errors.append(code); });
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.messageAt(0).sender, ChatMessageSender::System);
    test::runEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(server.record("DeleteMessages").isEmpty());
    // Neither callback is called when no request was needed, so a caller cannot count on one to
    // learn that the rows are gone.
    EXPECT_EQ(outcome.successes + outcome.errors.size(), 0);
}

TEST_F(Actions, APictureOfTenMegabytesUploadsAndOneByteMoreIsRefused)
{
    room.roomId = "room-u1001-lin";
    QSignalSpy changed(&actions, &MessageActions::pendingImagesChanged);
    const QString largest = picture(MessageActions::kLargestPicture);
    // The limit itself is still allowed. One byte more is refused within the call, with a notice
    // in the list.
    EXPECT_FALSE(actions.uploadImage(picture(MessageActions::kLargestPicture + 1)));
    EXPECT_EQ(notices(), QStringList{"图片不能超过10M，请重新选择"});

    ASSERT_TRUE(actions.uploadImage(largest));
    EXPECT_TRUE(actions.uploading());
    // Only one upload runs at a time; a second one is turned down while the first is under way.
    EXPECT_FALSE(actions.uploadImage(largest));
    ASSERT_TRUE(test::waitUntil([&] { return !actions.uploading(); }));
    ASSERT_EQ(actions.pendingImages().size(), 1);
    EXPECT_EQ(actions.pendingImages()[0].localPath, largest);
    EXPECT_EQ(QUrl(actions.pendingImages()[0].url).host(), server.gatewayUrl().host());
    EXPECT_EQ(changed.size(), 1);
    const auto uploads = server.record("UploadFile");
    // Neither refused call reached the server.
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].as<proxy::UploadFileReq>().content().size(),
              size_t(MessageActions::kLargestPicture));
    EXPECT_EQ(uploads[0].funRet, 0);

    // A second picture replaces the first.
    const QString small = picture(2048);
    ASSERT_TRUE(actions.uploadImage(small));
    ASSERT_TRUE(test::waitUntil([&] { return !actions.uploading(); }));
    ASSERT_EQ(actions.pendingImages().size(), 1);
    EXPECT_EQ(actions.pendingImages()[0].localPath, small);
    // Replacing a pending picture signals twice, which takes the count from 1 to 3.
    EXPECT_EQ(changed.size(), 3);
    // Still only the size notice: the refusal during a running upload was silent.
    EXPECT_EQ(notices().size(), 1);

    actions.clearPendingImages();
    actions.clearPendingImages();
    EXPECT_TRUE(actions.pendingImages().isEmpty());
    // The first clearing signals, the second finds nothing to clear and stays quiet: 3 + 1 = 4.
    EXPECT_EQ(changed.size(), 4);
}

TEST_F(Actions, UploadProblemsAreNoticesInTheList)
{
    room.roomId = "room-u1001-lin";
    QFile text(QString::fromStdString((testing_support::privateRoot() / "notes.txt").string()));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    QSignalSpy failed(&actions, &MessageActions::imageUploadFailed);
    EXPECT_FALSE(actions.uploadImage(picture(0)));
    EXPECT_FALSE(actions.uploadImage(text.fileName() + ".missing"));
    EXPECT_FALSE(actions.uploadImage({}));
    // A refusal is the answer of the call itself; an upload that started and failed is told.
    EXPECT_TRUE(failed.isEmpty());
    // The call accepts a file that is not a picture; the refusal comes only once the upload is
    // running.
    ASSERT_TRUE(actions.uploadImage(text.fileName()));
    // The next upload would be turned down while this one is still running.
    ASSERT_TRUE(test::waitUntil([&] { return !actions.uploading(); }));
    server.fault("UploadFile", {.drop = true});
    const QString lost = picture(64);
    ASSERT_TRUE(actions.uploadImage(lost));
    ASSERT_TRUE(test::waitUntil([&] { return !actions.uploading(); }));
    // The call succeeds but its answer is empty, so there is no address to use, and that counts as
    // a failed upload.
    server.fault("UploadFile", {.buffer = std::string()});
    const QString unaddressed = picture(96);
    ASSERT_TRUE(actions.uploadImage(unaddressed));
    ASSERT_TRUE(test::waitUntil([&] { return !actions.uploading(); }));
    ASSERT_EQ(failed.size(), 3);
    EXPECT_EQ(failed[0][0].toString(), text.fileName());
    EXPECT_EQ(failed[1][0].toString(), lost);
    EXPECT_EQ(failed[2][0].toString(), unaddressed);

    const QStringList shown = notices();
    // Six attempts leave five notices, because the empty path is refused without one. The order is
    // that of the attempts.
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[0], "图片文件为空");
    EXPECT_EQ(shown[1], "无法读取图片文件");
    EXPECT_EQ(shown[2], "图片上传失败: the file is not a picture");
    // Only the prefix is compared, as the rest is the wording of a lost connection.
    EXPECT_TRUE(shown[3].startsWith("图片上传失败: ")) << shown[3].toStdString();
    EXPECT_EQ(shown[4], "图片上传失败: 上传成功但未获取到文件地址");
    EXPECT_TRUE(actions.pendingImages().isEmpty());
}

}
