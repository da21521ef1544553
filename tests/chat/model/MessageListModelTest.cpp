/*
 * Exercises the list of chat messages and the builders that turn wire elements into its rows and
 * back. The model pairs its rows with an index from element id to row; inserts in front, removals
 * and replacements all shift or reuse rows, so the tests compare that index with the rows after
 * each kind of change. An element id of 0 means the row has no id: it is not indexed, not replaced
 * and not removed by id. Signals and row stamps are checked as well, since views depend on them to
 * know which rows to draw again.
 */
#include "chat/model/MessageListModel.h"
#include "chat/model/MessageBuilders.h"

#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using lumiaro::ChatMessage;
using lumiaro::ChatMessageSender;
using lumiaro::MessageListModel;
using Upsert = lumiaro::MessageListModel::UpsertResult;
namespace common = nexo::qz::common;

namespace {

// The type is left at its default, which is text. With an empty `reqId` the row counts as having
// no request id.
ChatMessage botText(qint64 elementId, const std::string& text, const QString& reqId = {})
{
    ChatMessage message;
    message.sender = ChatMessageSender::Bot;
    message.elementMsgId = elementId;
    message.text.set_text(text);
    message.reqId = reqId;
    return message;
}

ChatMessage divider(qint64 timeMs = 1)
{
    return lumiaro::buildTimeDividerMessage("10:00", timeMs);
}

// Reduces the list to who sent each row, which is enough to see which dividers survived.
QList<ChatMessageSender> senders(const MessageListModel& model)
{
    QList<ChatMessageSender> found;
    for (int row = 0; row < model.rowCount(); ++row)
        found.append(model.messageAt(row).sender);
    return found;
}

QList<qint64> elementIds(const MessageListModel& model)
{
    QList<qint64> found;
    for (int row = 0; row < model.rowCount(); ++row)
        found.append(model.messageAt(row).elementMsgId);
    return found;
}

} // namespace

TEST(MessageListModel, UpsertOfAKnownElementReplacesItsRowAndSignalsThatRowOnly)
{
    MessageListModel model;
    model.upsertMessage(botText(1, "a"));
    model.upsertMessage(botText(2, "b"));
    // The spies start after the two appends, so they count the replacement alone.
    QSignalSpy changed(&model, &MessageListModel::dataChanged);
    QSignalSpy inserted(&model, &MessageListModel::rowsInserted);

    EXPECT_EQ(model.upsertMessage(botText(1, "a longer")), Upsert::Replaced);

    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.messageAt(0).text.text(), "a longer");
    ASSERT_EQ(changed.size(), 1);
    // The arguments are the first and last changed index; both being row 0 shows that row 1 is not
    // announced.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 0);
    EXPECT_TRUE(inserted.isEmpty());
}

TEST(MessageListModel, ElementIdZeroAlwaysAppends)
{
    MessageListModel model;
    EXPECT_EQ(model.upsertMessage(botText(0, "same")), Upsert::Appended);
    EXPECT_EQ(model.upsertMessage(botText(0, "same")), Upsert::Appended);
    EXPECT_EQ(model.rowCount(), 2);
    // Two rows carry id 0, yet looking it up finds neither.
    EXPECT_EQ(model.rowForElementId(0), -1);
    EXPECT_EQ(model.data(model.index(0), lumiaro::ElementMsgIdRole).toLongLong(), 0);
}

TEST(MessageListModel, AReplacementKeepsTheStoredRequestIdOnlyWhenItHasNone)
{
    // The stored row has "r1". An empty incoming id leaves "r1" in place, while "r2" overwrites
    // it.
    const struct {
        QString incoming;
        QString kept;
    } cases[] = {{"", "r1"}, {"r2", "r2"}};
    for (const auto& [incoming, kept] : cases) {
        MessageListModel model;
        model.upsertMessage(botText(7, "x", "r1"));
        model.upsertMessage(botText(7, "y", incoming));
        EXPECT_EQ(model.messageAt(0).reqId, kept) << incoming.toStdString();
    }
}

