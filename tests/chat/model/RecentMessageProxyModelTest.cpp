/*
 * Tests the proxy that hides messages with nothing to draw, and dividers with no visible message
 * directly below them. A divider's fate hangs on the rows after it, so one change in the source
 * can show or hide a whole run above. The proxy keeps up step by step; the tests hold it against
 * EveryRowAgain, a plain filter that looks at all rows afresh, after scripted and pseudo-random
 * changes. Rows must be right as soon as the source has changed, while visibleMessagesChanged
 * comes later from a posted refresh, which settle() delivers.
 */
#include "chat/model/RecentMessageProxyModel.h"
#include "chat/model/MessageBuilders.h"
#include "chat/model/MessageListModel.h"

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QCoreApplication>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using lumiaro::ChatMessage;
using lumiaro::ChatMessageSender;
using lumiaro::MessageListModel;
using lumiaro::RecentMessageProxyModel;

namespace {

/// One letter per row: d divider, u user text, b bot text, e bot row without text, s notice,
/// i bot image. Element ids count from 1 so rows can be found again.
QList<ChatMessage> rowsOf(const std::string& letters)
{
    QList<ChatMessage> rows;
    qint64 id = 0;
    for (char letter : letters) {
        // Counted for every letter, also for those that do not keep the id, so a message that does
        // has its position as its id: the last row of "dude" has id 4.
        ++id;
        ChatMessage message;
        message.elementMsgId = id;
        switch (letter) {
        case 'd':
            // Replaces the whole message, including the id set above; the count serves as the
            // divider's time.
            message = lumiaro::buildTimeDividerMessage("10:00", id);
            break;
        case 'u':
            message.sender = ChatMessageSender::User;
            message.text.set_text("hi");
            break;
        case 'b':
            message.sender = ChatMessageSender::Bot;
            message.text.set_text("yo");
            break;
        case 'e':
            message.sender = ChatMessageSender::Bot;
            break;
        case 'i':
            message.sender = ChatMessageSender::Bot;
            // Not a text row, so it has to be shown although its text is empty.
            message.msgType = 3;
            break;
        case 's':
            message.sender = ChatMessageSender::System;
            message.elementMsgId = 0;
            break;
        }
        rows.append(message);
    }
    return rows;
}

/// The letters of the source rows the proxy shows, in order.
std::string shown(const RecentMessageProxyModel& proxy, const std::string& letters)
{
    // Each proxy row is traced back to its source row, and that row number picks the letter.
    // `letters` must therefore describe the source as it is now, one letter per row; at() throws
    // when it is too short.
    std::string out;
    for (int row = 0; row < proxy.rowCount(); ++row)
        out += letters.at(std::size_t(proxy.mapToSource(proxy.index(row, 0)).row()));
    return out;
}

void settle()
{
    // Delivers what has been posted without running an event loop, so a refresh the proxy put off
    // happens here.
    QCoreApplication::sendPostedEvents();
}

/// A list of messages that changes the way a generic model may: rows put in, taken out and
/// moved anywhere, changed in place, its order changed as a layout change, and reset.
class LetterList : public QAbstractListModel {
public:
    explicit LetterList(const std::string& letters) { m_rows = rowsOf(letters); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount() || role != lumiaro::ChatMessageRole)
            return {};
        return QVariant::fromValue(m_rows[index.row()]);
    }

