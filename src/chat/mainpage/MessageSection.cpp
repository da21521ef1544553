/*
 * Assembles the message part of the chat page from the list pane, the bubble delegate, the media,
 * the menu and the filter that the list shows. Their signals meet here and go on to the room's
 * view model: reaching the top fetches history, a click goes to the media, and a menu action
 * passes through an adapter to the room. Message rows and view rows can differ once the filter is
 * in place, so indexes are translated on the way. The delegate's cached row sizes are shared by
 * all of this and are cleared when rows go, the model resets or the list's rectangle changes.
 */
#include "chat/mainpage/MessageSection.h"

#include "chat/bubbles/BubbleDelegate.h"
#include "chat/input/feedback/FeedbackDialog.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/ChatPageLayout.h"
#include "chat/mainpage/MessageListPane.h"
#include "chat/mainpage/MessageMedia.h"
#include "chat/mainpage/MessageMenuController.h"
#include "chat/mainpage/MessageScrollAnchor.h"
#include "chat/mainpage/VoiceBubbles.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/RecentMessageProxyModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "ui/style/DesignScale.h"

#include <QAbstractProxyModel>
#include <QCursor>

namespace lumiaro::chatpage {
namespace {

/// The room's view model as the message menu sees it.
class RoomActions : public MessageActionTarget {
public:
    /// `page` is the context of the deletes' answers.
    RoomActions(ChatRoomViewModel* room, QObject* page)
        : m_room(room)
        , m_page(page)
    {
    }
    QString agentId() const override
    {
        return QString::fromStdString(m_room->roomInfo().agent_id());
    }
    QString chatRoomId() const override
    {
        return QString::fromStdString(m_room->roomInfo().chat_room_id());
    }
    bool toggleFeedback(qint64 elementMsgId, MenuAction action) override
    {
        return m_room->toggleFeedback(elementMsgId, static_cast<int>(action));
    }
    void submitFeedbackDetail(qint64 elementMsgId, const QStringList& reasons,
                              const QString& comment) override
    {
        m_room->submitFeedbackDetail(elementMsgId, reasons, comment);
    }
    void deleteMessageAtRow(int row, std::function<void()> onSuccess,
                            std::function<void(int, QString)> onFailure) override
    {
        // A message the server has numbered goes by its number; one it has not yet, by its row.
        const qint64 id = m_room->messageModel()->messageAt(row).elementMsgId;
        auto failed = [onFailure = std::move(onFailure)](int code, const QString& text) {
            onFailure(code, text);
        };
        // A message with id 42 is deleted as {42}; one with id 0 at row 7 is deleted as {7}, so
        // the row must be current at this call. Only one branch runs, so each callback is moved
        // once.
        if (id != 0) {
            m_room->deleteMessagesByElementIds({id}, m_page, std::move(onSuccess),
                                               std::move(failed));
        } else {
            m_room->deleteMessagesByRows({row}, m_page, std::move(onSuccess), std::move(failed));
        }
    }

private:
    // Neither pointer is owned; both objects must outlive the use of this adapter.
    ChatRoomViewModel* m_room;
    QObject* m_page;
};

}

MessageSection::MessageSection(QWidget* page, ChatRoomViewModel* room, VoiceBubbles& voice,
                               AgentInfoManager& agents)
    : QObject(page)
    , m_page(page)
    , m_room(room)
{
    MessageListModel* messages = room->messageModel();
    // Before the list takes the model: the rows' heights are forgotten as rows go, and a new list
    // starts reading again.
    connect(messages, &QAbstractItemModel::rowsRemoved, this, [this] { clearSizeCache(); });
    // The handler reaches the list, the menu and the delegate, which are created further down, so
    // the model must not reset before this constructor has finished.
    connect(messages, &QAbstractItemModel::modelReset, this, [this] {
        reset();
        clearSizeCache();
    });
    m_list = new MessageListPane(page, messages, page);
    ChatMessageListView* view = m_list->view();
    m_delegate = new BubbleDelegate(page);
    m_delegate->setVoiceWaves(&voice.waves());
    view->setItemDelegate(m_delegate);
    m_list->anchor()->followRowHeights(m_delegate);
    connect(m_delegate, &BubbleDelegate::voiceTagClicked, &voice, &VoiceBubbles::toggle);
    voice.showIn(view->viewport());
    // The translator reads the view's model each time it runs, so it stays right when the list
    // changes from the message model to the filter at the end of this constructor.
    m_media = new MessageMedia(
        page, view, m_delegate, messages,
        [this](const QModelIndex& index) { return toViewIndex(index); }, agents);
    connect(m_list, &MessageListPane::prefetchRequested, m_media, &MessageMedia::prefetchRows);
    connect(m_list->anchor(), &MessageScrollAnchor::olderHistoryWanted, this, [this] {
        // A request made while a page is loading is dropped, not queued; the reader has to reach
        // the top again. Any state other than these two lets the fetch through.
        const auto state = m_room->historyState();
        if (state != ChatHistoryPager::State::Loading
            && state != ChatHistoryPager::State::NoMoreHistory)
            m_room->fetchRemoteMessage();
    });
    // A row whose picture may load is laid out at once; the list itself lays out a row whose
    // text changed its height.
    connect(m_list->anchor(), &MessageScrollAnchor::rowsChanged, this, [this](int first, int last) {
        // The anchor emits this before it requests a scroll, so the picture rows already have
        // their new heights when the list moves to its end.
        if (m_list && m_list->view() && m_media->anyPictureRow(first, last))
            m_list->view()->doItemsLayout();
    });
    buildMenu(page, agents);
    connect(view, &QAbstractItemView::clicked, this, [this] {
        // The signal carries only an index, but the media needs the point that was hit inside the
        // bubble, so the cursor's position is mapped into the viewport.
        if (ChatMessageListView* list = this->view())
            handleClick(list->viewport()->mapFromGlobal(QCursor::pos()));
    });
    connect(m_media, &MessageMedia::videoPreviewRequested, this,
            &MessageSection::videoPreviewRequested);

    // The list was built on the message model and changes to the filter only here. The filter gets
    // its source first, so the view takes over a model that is already filled.
    m_shown = new RecentMessageProxyModel(page);
    m_shown->setSourceModel(messages);
    m_list->setDisplayModel(m_shown);
    // Connected last, so changes that come from setting up the filter are not passed on.
    connect(m_shown, &RecentMessageProxyModel::visibleMessagesChanged, this,
            &MessageSection::visibleMessagesChanged);
}

MessageSection::~MessageSection() = default;

void MessageSection::placeOnPage()
{
    const double scale = DesignScale::scale(m_page);
    place(chatPageGeometry(m_page->size(), scale).messageList, scale);
}

void MessageSection::leaveMessages()
{
    // Cuts every connection from the message model to this object, so later removals and resets no
    // longer reach the handlers made in the constructor. Connections that the list or the menu
    // hold themselves are not touched.
    disconnect(m_room->messageModel(), nullptr, this, nullptr);
}

/// The message menu over a bubble, with the room's actions and the dialog of a dislike's reasons.
void MessageSection::buildMenu(QWidget* page, AgentInfoManager& agents)
{
    ChatMessageListView* view = m_list->view();
    // The controller gets a bare pointer to the adapter, so the adapter is made first and must
    // stay alive as long as the controller can use it.
    m_actions = std::make_unique<RoomActions>(m_room, page);
    m_menu = new MessageMenuController(page, view, m_delegate, m_room->messageModel(),
                                       m_actions.get(), agents);
    m_menu->setFeedbackDialogOpener([](QWidget* parent, auto submit) {
        auto* dialog = new FeedbackDialog(parent, {}, {});
        // show() returns at once, so `submit` is moved into the connection and runs when the
        // dialog is submitted. With `parent` as the context, it no longer runs once the page is
        // gone.
        QObject::connect(
            dialog, &FeedbackDialog::feedbackSubmitted, parent,
            [submit = std::move(submit)](const QStringList& reasons, const QString& comment) {
                submit(reasons, comment);
            });
        dialog->show();
    });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, m_menu,
            [this](QPoint pos) { m_menu->showAt(pos); });
}