TEST(MessageListModel, AnUpsertFromItsOwnSignalIsRefusedAndLogged)
{
    MessageListModel model;
    testing_support::LogCapture log;
    // Starts at a value the refused call does not return, so Ignored below also proves that the
    // slot ran.
    Upsert nested = Upsert::Appended;
    // The slot runs inside the outer upsertMessage, while that call is still changing the list.
    // Letting the nested call through would alter rows and index halfway through the outer one.
    QObject::connect(&model, &MessageListModel::rowsInserted, &model,
                     [&] { nested = model.upsertMessage(botText(9, "nested")); });
    model.upsertMessage(botText(1, "first"));
    EXPECT_EQ(nested, Upsert::Ignored);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(log.count("MessageListModel::upsertMessage: reentrant call ignored"), 1);

    // The guard is lifted again once the outer call is over.
    QObject::disconnect(&model, &MessageListModel::rowsInserted, &model, nullptr);
    EXPECT_EQ(model.upsertMessage(botText(2, "second")), Upsert::Appended);
}

TEST(MessageListModel, PrependInsertsOnceAndReindexesEveryRow)
{
    MessageListModel model;
    for (qint64 id = 10; id < 15; ++id)
        model.upsertMessage(botText(id, "new"));
    QSignalSpy inserted(&model, &MessageListModel::rowsInserted);

    // Three rows in front push the five present ones down by three: id 10 moves from row 0 to row
    // 3. The index must follow for old and new rows alike.
    model.prependMessages({botText(1, "old"), botText(2, "old"), botText(3, "old")});

    ASSERT_EQ(inserted.size(), 1);
    // Arguments 1 and 2 are the first and last inserted row; a single signal covers rows 0 to 2.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    EXPECT_EQ(elementIds(model), (QList<qint64>{1, 2, 3, 10, 11, 12, 13, 14}));
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.rowForElementId(model.messageAt(row).elementMsgId), row);
}

TEST(MessageListModel, DuplicatesFromAResetAreIndexedAtTheLaterRow)
{
    MessageListModel model;
    // A reset takes its rows as they come, without merging equal ids. Id 5 stands at rows 0 and 2,
    // and the lookup gives 2.
    model.resetMessages({botText(5, "first"), botText(6, "x"), botText(5, "second")});
    EXPECT_EQ(model.rowForElementId(5), 2);
}

TEST(MessageListModel, RemovingByElementIdKeepsTheIndexTrue)
{
    MessageListModel model;
    for (qint64 id : {1, 0, 2, 3, 4})
        model.upsertMessage(botText(id, "m"));
    // 0 is ignored although a row has it, and 99 matches nothing. Ids 2 and 4 go, so id 3 moves up
    // from row 3 to row 2.
    model.removeByElementIds({0, 2, 4, 99});
    EXPECT_EQ(elementIds(model), (QList<qint64>{1, 0, 3}));
    EXPECT_EQ(model.rowForElementId(3), 2);
    EXPECT_EQ(model.rowForElementId(2), -1);
}

TEST(MessageListModel, EveryIdIsFoundAtItsLastRowThroughRemovalsAndPagesInFront)
{
    MessageListModel model;
    // Works out the expected index from the rows alone: walking downwards, a later row overwrites
    // an earlier one with the same id, which leaves the last row for each. Id 0 must give -1
    // wherever it stands.
    const auto expectIndexTrue = [&](const char* step) {
        SCOPED_TRACE(step);
        QHash<qint64, int> last;
        for (int row = 0; row < model.rowCount(); ++row)
            last[model.messageAt(row).elementMsgId] = row;
        for (auto it = last.cbegin(); it != last.cend(); ++it)
            EXPECT_EQ(model.rowForElementId(it.key()), it.key() == 0 ? -1 : it.value())
                << "id " << it.key();
        // Ids that are absent at this step must not leave a stale entry behind. 5 and 7 come and
        // go during the run; 99 is not in the list at any point.
        for (const qint64 gone : {5, 7, 99}) {
            if (!last.contains(gone)) {
                EXPECT_EQ(model.rowForElementId(gone), -1) << "id " << gone;
            }
        }
    };

    for (qint64 id : {10, 0, 11, 12, 13})
        model.upsertMessage(botText(id, "m"));
    // The ids now read 5, 6, 5, 10, 0, 11, 12, 13, with 5 indexed at row 2.
    model.prependMessages({botText(5, "older"), botText(6, "older"), botText(5, "repeated")});
    expectIndexTrue("a page that repeats a row");
    // Takes the indexed copy of id 5. The lookup must fall back to the copy at row 0 and not
    // report the id as gone.
    model.removeRowAt(2);
    expectIndexTrue("the later of two rows with one id");
    model.removeRowAt(model.rowCount() - 1);
    expectIndexTrue("the last row");
    // This was the last row with id 5, so from here on the id must be unknown.
    model.removeRowAt(0);
    expectIndexTrue("the first row, the last with its id");
    // The ids are 6, 10, 0, 11, 12 at this point, so the row without an id goes and the two below
    // it move up.
    model.removeRowAt(2);
    expectIndexTrue("a row in the middle");
    // The copy of 12 lands at row 1, in front of the one already indexed further down. A page in
    // front must not take the index entry away from the later row.
    model.prependMessages({botText(7, "oldest"), botText(12, "a copy of a newer row")});
    model.upsertMessage(botText(14, "new"));
    expectIndexTrue("rows in front and at the end after removals");
    // Removes row 5 of 7, 12, 6, 10, 11, 12, 14. The older copy at row 1 is now the one that an
    // upsert of 12 has to replace.
    model.removeRowAt(model.rowForElementId(12));
    expectIndexTrue("the newer of two rows, the older one in front");
    EXPECT_EQ(model.upsertMessage(botText(12, "replaces the one left")), Upsert::Replaced);
    EXPECT_EQ(model.messageAt(1).text.text(), "replaces the one left");
    EXPECT_EQ(elementIds(model), (QList<qint64>{7, 12, 6, 10, 11, 14}));
}