    void insert(int row, const std::string& letters)
    {
        const QList<ChatMessage> added = rowsOf(letters);
        // The last row is inclusive: two letters at row 3 announce 3 to 4. An empty string would
        // announce a range that ends before it starts.
        beginInsertRows({}, row, row + int(added.size()) - 1);
        for (qsizetype at = 0; at < added.size(); ++at)
            m_rows.insert(row + at, added[at]);
        endInsertRows();
    }
    void remove(int first, int last)
    {
        beginRemoveRows({}, first, last);
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
    }
    void set(int row, char letter)
    {
        // Built from a single letter, so a message put in here gets id 1 whatever its row. Rows of
        // this model are told apart by position, not by id.
        m_rows[row] = rowsOf(std::string(1, letter)).front();
        emit dataChanged(index(row), index(row), {lumiaro::ChatMessageRole});
    }
    /// Moves `[first, last]` in front of the row `destination` is before the move.
    void move(int first, int last, int destination)
    {
        // Qt refuses a destination within the range or directly behind it, since nothing would
        // move. No signals are sent then, so the rows must stay as they are.
        if (!beginMoveRows({}, first, last, {}, destination))
            return;
        const QList<ChatMessage> taken = m_rows.mid(first, last - first + 1);
        m_rows.remove(first, taken.size());
        // The destination is counted before the rows are taken out. Moving rows 0 and 1 of six to
        // 6 puts them at 4 in the shortened list; a destination above the range needs no
        // correction.
        const int at = destination > last ? destination - int(taken.size()) : destination;
        for (qsizetype offset = 0; offset < taken.size(); ++offset)
            m_rows.insert(at + offset, taken[offset]);
        endMoveRows();
    }
    void reverse()
    {
        // Sent before the persistent indexes are listed, because a listener may create some in
        // answer to it and those have to be moved as well.
        emit layoutAboutToBeChanged();
        std::reverse(m_rows.begin(), m_rows.end());
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        // Row r ends up at rowCount - 1 - r, so in a list of five, row 1 becomes row 3.
        for (const QModelIndex& index : before)
            after.append(this->index(rowCount() - 1 - index.row()));
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }
    void reset(const std::string& letters)
    {
        beginResetModel();
        m_rows = rowsOf(letters);
        endResetModel();
    }

private:
    QList<ChatMessage> m_rows;
};

/// What a filter that looks at every row again shows: the rule written once more, row by row
/// from scratch, over the stock proxy.
class EveryRowAgain : public QSortFilterProxyModel {
protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // Walks down from the row in question and lets the first row that is not a divider decide.
        // In "ddb" row 0 passes two dividers and is accepted because of the 'b'; in "bd" the
        // divider runs off the end and is refused.
        for (; row < sourceModel()->rowCount(parent); ++row) {
            const QVariant value =
                sourceModel()->data(sourceModel()->index(row, 0, parent), lumiaro::ChatMessageRole);
            // A row without a message is hidden, and it hides the dividers directly above it.
            if (!value.canConvert<ChatMessage>())
                return false;
            const ChatMessage message = lumiaro::chatMessageFromVariant(value);
            switch (message.sender) {
            case ChatMessageSender::TimeDivider:
                continue;
            case ChatMessageSender::System:
            case ChatMessageSender::Reminder:
                return true;
            // User and bot rows: type 1 is text and needs some text to be shown, while other types
            // are shown regardless.
            default:
                return message.msgType != 1 || !message.text.text().empty();
            }
        }
        return false;
    }
};

