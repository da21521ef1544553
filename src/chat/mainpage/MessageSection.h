#pragma once

#include "chat/model/PendingImage.h"

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

class AgentInfoManager;
class QWidget;

namespace lumiaro {
class BubbleDelegate;
class ChatMessageListView;
class ChatRoomViewModel;
class RecentMessageProxyModel;
}

namespace lumiaro::chatpage {

class MessageActionTarget;
class MessageListPane;
class MessageMedia;
class MessageMenuController;
class VoiceBubbles;

/// The chat page's messages: the list with its scroll anchor and prefetch, shown through the
/// filter of the recent messages; the bubbles' delegate with their voice tags; the pictures and
/// videos of the rows; and the message menu with the room's actions on a message and the dialog
/// of a dislike's reasons. Older history is asked of the room as the list reaches its top. The
/// page places it and tells it what changed around it.
class MessageSection : public QObject {
    Q_OBJECT

public:
    /// Builds the parts over `page`, which hosts the bubbles, for the messages of `room`; the
    /// room, `voice` and `agents` must outlive it.
    MessageSection(QWidget* page, ChatRoomViewModel* room, VoiceBubbles& voice,
                   AgentInfoManager& agents);
    ~MessageSection() override;

    ChatMessageListView* view() const;
    MessageMenuController* menu() const { return m_menu; }
    /// The index of the view's model for an index of the message model or of the filter over it.
    QModelIndex toViewIndex(const QModelIndex& index) const;

    /// Places the list at `geometry` for the page's `scale`; a move forgets the rows' heights.
    void place(const QRect& geometry, double scale);
    /// Places the list where the page's geometry puts it for the page's size and scale.
    void placeOnPage();
    void clearSizeCache();
    void scrollToBottom();
    void scrollToBottomDeferred();
    bool isAtBottom() const;
    /// A new list of messages: the reading position starts again and the menu closes.
    void reset();
    /// The room's messages are no longer followed; the page is going.
    void leaveMessages();
    /// A click at `pos` of the view's viewport.
    void handleClick(QPoint pos);
    void preloadPendingImages(const QList<PendingImage>& images);
    void refreshInlineEmoticons();
    void openVideoPreview(const QString& videoUrl);
    /// The rating of the message the menu is open for changed, or went back.
    void onRatingChanged(int rating);

signals:
    /// The filter shows other messages.
    void visibleMessagesChanged();
    void videoPreviewRequested(qlonglong elementMsgId, QString videoUrl);

private:
    void buildMenu(QWidget* page, AgentInfoManager& agents);

    QWidget* m_page;
    ChatRoomViewModel* m_room;
    MessageListPane* m_list = nullptr;
    BubbleDelegate* m_delegate = nullptr;
    MessageMedia* m_media = nullptr;
    std::unique_ptr<MessageActionTarget> m_actions;
    MessageMenuController* m_menu = nullptr;
    RecentMessageProxyModel* m_shown = nullptr;
};

}
