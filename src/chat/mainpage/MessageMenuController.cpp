/*
 * Opens the context menu on a message bubble and carries out the chosen action: rating, copying,
 * saving or deleting. Showing the menu records the message and the time; an action then turns the
 * menu's target into a reference, which is looked up again in the message model whenever the
 * message is needed, since dialogs and timers let rows change in between. Ratings and deletions go
 * to the action target, pictures come from the shared pixmap cache. While the menu is open, a
 * filter on the application watches for presses outside it, and the ways of closing the menu
 * through this controller release that filter.
 */
#include "chat/mainpage/MessageMenuController.h"

#include "account/AgentInfoManager.h"
#include "chat/bubbles/BubbleDelegate.h"
#include "chat/bubbles/MessageHoverMenu.h"
#include "chat/bubbles/VideoBubbleRenderer.h"
#include "chat/mainpage/MessageRows.h"
#include "chat/mainpage/common/PageSession.h"
#include "core/log/Log.h"
#include "sdk/pharox/Events.h"
#include "ui/cache/BubblePixmapCache.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/files/ImageSave.h"
#include "ui/toast/ToastWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

namespace lumiaro::chatpage {
namespace {

constexpr const char* kTag = "ChatMainPage";
constexpr int kRatingLiked = 4;
constexpr int kRatingDisliked = 1;
// Compared as a plain number in handleAction, after the switch over the named actions.
constexpr int kNotReadyAction = 3;
constexpr qint32 kMsgTypeText = 1;
constexpr qint32 kMsgTypeImage = 3;
constexpr qint32 kMsgTypeEmoticon = 4;
constexpr qint32 kMsgTypeVideo = 32;

// A rating other than these two marks neither button.
QSet<MenuAction> activeForRating(int rating)
{
    if (rating == kRatingLiked)
        return {MenuAction::Like};
    if (rating == kRatingDisliked)
        return {MenuAction::Dislike};
    return {};
}

bool isPicture(const ChatMessage& message)
{
    return message.msgType == kMsgTypeImage || message.msgType == kMsgTypeEmoticon;
}

QString pictureUrlOf(const ChatMessage& message)
{
    return QString::fromStdString(message.msgType == kMsgTypeEmoticon ? message.emoticon.icon_url()
                                                                      : message.image.image_url());
}

QString notLoadedText(const ChatMessage& message)
{
    return message.msgType == kMsgTypeEmoticon ? QStringLiteral("表情包尚未加载完成")
                                               : QStringLiteral("图片尚未加载完成");
}

void toast(QWidget* parent, const QString& text)
{
    ToastWidget::show(parent, text);
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

}

// The append order is the order of the list handed to the menu. A bot's picture gives Like,
// Dislike, Copy, SaveAs, Delete, while a user's text gives Copy, Delete with nothing marked
// active.
MenuChoice menuChoiceFor(const ChatMessage& message)
{
    MenuChoice choice;
    if (message.sender == ChatMessageSender::Bot) {
        choice.actions = {MenuAction::Like, MenuAction::Dislike, MenuAction::Copy};
        choice.active = activeForRating(message.feedbackRating);
    } else {
        choice.actions = {MenuAction::Copy};
    }
    if (isPicture(message))
        choice.actions.append(MenuAction::SaveAs);
    choice.actions.append(MenuAction::Delete);
    return choice;
}

MessageMenuController::MessageMenuController(QWidget* page, QListView* view,
                                             BubbleDelegate* delegate, QAbstractItemModel* messages,
                                             MessageActionTarget* target, AgentInfoManager& agents)
    : QObject(page)
    , m_page(page)
    , m_view(view)
    , m_delegate(delegate)
    , m_messages(messages)
    , m_target(target)
    , m_agents(agents)
    , m_menu(new MessageHoverMenu(page))
{
    m_menu->installEventFilter(this);
    m_menu->setActions({MenuAction::Like, MenuAction::Dislike, MenuAction::Copy, MenuAction::SaveAs,
                        MenuAction::Delete});
    m_menu->setActionHandler(
        [this](MenuAction action, qint64 elementMsgId) { handleAction(action, elementMsgId); });
    if (m_view) {
        // The menu stands at a fixed place on the screen, so after scrolling it would no longer be
        // beside its message.
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (m_menu->isVisible())
                closeMenu();
        });
    }
    connect(
        qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                return;
            // Looks again after a delay, so a brief loss of focus leaves the menu open. It closes
            // only if the application is still inactive and the menu has been up for at least the
            // grace time.
            QTimer::singleShot(kInactiveCheckMs, this, [this] {
                if (m_menu->isVisible() && nowMs() - m_shownAtMs >= m_timings.outsideClickGraceMs
                    && QGuiApplication::applicationState() != Qt::ApplicationActive)
                    dismiss();
            });
        });
    if (m_page)
        m_page->installEventFilter(this);
}