/// The proxy under test beside the reference, with a model tester on it and a copy of its rows
/// built only from its notifications, so that a change it shows but does not announce, or
/// announces wrongly, is caught as well as one it gets wrong.
struct Compared {
    explicit Compared(QAbstractItemModel& source)
        : tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
        proxy.setSourceModel(&source);
        reference.setSourceModel(&source);
        // Takes the rows that are there from the start, since no signal will announce them again.
        // From here on the copy changes through signals alone.
        copyAll();
        QObject::connect(&proxy, &QAbstractItemModel::rowsInserted, &proxy,
                         [this](const QModelIndex&, int first, int last) {
                             // Goes upwards, so that each row is put in where its predecessors
                             // have already made room.
                             for (int row = first; row <= last; ++row)
                                 announced.insert(announced.begin() + row, sourceOf(row));
                         });
        QObject::connect(&proxy, &QAbstractItemModel::rowsRemoved, &proxy,
                         [this](const QModelIndex&, int first, int last) {
                             // Qt gives the last row as inclusive, whereas erase wants the
                             // position behind it.
                             announced.erase(announced.begin() + first,
                                             announced.begin() + last + 1);
                         });
        QObject::connect(&proxy, &QAbstractItemModel::modelReset, &proxy, [this] {
            copyAll();
            // A reset makes all kept indexes invalid, and differences() must not hold that against
            // the proxy.
            wasReset = true;
        });
        // A layout change may reorder or hide rows without saying which, so the copy is taken
        // anew.
        QObject::connect(&proxy, &QAbstractItemModel::layoutChanged, &proxy, [this] { copyAll(); });
    }

    QPersistentModelIndex sourceOf(int row) const
    {
        // Persistent, so it follows its source row through inserts, removals and moves. What the
        // copy gets wrong is then the proxy's announcement and not an outdated row number.
        return QPersistentModelIndex(proxy.mapToSource(proxy.index(row, 0)));
    }
    void copyAll()
    {
        announced.clear();
        for (int row = 0; row < proxy.rowCount(); ++row)
            announced.push_back(sourceOf(row));
    }
    /// Every visible row, kept through the next change.
    void hold()
    {
        // Has to be called right before each change: it clears the reset mark and the indexes kept
        // for the change before.
        wasReset = false;
        held.clear();
        for (int row = 0; row < proxy.rowCount(); ++row)
            held.push_back({QPersistentModelIndex(proxy.index(row, 0)), sourceOf(row)});
    }

    /// Empty when the proxy agrees with the reference; else what differs.
    std::string differences()
    {
        // The stock filter tests only the rows a change names and would miss a divider above them,
        // so it is made to filter everything again.
        reference.invalidate();
        std::string out;
        const auto rowsOfProxy = [](const QAbstractProxyModel& model) {
            std::vector<int> rows;
            for (int row = 0; row < model.rowCount(); ++row)
                rows.push_back(model.mapToSource(model.index(row, 0)).row());
            return rows;
        };
        const std::vector<int> expected = rowsOfProxy(reference);
        if (rowsOfProxy(proxy) != expected)
            out += " shows other rows;";
        // An entry whose source row is gone gives -1 here, so a removal the proxy did not announce
        // shows up as a difference.
        std::vector<int> fromSignals;
        for (const QPersistentModelIndex& source : announced)
            fromSignals.push_back(source.row());
        if (fromSignals != expected)
            out += " announced other rows;";
        for (std::size_t row = 0; row < expected.size(); ++row) {
            const QModelIndex source = proxy.sourceModel()->index(expected[row], 0);
            // The mapping has to hold in both directions: the source row shown at `row` must lead
            // back to `row`.
            if (proxy.mapFromSource(source).row() != int(row))
                out += " a row maps back elsewhere;";
        }
        // A row still shown keeps its indexes, unless the whole list was reset; one that went
        // has none.
        for (const auto& [index, source] : wasReset ? decltype(held){} : held) {
            // The row must still exist in the source and also pass the reference filter; a row
            // that lost its text exists but is hidden.
            const bool stillShown =
                source.isValid()
                && std::find(expected.begin(), expected.end(), source.row()) != expected.end();
            // The proxy row may have changed, so the kept index is judged by the source row it
            // leads to and not by its number.
            if (stillShown && (!index.isValid() || sourceOf(index.row()) != source))
                out += " a kept index points elsewhere;";
            if (!stillShown && index.isValid())
                out += " a hidden row kept its index;";
        }
        return out;
    }

    // Declared before the tester, which is given its address on construction and must also be
    // destroyed before it.
    RecentMessageProxyModel proxy;
    EveryRowAgain reference;
    QAbstractItemModelTester tester;
    std::vector<QPersistentModelIndex> announced;
    std::vector<std::pair<QPersistentModelIndex, QPersistentModelIndex>> held;
    bool wasReset = false;
};

} // namespace