TEST(MessageListModel, DeletionTakesTheDividersItLeavesEmpty)
{
    using S = ChatMessageSender;
    // A divider goes when no message is left between it and the next divider or the end of the
    // list. In the last case neither row 1 nor row 2 alone would empty the divider; both have to
    // be seen as deleted together.
    const struct {
        const char* name;
        QList<ChatMessage> rows;
        QList<int> deleted;
        QList<S> left; ///< after the dividers went and the deleted rows too
    } cases[] = {
        {"the only message under a divider",
         {divider(), botText(1, "a"), divider(), botText(2, "b")},
         {1},
         {S::TimeDivider, S::Bot}},
        {"one of two under a divider",
         {divider(), botText(1, "a"), botText(2, "b")},
         {1},
         {S::TimeDivider, S::Bot}},
        {"the last message of the list",
         {divider(), botText(1, "a"), divider(), botText(2, "b")},
         {3},
         {S::TimeDivider, S::Bot}},
        {"every message under a divider at once",
         {divider(), botText(1, "a"), botText(2, "b"), divider(), botText(3, "c")},
         {1, 2},
         {S::TimeDivider, S::Bot}},
    };
    for (const auto& [name, rows, deleted, left] : cases) {
        MessageListModel model;
        model.resetMessages(rows);
        // The ids are collected first, because the row numbers in `deleted` stop being true as
        // soon as a divider is removed.
        QSet<qint64> ids;
        for (int row : deleted)
            ids.insert(model.messageAt(row).elementMsgId);
        // Has to run while the deleted messages are still in the list, as it is told their rows.
        // The messages then go by id, which the shift of rows does not touch.
        model.removeOrphanedTimeDividers(deleted);
        model.removeByElementIds(ids);
        EXPECT_EQ(senders(model), left) << name;
    }
}

TEST(MessageListModel, RolesAndIndexesOutsideTheListGiveNothing)
{
    MessageListModel model;
    model.upsertMessage(botText(3, "m"));
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(1), lumiaro::ChatMessageRole).isValid());
    // A row has no children, so asking for the rows below one gives 0.
    EXPECT_EQ(model.rowCount(model.index(0)), 0);
    // The element id can be read through its role but not written through it.
    EXPECT_FALSE(model.setData(model.index(0), 1, lumiaro::ElementMsgIdRole));
    EXPECT_FALSE(model.setData(model.index(4), QVariant(), lumiaro::ChatMessageRole));

    // Rows are edited as a whole: copy the message out, change the copy and set it back under
    // ChatMessageRole.
    ChatMessage marked = model.messageAt(0);
    marked.imageLoadFailed = true;
    EXPECT_TRUE(
        model.setData(model.index(0), QVariant::fromValue(marked), lumiaro::ChatMessageRole));
    EXPECT_TRUE(
        lumiaro::chatMessageFromVariant(model.data(model.index(0), lumiaro::ChatMessageRole))
            .imageLoadFailed);
}