MessageMenuController::~MessageMenuController()
{
    releaseOutsideClickFilter();
}

// Returns true only when the menu was opened. The position is in viewport coordinates.
bool MessageMenuController::showAt(QPoint pos)
{
    if (!m_view || !m_delegate || !m_messages)
        return false;
    const QModelIndex viewIndex = m_view->indexAt(pos);
    const QVariant value = viewIndex.data(ChatMessageRole);
    const ChatMessage message = chatMessageFromVariant(value);
    const bool speaks =
        message.sender == ChatMessageSender::User || message.sender == ChatMessageSender::Bot;
    // A miss also takes down a menu that is already open. It covers empty space, rows without a
    // message, senders other than user and bot, and points in the row but outside the bubble.
    if (!viewIndex.isValid() || !value.isValid() || !speaks
        || !bubbleRectFor(viewIndex).contains(pos)) {
        m_menu->dismiss();
        return false;
    }
    // The view may show a filter over the messages, where its row 2 could be row 5 of the message
    // model. The menu is given the message model's index, because rowOf accepts no other.
    const int sourceRow = sourceRowForViewIndex(*m_view, viewIndex);
    if (sourceRow < 0)
        return false;
    const MenuChoice choice = menuChoiceFor(message);
    m_menu->setActions(choice.actions);
    m_menu->setActiveActions(choice.active);
    m_menu->popupAt(m_messages->index(sourceRow, 0), static_cast<int>(message.sender),
                    m_view->viewport()->mapToGlobal(pos));
    // Starts the grace time that both the outside press and the inactive check measure against.
    m_shownAtMs = nowMs();
    if (message.sender == ChatMessageSender::Bot) {
        const QString agent = m_target ? m_target->agentId() : QString();
        reportExpose(ElementId::ChatFeedbackBubble, PageId::BotChatPage, chatPageSession(m_page),
                     {{"bot_id", agent.toStdString()}, {"bot_name", botName().toStdString()}});
    }
    // Installing waits for the next turn of the event loop, so the filter does not see the rest of
    // the event that opened the menu. The flag is set at once to keep a second call from queuing
    // another installation, and is tested again in the timer because the menu may have been
    // dismissed by then.
    if (!m_outsideClickFilter) {
        m_outsideClickFilter = true;
        QTimer::singleShot(0, this, [this] {
            if (m_outsideClickFilter)
                qApp->installEventFilter(this);
        });
    }
    return true;
}

void MessageMenuController::dismiss()
{
    releaseOutsideClickFilter();
    m_menu->dismiss();
}

void MessageMenuController::handleAction(MenuAction action, qint64 elementMsgId)
{
    // Taken before any action runs, since several of them close the menu and go on using the
    // reference.
    const MessageRef ref = currentRef(elementMsgId);
    switch (action) {
    case MenuAction::Like:
    case MenuAction::Dislike:
        toggleFeedback(action, ref);
        return;
    case MenuAction::Copy:
        // A copied video link is not reported as a picture click; other messages are, and so is
        // one that can no longer be found.
        if (const auto message = messageOf(ref); !message || message->msgType != kMsgTypeVideo)
            reportPictureClick(static_cast<int>(ElementId::PicCopyBtn));
        copyMessage(ref);
        return;
    case MenuAction::SaveAs:
        reportPictureClick(static_cast<int>(ElementId::PicSaveBtn));
        saveMessageImage(ref);
        return;
    case MenuAction::Delete:
        confirmDelete(ref);
        return;
    }
    if (static_cast<int>(action) == kNotReadyAction)
        toast(m_page, QStringLiteral("功能准备中，敬请期待"));
}