TEST(RecentMessageProxyModel, ShowsWhatDrawsAndTheDividersAboveIt)
{
    const struct {
        std::string rows, shown;
    } cases[] = {
        {"dude", "du"}, // a divider over an empty bot row only is dropped
        {"ddb", "ddb"}, // consecutive dividers above a visible message are all kept
        {"bd", "b"}, // a divider at the end is dropped
        {"dsde", "ds"}, // notices draw whatever their text
        {"die", "di"}, // a row that is not text draws without text
        {"deedb", "db"}, // only the dividers directly above a visible message count
        {"", ""},
    };
    for (const auto& [rows, expected] : cases) {
        MessageListModel model;
        // Filled before the proxy is attached, so this covers the first pass over existing rows
        // and not the following of changes.
        model.resetMessages(rowsOf(rows));
        RecentMessageProxyModel proxy;
        proxy.setSourceModel(&model);
        settle();
        EXPECT_EQ(shown(proxy, rows), expected) << rows;
    }
}

TEST(RecentMessageProxyModel, FollowsAppendsPrependsAndRemovalsLikeAFreshProxy)
{
    // After each change, the incremental proxy shows what a proxy built from scratch shows.
    MessageListModel model;
    RecentMessageProxyModel proxy;
    proxy.setSourceModel(&model);
    std::string letters;
    const auto expectFresh = [&](const char* step) {
        settle();
        // A second model with the same messages, so that the fresh proxy starts from nothing and
        // shares no state with the one under test.
        MessageListModel copy;
        copy.resetMessages([&] {
            QList<ChatMessage> all;
            for (int row = 0; row < model.rowCount(); ++row)
                all.append(model.messageAt(row));
            return all;
        }());
        RecentMessageProxyModel fresh;
        fresh.setSourceModel(&copy);
        settle();
        ASSERT_EQ(proxy.rowCount(), fresh.rowCount()) << step;
        for (int row = 0; row < proxy.rowCount(); ++row)
            EXPECT_EQ(proxy.mapToSource(proxy.index(row, 0)).row(),
                      fresh.mapToSource(fresh.index(row, 0)).row())
                << step;
    };

    for (const ChatMessage& message : rowsOf("dudb"))
        model.upsertMessage(message);
    expectFresh("appended one by one");
    // Both dividers stand above a message, so all four rows are visible.
    EXPECT_EQ(proxy.rowCount(), 4);

    // Moved up by 100 so that the messages do not share ids with those already in the list: the
    // 'u' at the end becomes 105.
    QList<ChatMessage> older = rowsOf("deddu");
    for (ChatMessage& message : older)
        message.elementMsgId += 100;
    model.prependMessages(older);
    expectFresh("older page in front");

    // Nothing follows this divider, so it stays hidden.
    model.upsertMessage(rowsOf("d").front());
    expectFresh("a divider at the end");
    // What is left are dividers and the one bot row without text, so the proxy has to end up
    // empty.
    model.removeByElementIds({104, 105, 2, 4});
    expectFresh("messages removed");
    // The count before the notice is added is the row the notice gets. It comes and goes without a
    // settle() in between, so a refresh put off by the append finds it gone.
    const int notice = model.rowCount();
    model.appendSystemMessage("未连接，无法发送消息");
    model.removeRowAt(notice);
    expectFresh("a notice added and taken away");
}