TEST(MessageListModel, RowsAreKnownToTheMetaTypesByTheirShortNames)
{
    MessageListModel model;
    // fromName finds a type only under a registered name, so the names without their namespace
    // must have been registered as aliases of the same types.
    EXPECT_EQ(QMetaType::fromName("ChatMessage"), QMetaType::fromType<ChatMessage>());
    EXPECT_EQ(QMetaType::fromName("QList<ChatMessage>"), QMetaType::fromType<QList<ChatMessage>>());
}

TEST(MessageListModel, ClearEmptiesRowsAndIndex)
{
    MessageListModel model;
    model.upsertMessage(botText(3, "m"));
    model.appendSystemMessage("正在连接...");
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.rowForElementId(3), -1);
}

TEST(MessageBuilders, ElementsBecomeRowsByType)
{
    testing_support::LogCapture log;
    // Each element gets id 42, so a row that lost or mixed up its id would show.
    const auto element = [](common::MsgType type) {
        common::MsgElement e;
        e.set_msg_type(type);
        e.set_element_msg_id(42);
        return e;
    };

    // Text of nothing but spaces makes no row, unless a voice comes with it as in the next case.
    common::MsgElement spaces = element(common::MSG_TYPE_TEXT);
    spaces.mutable_text()->set_text("   ");
    EXPECT_FALSE(lumiaro::fromMsgElement(spaces, false, 5, 6));

    common::MsgElement voiced = spaces;
    voiced.mutable_text()->mutable_voice()->set_tts_url("https://tts/1");
    // `true` marks the row as the user's own; 5 ends up as its send time and 6 as its message id.
    const auto voicedRow = lumiaro::fromMsgElement(voiced, true, 5, 6);
    ASSERT_TRUE(voicedRow);
    EXPECT_EQ(voicedRow->sender, ChatMessageSender::User);
    EXPECT_EQ(voicedRow->voice.tts_url(), "https://tts/1");
    EXPECT_EQ(voicedRow->sendTime, 5);
    EXPECT_EQ(voicedRow->msgId, 6);
    EXPECT_EQ(voicedRow->elementMsgId, 42);

    common::MsgElement icon = element(common::MSG_TYPE_EMOTICON);
    icon.mutable_icon()->set_icon_url("https://icon");
    icon.mutable_icon()->set_icon_desc("[笑]");
    icon.mutable_icon()->set_input_desc("smile");
    const auto iconRow = lumiaro::fromMsgElement(icon, false, 0, 0);
    ASSERT_TRUE(iconRow);
    // The shown text comes from the icon's description, not from its input description.
    EXPECT_EQ(iconRow->text.text(), "[笑]");
    EXPECT_EQ(iconRow->image.image_url(), "https://icon");
    // A send time of 0 is not kept: the row gets a positive time instead.
    EXPECT_GT(iconRow->sendTime, 0);

    // Title and address are joined by a line break. When either is missing, the other stands alone
    // without a stray break.
    const struct {
        std::string title, url, text;
    } links[] = {
        {"T", "https://u", "T\nhttps://u"}, {"", "https://u", "https://u"}, {"T", "", "T"}};
    for (const auto& [title, url, text] : links) {
        common::MsgElement link = element(common::MSG_TYPE_LINK);
        link.mutable_link()->set_title(title);
        link.mutable_link()->set_url(url);
        EXPECT_EQ(lumiaro::fromMsgElement(link, false, 1, 1)->text.text(), text);
    }

    // An update that names its target but brings no new content has nothing to show. With an image
    // in it, a row results.
    common::MsgElement bareUpdate = element(common::MSG_TYPE_UPDATED);
    bareUpdate.mutable_updated()->set_updated_element_msg_id(3);
    EXPECT_FALSE(lumiaro::fromMsgElement(bareUpdate, false, 1, 1));
    bareUpdate.mutable_updated()->mutable_image()->set_image_url("https://img");
    EXPECT_TRUE(lumiaro::fromMsgElement(bareUpdate, false, 1, 1));

    common::MsgElement rated = element(common::MSG_TYPE_IMAGE);
    rated.mutable_feedback()->set_rating(4);
    EXPECT_EQ(lumiaro::fromMsgElement(rated, false, 1, 1)->feedbackRating, 4);

    // The elements dropped so far were known types with nothing to show, and those go without a
    // log line. Only a type the builder does not handle is logged.
    EXPECT_EQ(log.count("unsupported msgType"), 0);
    EXPECT_FALSE(lumiaro::fromMsgElement(element(common::MSG_TYPE_LOCATION), false, 1, 1));
    EXPECT_EQ(log.count("fromMsgElement: unsupported msgType=10, drop element"), 1);
}