// A hidden menu needs no update, as showAt sets the marks from the message's rating when it opens.
void MessageMenuController::onRatingChanged(int rating)
{
    if (m_menu->isVisible())
        m_menu->setActiveActions(activeForRating(rating));
}

bool MessageMenuController::eventFilter(QObject* watched, QEvent* event)
{
    // Losing activation does not by itself close the menu; the application state check and the
    // outside press do.
    if (watched == m_menu && event->type() == QEvent::WindowDeactivate)
        return QObject::eventFilter(watched, event);
    // Once the page is hidden, the menu has no message to stand beside, and a video hover would
    // linger.
    if (watched == m_page && event->type() == QEvent::Hide) {
        dismiss();
        VideoBubbleRenderer::resetHover();
        return QObject::eventFilter(watched, event);
    }
    if (m_outsideClickFilter && event->type() == QEvent::MouseButtonPress && m_menu->isVisible()) {
        // A press reaches the window before its widgets; the menu's own window is on the menu.
        auto* widget = qobject_cast<QWidget*>(watched);
        // The press may be delivered to the menu's native window, the menu itself, one of its
        // children, or a widget whose window is the menu. Missing one of these would close the
        // menu before its button got the press.
        const bool onMenu = watched == m_menu->windowHandle()
                            || (widget
                                && (widget == m_menu || m_menu->isAncestorOf(widget)
                                    || widget->window() == m_menu));
        // The press is not swallowed, so it still reaches what was clicked. Within the grace time
        // it leaves the menu open.
        if (!onMenu && nowMs() - m_shownAtMs >= m_timings.outsideClickGraceMs)
            dismiss();
    }
    return QObject::eventFilter(watched, event);
}

// The element id comes first, because it names the message wherever its row has moved. With id 0,
// or an id that is not found, the index decides, provided it is valid and belongs to the message
// model. Otherwise the result is -1.
int MessageMenuController::rowOf(const MessageRef& ref) const
{
    if (!m_messages)
        return -1;
    if (ref.elementMsgId != 0) {
        const int row = sourceRowForElementId(*m_messages, ref.elementMsgId);
        if (row >= 0)
            return row;
    }
    return ref.index.isValid() && ref.index.model() == m_messages ? ref.index.row() : -1;
}

// Reads the model afresh on each call, so the result shows the message as it is now. It is empty
// when the row is gone or holds no message.
std::optional<ChatMessage> MessageMenuController::messageOf(const MessageRef& ref) const
{
    const int row = rowOf(ref);
    if (row < 0)
        return std::nullopt;
    const QVariant value = m_messages->index(row, 0).data(ChatMessageRole);
    if (!value.isValid())
        return std::nullopt;
    return chatMessageFromVariant(value);
}

// An id of 0 from the menu's handler is replaced by the id the menu itself holds. It may still be
// 0, and then the index has to find the row.
MessageMenuController::MessageRef MessageMenuController::currentRef(qint64 elementMsgId) const
{
    MessageRef ref{elementMsgId, m_menu->target()};
    if (ref.elementMsgId == 0)
        ref.elementMsgId = m_menu->elementMsgId();
    return ref;
}

QRect MessageMenuController::bubbleRectFor(const QModelIndex& viewIndex) const
{
    if (!m_view || !m_delegate || !viewIndex.isValid())
        return QRect(QPoint(0, 0), QPoint(-1, -1));
    QStyleOptionViewItem option;
    option.initFrom(m_view->viewport());
    option.widget = m_view->viewport();
    option.rect = m_view->visualRect(viewIndex);
    return m_delegate->bubbleRect(option, viewIndex);
}