TEST(RecentMessageProxyModel, FollowsEveryKindOfChangeLikeTheStockFilter)
{
    using Change = std::function<void(LetterList&)>;
    // Most cases change a row and with it the fate of others. Taking row 3 out of "bddue" leaves
    // "bdde": both dividers disappear with their message, so "bddu" shrinks to "b". Putting 'e' at
    // row 3 of "bddb" cuts the two dividers off from the 'b' below in the same way.
    const struct {
        const char* name;
        std::string rows;
        Change change;
    } cases[] = {
        {"rows in front", "dub", [](LetterList& l) { l.insert(0, "dbde"); }},
        {"rows at the end", "dub", [](LetterList& l) { l.insert(3, "edbd"); }},
        {"a message under a lone divider", "bd", [](LetterList& l) { l.insert(2, "u"); }},
        {"an empty row under dividers", "bddb", [](LetterList& l) { l.insert(3, "e"); }},
        {"a divider inside a run", "bddu", [](LetterList& l) { l.insert(2, "d"); }},
        {"into an empty list", "", [](LetterList& l) { l.insert(0, "ddbe"); }},
        {"the first row out", "budb", [](LetterList& l) { l.remove(0, 0); }},
        {"the last row out", "budb", [](LetterList& l) { l.remove(3, 3); }},
        {"the message under dividers out", "bddue", [](LetterList& l) { l.remove(3, 3); }},
        {"an empty row between out", "bdeb", [](LetterList& l) { l.remove(2, 2); }},
        {"hidden rows only out", "bdeeb", [](LetterList& l) { l.remove(2, 3); }},
        {"everything out", "dbdu", [](LetterList& l) { l.remove(0, 3); }},
        {"a row gains its text", "ddeb", [](LetterList& l) { l.set(2, 'b'); }},
        {"a row loses its text", "ddbb", [](LetterList& l) { l.set(2, 'e'); }},
        {"a message becomes a divider", "dbdu", [](LetterList& l) { l.set(1, 'd'); }},
        {"a divider becomes empty", "ddb", [](LetterList& l) { l.set(1, 'e'); }},
        {"rows moved down", "dbdede", [](LetterList& l) { l.move(0, 1, 6); }},
        {"rows moved up", "dedbdu", [](LetterList& l) { l.move(4, 5, 1); }},
        {"the order turned round", "dbedu", [](LetterList& l) { l.reverse(); }},
        {"reset", "dbedu", [](LetterList& l) { l.reset("ddeud"); }},
    };
    for (const auto& [name, rows, change] : cases) {
        LetterList source(rows);
        Compared compared(source);
        // Gets the first refresh out of the way, so that what follows is the work of the change
        // alone.
        settle();
        ASSERT_EQ(compared.differences(), "") << name << ", before";
        compared.hold();
        change(source);
        // No settle() after the change: rows, announcements and kept indexes have to agree as soon
        // as the source call returns.
        EXPECT_EQ(compared.differences(), "") << name;
    }
}

TEST(RecentMessageProxyModel, AgreesWithTheStockFilterThroughALongRunOfChanges)
{
    // The same pseudo-random run each time; its changes land at either end and inside.
    std::uint32_t seed = 36;
    const auto next = [&seed](int below) {
        // Unsigned arithmetic wraps around at 32 bits by definition, so the sequence is the same
        // on each platform.
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps and are shifted out. `below`
        // must be above 0, as it is the divisor.
        return int((seed >> 8) % std::uint32_t(below));
    };
    // Three of the eight letters are dividers, so that runs of them, the difficult case, come up
    // often.
    const std::string letters = "dddubeis";
    const auto someLetters = [&] {
        std::string out;
        for (int count = 1 + next(4); count > 0; --count)
            out += letters[std::size_t(next(int(letters.size())))];
        return out;
    };
    LetterList source("dubdeb");
    Compared compared(source);
    for (int step = 0; step < 600; ++step) {
        const int rows = source.rowCount();
        const int pick = next(100);
        std::string what;
        compared.hold();
        // An empty list is always filled first; the branches below pick a row with next(rows) and
        // would divide by zero.
        if (pick < 35 || rows == 0) {
            // A third of the inserts go to the front, a third of the others to the end and the
            // rest anywhere, both ends included.
            const int at = next(3) == 0 ? 0 : next(3) == 0 ? rows : next(rows + 1);
            source.insert(at, someLetters());
            what = "insert at " + std::to_string(at);
        } else if (pick < 65) {
            const int first = next(3) == 0 ? rows - 1 : next(rows);
            // Removes one to three rows, cut short at the end of the list.
            const int last = std::min(rows - 1, first + next(3));
            source.remove(first, last);
            what = "remove " + std::to_string(first) + ".." + std::to_string(last);
        } else if (pick < 90) {
            const int row = next(rows);
            source.set(row, letters[std::size_t(next(int(letters.size())))]);
            what = "set " + std::to_string(row);
        } else if (pick < 96) {
            const int first = next(rows);
            const int last = std::min(rows - 1, first + next(3));
            int destination = next(rows + 1);
            // Qt does not accept a destination in this range, so it is moved to one end. With five
            // rows and the range 1 to 2, a destination of 2 becomes 5 and one of 1 becomes 0. If
            // the range already touches that end, the move is refused and the step changes
            // nothing.
            if (destination >= first && destination <= last + 1)
                destination = destination <= first ? 0 : rows;
            source.move(first, last, destination);
            what = "move";
        } else if (pick < 98) {
            source.reverse();
            what = "reverse";
        } else {
            source.reset(someLetters() + someLetters());
            what = "reset";
        }
        // Settles at every seventh step only, so that several changes pile up before a refresh and
        // the rows have to be right with one still waiting.
        if (step % 7 == 0)
            settle();
        ASSERT_EQ(compared.differences(), "") << "step " << step << ": " << what;
    }
}