TEST(MessageBuilders, OutgoingMessagesGoBackOnTheWireAsTheyCame)
{
    // The arguments are the content, the message type, the input source and the speech flag.
    const ChatMessage text = lumiaro::buildOutgoingChatMessage("你好", 1, 3, 0);
    EXPECT_EQ(text.sender, ChatMessageSender::User);
    EXPECT_EQ(text.inputSource, 3);
    EXPECT_GT(text.sendTime, 0);
    const common::MsgElement textElement = lumiaro::toSendElement(text);
    EXPECT_EQ(textElement.msg_type(), common::MSG_TYPE_TEXT);
    EXPECT_EQ(textElement.text().text(), "你好");

    // For an image the content is the address: it goes into the image part, which starts as under
    // audit, and the text stays empty.
    const ChatMessage image = lumiaro::buildOutgoingChatMessage("https://img/1", 3, 1, 1);
    EXPECT_EQ(image.image.audit_status(), common::AUDIT_STATUS_AUDITING);
    EXPECT_EQ(image.fromSpeech, 1);
    EXPECT_TRUE(image.text.text().empty());
    EXPECT_EQ(lumiaro::toSendElement(image).image().image_url(), "https://img/1");

    // A type that is neither text nor image keeps its number on the wire, but no content is set
    // for it.
    ChatMessage other = lumiaro::buildOutgoingChatMessage("x", 9, 1, 0);
    const common::MsgElement otherElement = lumiaro::toSendElement(other);
    EXPECT_EQ(otherElement.msg_type(), 9);
    EXPECT_EQ(otherElement.msg_content_case(), common::MsgElement::MSG_CONTENT_NOT_SET);
}

TEST(MessageListModel, EveryChangeOfARowGivesItAStampNoRowHadBefore)
{
    MessageListModel model;
    MessageListModel otherRoom;
    otherRoom.upsertMessage(botText(1, "elsewhere"));
    QSet<quint64> seen;
    // Reads the stamp through the role, as a view or delegate would.
    const auto stampOf = [](const MessageListModel& of, int row) {
        return of.index(row).data(lumiaro::ChatRowStampRole).value<quint64>();
    };
    // The row of another model goes into the seen stamps too, so stamps must be unique across
    // models and not just within one.
    seen.insert(stampOf(otherRoom, 0));
    // Each row's stamp, by its element id, as it should stand after each step.
    QHash<qint64, quint64> stamps;
    // A row that is named as changed, or that is new, needs a stamp not seen before. Any other row
    // must still have the stamp recorded for its id, even when its row number shifted.
    const auto check = [&](const char* step, const QList<qint64>& changed) {
        SCOPED_TRACE(step);
        for (int row = 0; row < model.rowCount(); ++row) {
            const qint64 id = model.messageAt(row).elementMsgId;
            const quint64 stamp = stampOf(model, row);
            // 0 is also what an invalid variant converts to, so a real stamp has to differ from
            // it.
            EXPECT_NE(stamp, 0u);
            if (changed.contains(id) || !stamps.contains(id)) {
                EXPECT_FALSE(seen.contains(stamp)) << "row of " << id;
                seen.insert(stamp);
                stamps[id] = stamp;
            } else {
                EXPECT_EQ(stamp, stamps[id]) << "row of " << id << " did not change";
            }
        }
    };

    model.resetMessages({botText(10, "a"), botText(11, "b")});
    check("reset", {10, 11});
    model.upsertMessage(botText(12, "c"));
    check("appended", {12});
    model.upsertMessage(botText(11, "b, longer"));
    check("replaced", {11});
    model.editMessage(10, [](ChatMessage& message) { message.voiceAudio = "pcm"; });
    check("edited", {10});
    model.setData(model.index(2), QVariant::fromValue(botText(12, "d")), lumiaro::ChatMessageRole);
    check("set", {12});
    // Rows 10 to 12 move down by two here, which must not count as a change of their content.
    model.prependMessages({botText(1, "older"), botText(2, "older")});
    check("prepended", {1, 2});
    model.removeByElementIds({1});
    check("removed", {});
    model.removeRowAt(0);
    check("removed one", {});
    EXPECT_EQ(elementIds(model), (QList<qint64>{10, 11, 12}));
}