// A new dislike takes a path of its own: it marks the button, closes the menu and opens the
// reasons dialog, and sends nothing to the target here. A like, or taking a dislike back, is
// reported and toggled directly. With rating 4, Dislike opens the dialog; with rating 1, it goes
// to the toggle.
void MessageMenuController::toggleFeedback(MenuAction action, const MessageRef& ref)
{
    const std::optional<ChatMessage> message = messageOf(ref);
    if (!message || !m_target) {
        writeLog(LogWarning, "ChatRoomViewModel", "toggleFeedbackByRow: row 非法, row=%d",
                 rowOf(ref));
        return;
    }
    const int ratingBefore = message->feedbackRating;
    if (action == MenuAction::Dislike && ratingBefore != kRatingDisliked) {
        m_menu->setActiveActions({MenuAction::Dislike});
        QTimer::singleShot(m_timings.dislikeMenuCloseMs, this, [this] { closeMenu(); });
        // The reference is captured by value, as it is used after this call has returned.
        QTimer::singleShot(m_timings.dislikeDialogMs, this,
                           [this, ref] { openFeedbackDialog(ref); });
    }
    // Reported before the toggle, with the rating read beforehand, since the report derives on or
    // off from the old state.
    reportFeedbackClick(action, ratingBefore);
    m_target->toggleFeedback(message->elementMsgId, action);
}

// Copying a video link closes the menu even when the address is empty; copying a picture or text
// leaves it open.
void MessageMenuController::copyMessage(const MessageRef& ref)
{
    const std::optional<ChatMessage> message = messageOf(ref);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!message || !clipboard)
        return;
    writeLog(LogInfo, kTag, "复制消息 msgType=%d", message->msgType);
    if (message->msgType == kMsgTypeVideo) {
        const QString url = QString::fromStdString(message->video.video_url());
        if (url.isEmpty()) {
            toast(m_page, QStringLiteral("视频地址无效，无法复制"));
        } else {
            clipboard->setText(url);
            toast(m_page, QStringLiteral("视频链接已复制"));
        }
        dismiss();
    } else if (isPicture(*message)) {
        // Only a picture already in the cache can be copied; a missing one gives a notice and
        // starts no load.
        const QPixmap picture = BubblePixmapCache::instance().find(pictureUrlOf(*message));
        if (picture.isNull()) {
            toast(m_page, notLoadedText(*message));
            return;
        }
        auto* data = new QMimeData;
        data->setImageData(picture.toImage());
        // The clipboard takes ownership of the data, so it must not be deleted here.
        clipboard->setMimeData(data);
    } else if (message->msgType == kMsgTypeText) {
        const QString text = QString::fromStdString(message->text.text());
        if (text.isEmpty())
            toast(m_page, QStringLiteral("无可复制内容"));
        else
            clipboard->setText(text);
    }
}

void MessageMenuController::saveMessageImage(const MessageRef& ref)
{
    const std::optional<ChatMessage> message = messageOf(ref);
    if (!message || !isPicture(*message))
        return;
    const QPixmap picture = BubblePixmapCache::instance().find(pictureUrlOf(*message));
    if (picture.isNull()) {
        toast(m_page, notLoadedText(*message));
        return;
    }
    // The picture is held in a local variable, so neither closing the menu nor a change in the
    // cache can take it away during the save.
    dismiss();
    // The save dialog runs an event loop of its own, in which the page and this controller may go.
    const QPointer<MessageMenuController> self(this);
    const ImageSaveResult saved = savePixmapWithDialog(picture, m_page);
    // No member may be touched before this check, not even the page pointer for a notice.
    if (!self)
        return;
    switch (saved) {
    case ImageSaveResult::Saved:
        toast(m_page, QStringLiteral("图片已保存"));
        break;
    case ImageSaveResult::Failed:
        toast(m_page, QStringLiteral("图片保存失败"));
        break;
    case ImageSaveResult::Cancelled:
        break;
    }
}