TEST(RecentMessageProxyModel, FollowsTheMessageListThroughALongRunOfChanges)
{
    // The message list is read without the role, and changes the way a room's history does.
    std::uint32_t seed = 7;
    const auto next = [&seed](int below) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % std::uint32_t(below));
    };
    MessageListModel model;
    Compared compared(model);
    // Ids are handed out from here without repeats, so that upserting a page appends its messages
    // instead of replacing older ones.
    qint64 nextId = 1000;
    const auto page = [&] {
        // Leaves out up to three letters at the front, so a page has five to eight rows and starts
        // with 'd', 'u', 'b' or 'e'.
        QList<ChatMessage> rows = rowsOf(std::string("dubedbui").substr(std::size_t(next(4))));
        for (ChatMessage& message : rows)
            message.elementMsgId = message.elementMsgId == 0 ? 0 : nextId++;
        return rows;
    };
    for (int step = 0; step < 300; ++step) {
        const int rows = model.rowCount();
        const int pick = next(100);
        compared.hold();
        if (pick < 25) {
            model.prependMessages(page());
        } else if (pick < 50) {
            for (const ChatMessage& message : page())
                model.upsertMessage(message);
        } else if (pick < 70 && rows > 0) {
            ChatMessage changed = model.messageAt(next(rows));
            // A row with id 0 would be appended and not replaced, so just messages with an id are
            // changed in place.
            if (changed.sender != ChatMessageSender::TimeDivider && changed.elementMsgId != 0) {
                // Turns the text on or off, so a text row crosses between hidden and visible, and
                // the dividers above it may do so too.
                if (changed.text.text().empty())
                    changed.text.set_text("now");
                else
                    changed.text.clear_text();
                model.upsertMessage(changed);
            }
        } else if (pick < 95 && rows > 0) {
            // About a third each: the first row, the last row, or one from anywhere.
            model.removeRowAt(next(3) == 0 ? 0 : next(2) == 0 ? rows - 1 : next(rows));
        } else if (rows > 0) {
            model.removeByElementIds({model.messageAt(next(rows)).elementMsgId});
        }
        ASSERT_EQ(compared.differences(), "") << "step " << step;
    }
}

TEST(RecentMessageProxyModel, ARowThatGainsTextInPlaceAppearsWithItsDivider)
{
    MessageListModel model;
    model.resetMessages(rowsOf("dude"));
    RecentMessageProxyModel proxy;
    proxy.setSourceModel(&model);
    settle();
    // Attached after settle(), so the refresh for the first fill is not counted.
    QSignalSpy changed(&proxy, &RecentMessageProxyModel::visibleMessagesChanged);

    // Row 3 is the bot row without text. The copy keeps its id, so the upsert replaces it in
    // place.
    ChatMessage grown = model.messageAt(3);
    grown.text.set_text("now with text");
    model.upsertMessage(grown);
    settle();

    EXPECT_EQ(shown(proxy, "dude"), "dude");
    // Two rows appear, the message and its divider, but the refresh reports them once.
    EXPECT_EQ(changed.size(), 1);

    grown.text.clear_text();
    model.upsertMessage(grown);
    settle();
    // Without its text the row goes again and takes the divider above it along.
    EXPECT_EQ(shown(proxy, "dude"), "du");
}