ChatMessageListView* MessageSection::view() const
{
    return m_list ? m_list->view() : nullptr;
}

QModelIndex MessageSection::toViewIndex(const QModelIndex& index) const
{
    const ChatMessageListView* view = this->view();
    if (!view || !index.isValid() || !view->model() || index.model() == view->model())
        return index;
    // A message that the filter hides comes back as an invalid index, which callers have to
    // expect.
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(view->model());
        proxy && proxy->sourceModel() == index.model())
        return proxy->mapFromSource(index);
    // The other direction: an index of a filter is taken back to its source when the view shows
    // that source directly.
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model());
        proxy && proxy->sourceModel() == view->model())
        return proxy->mapToSource(index);
    return index;
}

void MessageSection::place(const QRect& geometry, double scale)
{
    // Row heights depend on the width, so they are forgotten before the list takes its new
    // rectangle and measures again. Placing the list at the same rectangle keeps the cached sizes.
    if (view()->geometry() != geometry)
        m_delegate->clearSizeCache();
    m_list->setGeometry(geometry, scale);
}

void MessageSection::clearSizeCache()
{
    m_delegate->clearSizeCache();
}

void MessageSection::scrollToBottom()
{
    m_list->anchor()->scrollToBottom();
}

void MessageSection::scrollToBottomDeferred()
{
    m_list->anchor()->scrollToBottomDeferred();
}

bool MessageSection::isAtBottom() const
{
    return m_list->anchor()->isAtBottom();
}

void MessageSection::reset()
{
    // The anchor and the open menu both refer to messages of the old content, so neither may
    // survive a reset. Row sizes are not cleared here; the model's reset handler does that
    // separately.
    m_list->anchor()->reset();
    m_menu->dismiss();
}

void MessageSection::handleClick(QPoint pos)
{
    m_media->handleClick(pos);
}

void MessageSection::preloadPendingImages(const QList<PendingImage>& images)
{
    m_media->preloadPendingImages(images);
}

void MessageSection::refreshInlineEmoticons()
{
    m_media->refreshInlineEmoticons();
}

void MessageSection::openVideoPreview(const QString& videoUrl)
{
    m_media->openVideoPreview(videoUrl);
}

void MessageSection::onRatingChanged(int rating)
{
    m_menu->onRatingChanged(rating);
}

}
