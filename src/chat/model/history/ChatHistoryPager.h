#pragma once

#include "chat/model/ChatMessage.h"
#include "net/WireFwd.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class NyoPbRequest;

namespace nexo::qz::common {
class MsgInfo;
}
namespace nexo::qz::e_proxy {
class GetChatHistoryRsp;
}

namespace lumiaro {

class MessageListModel;

/// The text of a time divider: the time of day, prefixed by the day as far from `now` as it lies
/// ("昨天", a weekday, a date, with the year once it is another year's).
QString formatMessageTime(qint64 timeMs, const QDateTime& now = QDateTime::currentDateTime());

/// Loads the room's stored conversation page by page, newest first, and keeps the list readable
/// with time dividers. GUI thread.
///
/// Its state stands for the view model's m_historyCursor, m_historyState and m_lastDividerTime.
class ChatHistoryPager : public QObject {
    Q_OBJECT

public:
    enum class State : int { Idle = 0, Loading = 1, NoMoreHistory = 2 };

    /// What the pager needs of the room it belongs to.
    class Room {
    public:
        virtual ~Room() = default;
        /// Empty while the room is not ready; nothing is then fetched.
        virtual QString chatRoomId() const = 0;
        virtual bool isFromCurrentUser(const nexo::qz::common::MsgInfo& message) const = 0;
        /// Removes the local notices, before the newest page replaces the rows.
        virtual void removeSystemMessages() = 0;
    };

    /// A message that follows the last divider by more than this gets a divider of its own.
    static constexpr qint64 kDividerGapMs = 299999;
    static constexpr int kPageSize = 100;
    /// How far apart the local and the stored time of one message the user sent may lie.
    static constexpr qint64 kSameSendWindowMs = 60000;

    /// `room` and `model` outlive the pager; `request` is its owner's, and may be null.
    ChatHistoryPager(Room& room, MessageListModel& model, NyoPbRequest* request,
                     QObject* parent = nullptr);

    /// Requests one page: the newest while the cursor is 0, else the next older one.
    void fetchRemoteMessage();
    /// The next fetch asks for the newest page again; the answers to earlier fetches are dropped.
    void resetCursor();
    /// Forgets the last divider, as when the list is emptied.
    void resetDividers() { m_lastDividerTime = 0; }

    /// Appends a divider for a live message at `timeMs` when the rule asks for one.
    void insertTimeDividerIfNeeded(qint64 timeMs);
    /// `rows` with dividers in front of the messages that need one; `lastDividerTime` is read and
    /// moved to the newest divider inserted.
    static QList<ChatMessage> withTimeDividers(const QList<ChatMessage>& rows,
                                               qint64& lastDividerTime);
    /// The rows of `current` that the newest page `page` does not hold yet: what the user sent
    /// and the replies still streaming, or ended, while the page was on its way. `settled` are the
    /// replies that had ended before the page was asked for (`settledReplies` of the list then).
    /// A row the user sent counts as held when the page has a message of the user with the same
    /// content from about the same time; a reply when the page has its element.
    static QList<ChatMessage> rowsNewerThanPage(const QList<ChatMessage>& current,
                                                const QList<ChatMessage>& page,
                                                const QSet<qint64>& settled);
    /// The element ids of the character's replies in `rows` that have ended.
    static QSet<qint64> settledReplies(const QList<ChatMessage>& rows);

    qint64 cursor() const { return m_historyCursor; }
    State state() const { return m_historyState; }
    qint64 lastDividerTime() const { return m_lastDividerTime; }

private:
    /// `settled`: the replies that had ended when the newest page was asked for.
    void onChatHistoryReply(const nexo::qz::e_connect_server::Reply& reply, bool isInitial,
                            const QSet<qint64>& settled);
    QList<ChatMessage> rowsOfPage(const nexo::qz::e_proxy::GetChatHistoryRsp& page) const;
    void applyPage(const QList<ChatMessage>& rows, bool isInitial, const QSet<qint64>& settled);
    QList<ChatMessage> modelRows() const;

    Room& m_room;
    MessageListModel& m_model;
    NyoPbRequest* m_request;
    qint64 m_historyCursor = 0;
    State m_historyState = State::Idle;
    qint64 m_lastDividerTime = 0;
    /// Counts the cursor's resets: a page asked for before the last one belongs to a list that
    /// the newest page has replaced since.
    quint64 m_cursorGeneration = 0;
};

} // namespace lumiaro