TEST(RecentMessageProxyModel, StreamedTextIntoAVisibleRowSignalsNothing)
{
    MessageListModel model;
    model.resetMessages(rowsOf("dub"));
    RecentMessageProxyModel proxy;
    proxy.setSourceModel(&model);
    settle();
    QSignalSpy changed(&proxy, &RecentMessageProxyModel::visibleMessagesChanged);
    QSignalSpy proxyChanged(&proxy, &RecentMessageProxyModel::dataChanged);

    ChatMessage grown = model.messageAt(2);
    // The row had text before and has text after, so the set of visible rows stays the same.
    grown.text.set_text("yo, and more");
    model.upsertMessage(grown);
    settle();

    EXPECT_TRUE(changed.isEmpty());
    // The change itself is still passed on once, or a view would not draw the longer text.
    EXPECT_EQ(proxyChanged.size(), 1);
    EXPECT_EQ(proxy.rowCount(), 3);
}

TEST(RecentMessageProxyModel, ManyAppendsInOneTurnRefreshOnce)
{
    MessageListModel model;
    RecentMessageProxyModel proxy;
    proxy.setSourceModel(&model);
    settle();
    QSignalSpy changed(&proxy, &RecentMessageProxyModel::visibleMessagesChanged);
    for (const ChatMessage& message : rowsOf("bbbbbbbbbb"))
        model.upsertMessage(message);
    EXPECT_EQ(proxy.rowCount(), 10); // rows are there before the refresh runs
    settle();
    // Ten appends asked for a refresh, but one posted run serves them all.
    EXPECT_EQ(changed.size(), 1);
}

TEST(RecentMessageProxyModel, AReplacedSourceIsNoLongerFollowed)
{
    MessageListModel first;
    MessageListModel second;
    RecentMessageProxyModel proxy;
    proxy.setSourceModel(&first);
    // Replaced before any posted refresh could run, so work left over from the first source must
    // not show up later either.
    proxy.setSourceModel(&second);
    settle();
    QSignalSpy changed(&proxy, &RecentMessageProxyModel::visibleMessagesChanged);
    first.upsertMessage(rowsOf("b").front());
    settle();
    EXPECT_TRUE(changed.isEmpty());
    // The second source is empty, so a row here could only have come from the first.
    EXPECT_EQ(proxy.rowCount(), 0);

    proxy.setSourceModel(nullptr);
    settle();
    EXPECT_EQ(proxy.rowCount(), 0);
}

TEST(RecentMessageProxyModel, ASourceThatGoesTakesItsRowsAlong)
{
    // Held by pointer so that the source can be destroyed while the proxy lives on.
    auto source = std::make_unique<MessageListModel>();
    source->resetMessages(rowsOf("dub"));
    RecentMessageProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setSourceModel(source.get());
    settle();
    ASSERT_EQ(proxy.rowCount(), 3);
    QSignalSpy reset(&proxy, &QAbstractItemModel::modelReset);

    // No settle() follows: the proxy has to reset itself during the destruction, as a later read
    // would reach into a model that no longer exists.
    source.reset();

    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_FALSE(proxy.index(0, 0).isValid());
    // With no rows left the inner index is already invalid, and mapping it has to give another
    // invalid one.
    EXPECT_FALSE(proxy.mapToSource(proxy.index(0, 0)).isValid());
}

TEST(RecentMessageProxyModel, ReadsOtherModelsThroughTheMessageRole)
{
    QStandardItemModel items;
    for (const ChatMessage& message : rowsOf("dbe")) {
        auto* item = new QStandardItem;
        // The message is stored under the same role that the proxy asks a general model for.
        item->setData(QVariant::fromValue(message), lumiaro::ChatMessageRole);
        items.appendRow(item);
    }
    // Has display text but no message under the role, so it must be hidden and not read as an
    // empty message.
    items.appendRow(new QStandardItem("no message here"));
    RecentMessageProxyModel proxy;
    proxy.setSourceModel(&items);
    settle();
    // The 'x' stands for the item without a message, to keep one letter per source row.
    EXPECT_EQ(shown(proxy, "dbex"), "db");
}