// Deletes nothing itself: it opens a dialog and returns, and the work is done in the confirm
// handler.
void MessageMenuController::confirmDelete(const MessageRef& ref)
{
    closeMenu();
    if (!m_page)
        return;
    auto* dialog = new ConfirmDialog(m_page->window());
    dialog->setTexts(QStringLiteral("删除该条记录?"),
                     QStringLiteral("删除后内容将无法找回，确认删除吗?"), QStringLiteral("确认"),
                     QStringLiteral("取消"));
    const QPointer<MessageMenuController> self(this);
    dialog->setConfirmHandler([self, ref] {
        // The handler can run long after this call, so it goes through the guarded pointer and
        // stops if the controller or its target is gone.
        if (!self || !self->m_target)
            return;
        writeLog(LogInfo, kTag, "聊天记录删除 confirmed");
        // The rows may have moved while the dialog was open: find the message again.
        const int row = self->rowOf(ref);
        if (row < 0) {
            writeLog(LogWarning, kTag, "聊天记录删除失败: %d %s", -1, "message is gone");
            return;
        }
        self->m_target->deleteMessageAtRow(
            row,
            [self] {
                writeLog(LogInfo, kTag, "聊天记录删除成功");
                // The deletion may finish after the controller has gone, so it is checked again
                // before the repaint.
                if (self && self->m_view)
                    self->m_view->viewport()->update();
            },
            [](int code, const QString& text) {
                writeLog(LogWarning, kTag, "聊天记录删除失败: %d %s", code, qUtf8Printable(text));
                // Uses neither the controller nor the page, so a failure can be told after both
                // have gone.
                ToastWidget::show(nullptr, QStringLiteral("删除失败"));
            });
    });
    // The question covers the whole window; it goes with the page it asks for, rather than stay
    // over the next character's page and confirm nothing.
    connect(this, &QObject::destroyed, dialog, [dialog] {
        // The dialog is the connection's context, so this does not run if the dialog was destroyed
        // first.
        dialog->close();
        dialog->deleteLater();
    });
    dialog->show();
    dialog->raise();
}

// Does nothing when no function for opening the dialog has been set. The message is looked up
// again when the reasons are submitted, as it may have been removed while the dialog was open.
void MessageMenuController::openFeedbackDialog(const MessageRef& ref)
{
    if (!m_page || !m_openFeedbackDialog)
        return;
    const QPointer<MessageMenuController> self(this);
    m_openFeedbackDialog(m_page, [self, ref](const QStringList& reasons, const QString& comment) {
        if (!self || !self->m_target)
            return;
        // Ratings belong to the character's replies, which always carry their element id.
        if (const auto message = self->messageOf(ref); message && message->elementMsgId != 0)
            self->m_target->submitFeedbackDetail(message->elementMsgId, reasons, comment);
    });
}

// Hides and closes the menu window before the steps that dismiss also takes. Calling it on a menu
// that is already hidden only repeats those steps.
void MessageMenuController::closeMenu()
{
    if (m_menu->isVisible()) {
        m_menu->hide();
        m_menu->close();
    }
    releaseOutsideClickFilter();
    m_menu->dismiss();
}

// Clearing the flag also cancels an installation that showAt has queued but not yet run. Repeated
// calls do nothing more.
void MessageMenuController::releaseOutsideClickFilter()
{
    if (m_outsideClickFilter) {
        qApp->removeEventFilter(this);
        m_outsideClickFilter = false;
    }
}

// Without a target, the room, agent and name are reported as empty strings.
void MessageMenuController::reportPictureClick(int element) const
{
    const QString agent = m_target ? m_target->agentId() : QString();
    const QString room = m_target ? m_target->chatRoomId() : QString();
    reportClick(static_cast<ElementId>(element), PageId::BotChatPage, chatPageSession(m_page),
                {{"chat_room_id", room.toStdString()},
                 {"bot_id", agent.toStdString()},
                 {"bot_name", botName().toStdString()},
                 {"pic_scene", "1"}});
}

void MessageMenuController::reportFeedbackClick(MenuAction action, int ratingBefore) const
{
    const bool like = action == MenuAction::Like;
    // Pressing the button of the rating already set takes it away: Like at rating 4 reports "off",
    // Like at rating 1 reports "on".
    const bool takesAway = like ? ratingBefore == kRatingLiked : ratingBefore == kRatingDisliked;
    const QString agent = m_target ? m_target->agentId() : QString();
    const QString room = m_target ? m_target->chatRoomId() : QString();
    reportClick(like ? ElementId::ChatLikeBtn : ElementId::ChatDislikeBtn, PageId::BotChatPage,
                chatPageSession(m_page),
                {{"bot_id", agent.toStdString()},
                 {"bot_name", botName().toStdString()},
                 {"btn_status", takesAway ? "off" : "on"},
                 {"chat_room_id", room.toStdString()}});
}

QString MessageMenuController::botName() const
{
    const QString agent = m_target ? m_target->agentId() : QString();
    // An empty agent id gives an empty name without asking the manager.
    return agent.isEmpty() ? QString() : m_agents.getDisplayName(agent);
}

}
