/*
 * Loads the media of message rows, keeps the hover over video covers in step with the pointer, and
 * answers clicks on bubbles. Loads work on rows of the message model, while clicks and bubble
 * rectangles use indexes of the view's model, with a mapping function to get from the first to the
 * second. The two meet in the shared pixmap cache: prefetching and pending uploads lead to
 * pictures under their address, and a click opens only what is found there. Video clicks end in a
 * signal, and the player is opened by a separate call.
 */
#include "chat/mainpage/MessageMedia.h"

#include "account/AgentInfoManager.h"
#include "account/ChatRoomInfoDatabase.h"
#include "account/UserDatabaseManager.h"
#include "chat/bubbles/BubbleDelegate.h"
#include "chat/bubbles/EmoticonTextUtil.h"
#include "chat/bubbles/ImageBubbleRenderer.h"
#include "chat/bubbles/MessageHoverMenu.h"
#include "chat/bubbles/VideoBubbleRenderer.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/model/MessageListModel.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "ui/cache/BubblePixmapCache.h"
#include "ui/dialogs/ImagePreviewDialog.h"
#include "ui/paint/ImageDisplaySize.h"
#include "ui/style/DesignScale.h"
#include "ui/toast/ToastWidget.h"
#include "ui/video/VideoPreviewDialog.h"

#include <QMouseEvent>
#include <QScrollBar>

namespace lumiaro::chatpage {
namespace {

constexpr const char* kTag = "ChatMainPage";
constexpr qint32 kMsgTypeText = 1;
constexpr qint32 kMsgTypeImage = 3;
constexpr qint32 kMsgTypeEmoticon = 4;
constexpr qint32 kMsgTypeVideo = 32;

// The one gate for both anyPictureRow and prefetchRows, so that a row reported as loadable is one
// that prefetching would accept. An address that is empty or a load that failed before rules out
// either kind of picture. Image messages are also held back while being generated, after a failed
// generation, and when the audit did not pass.
bool mayLoadPicture(const ChatMessage& message, const QString& url)
{
    using namespace nexo::qz::common;
    if (url.isEmpty() || message.imageLoadFailed)
        return false;
    if (message.msgType == kMsgTypeImage) {
        const int gen = message.image.gen_result().gen_status();
        if (gen == GEN_STATUS_GENERATING || gen == GEN_STATUS_FAILED)
            return false;
        if (message.image.audit_status() == AUDIT_STATUS_NOT_PASS)
            return false;
    }
    return true;
}

// Reads the image part for every type but emoticons, so callers check the message type first.
QString pictureUrlOf(const ChatMessage& message)
{
    return QString::fromStdString(message.msgType == kMsgTypeEmoticon ? message.emoticon.icon_url()
                                                                      : message.image.image_url());
}

/// The room the user keeps with the character `agentId`; empty when none is stored.
std::string storedChatRoomOf(const QString& agentId)
{
    if (agentId.isEmpty())
        return {};
    ChatRoomInfoDatabase* database = UserDatabaseManager::instance().chatRoomInfoDb();
    if (!database)
        return {};
    const auto room = database->queryByAgentId(agentId);
    return room ? room->chat_room_id() : std::string();
}

}

// The view must not be null, since its viewport and scroll bar are used at once. The page becomes
// the QObject parent and so destroys this object with itself.
MessageMedia::MessageMedia(QWidget* page, ChatMessageListView* view, BubbleDelegate* delegate,
                           MessageListModel* messages, ViewIndexOf viewIndexOf,
                           AgentInfoManager& agents)
    : QObject(page)
    , m_page(page)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_delegate(delegate)
    , m_messages(messages)
    , m_viewIndexOf(std::move(viewIndexOf))
    , m_agents(agents)
{
    m_viewport->installEventFilter(this);
    // Scrolling moves the rows under a resting pointer without a mouse move, so the hovered cover
    // would otherwise stay marked.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [] { VideoBubbleRenderer::clearHover(); });
}

bool MessageMedia::anyPictureRow(int first, int last) const
{
    if (!m_messages)
        return false;
    // The range may reach past either end of the list: -3 to 2 checks rows 0 to 2. An empty or
    // reversed range finds nothing.
    for (int row = std::max(first, 0); row <= last && row < m_messages->rowCount(); ++row) {
        const ChatMessage& message = m_messages->messageAt(row);
        if ((message.msgType == kMsgTypeImage || message.msgType == kMsgTypeEmoticon)
            && mayLoadPicture(message, pictureUrlOf(message)))
            return true;
    }
    return false;
}

void MessageMedia::prefetchRows(int first, int last)
{
    if (!m_messages)
        return;
    const double scale = DesignScale::scale(m_page);
    // Without a delegate there are no bubble boxes to fit, and the loaders get invalid sizes
    // instead.
    const QSize landscape = m_delegate ? kLandscapeBox : QSize(-1, -1);
    const QSize portrait = m_delegate ? kPortraitBox : QSize(-1, -1);
    for (int row = first; row <= last && row < m_messages->rowCount(); ++row) {
        const QModelIndex sourceIndex = m_messages->index(row, 0);
        const ChatMessage message = chatMessageFromVariant(sourceIndex.data(ChatMessageRole));
        if (message.msgType == kMsgTypeImage || message.msgType == kMsgTypeEmoticon) {
            const QString url = pictureUrlOf(message);
            if (mayLoadPicture(message, url) && !BubblePixmapCache::instance().contains(url)) {
                // The persistent index follows the message if rows are inserted or removed before
                // the load ends; a plain row number would then point at another message.
                ImageBubbleRenderer::startAsyncLoad(url, QPersistentModelIndex(sourceIndex), m_view,
                                                    m_page, landscape, portrait, scale);
            }
        } else if (message.msgType == kMsgTypeVideo) {
            VideoBubbleRenderer::startCoverLoad(message, sourceIndex, m_view, m_page, landscape,
                                                portrait, 1.0);
        } else if (message.msgType == kMsgTypeText && !message.text.emoticon_map().empty()) {
            EmoticonTextUtil::ensureMessageEmoticonsLoaded(
                message.text, QPersistentModelIndex(sourceIndex), m_view, m_page);
        }
    }
}

// Puts the local file in the cache under its remote address, so that prefetchRows finds the
// address there and starts no load for it. Entries without an address or path, and those already
// cached, are skipped. A file that cannot be read is logged and does not stop the rest.
void MessageMedia::preloadPendingImages(const QList<PendingImage>& images)
{
    for (const PendingImage& image : images) {
        if (image.url.isEmpty() || image.localPath.isEmpty()
            || BubblePixmapCache::instance().contains(image.url))
            continue;
        const QPixmap picture(image.localPath);
        if (picture.isNull()) {
            writeLog(LogWarning, kTag, "preload pending image failed: localPath=%s, url=%s",
                     qUtf8Printable(image.localPath), qUtf8Printable(image.url));
            continue;
        }
        QPixmap display = picture;
        if (m_delegate) {
            QSize fitted = fitImageDisplaySize(picture.size(), kLandscapeBox, kPortraitBox,
                                               DesignScale::scale(m_page));
            if (!fitted.isValid())
                fitted = kFallbackPictureSize;
            // At the screen's pixels, as a picture loaded for its bubble is.
            const double ratio = m_view ? m_view->devicePixelRatioF() : 1.0;
            // The bitmap is made in device pixels: a fitted size of 342 x 192 at a ratio of 1.5
            // becomes 513 x 288. The aspect ratio is kept, so one side may come out smaller than
            // asked.
            const QSize physical(qRound(fitted.width() * ratio), qRound(fitted.height() * ratio));
            if (physical != picture.size())
                display = picture.scaled(physical, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // Without the ratio set, the 513 x 288 bitmap would be drawn 513 units wide instead of
            // 342.
            display.setDevicePixelRatio(ratio);
        }
        // The unscaled picture is stored beside the display version, so fitting it to the bubble
        // loses no detail.
        BubblePixmapCache::instance().insert(image.url, picture, display);
        writeLog(LogInfo, kTag, "preloaded pending image cache: size=%dx%d, url=%s",
                 picture.width(), picture.height(), qUtf8Printable(image.url));
    }
}

// Needs both the model and the delegate. Cached sizes are dropped before the single layout after
// the loop, as that layout could otherwise place rows by their old heights.
void MessageMedia::refreshInlineEmoticons()
{
    if (!m_messages || !m_delegate)
        return;
    writeLog(LogDebug, kTag, "refreshInlineEmoticonItems: begin, rowCount=%d",
             m_messages->rowCount());
    m_delegate->clearSizeCache();
    for (int row = 0; row < m_messages->rowCount(); ++row) {
        const ChatMessage& message = m_messages->messageAt(row);
        if (message.msgType != kMsgTypeText || message.text.emoticon_map().empty())
            continue;
        const QModelIndex index = m_messages->index(row, 0);
        // The delegate is given the view's index and the loader below the message model's; with a
        // filter in between, the two are not interchangeable.
        m_delegate->invalidateSizeHint(m_viewIndexOf(index));
        EmoticonTextUtil::ensureMessageEmoticonsLoaded(message.text, QPersistentModelIndex(index),
                                                       m_view, m_page);
    }
    m_view->doItemsLayout();
    m_view->viewport()->update();
    writeLog(LogDebug, kTag, "refreshInlineEmoticonItems: done");
}

void MessageMedia::handleClick(QPoint pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    const QVariant value = index.data(ChatMessageRole);
    if (!index.isValid() || !value.isValid())
        return;
    const ChatMessage message = chatMessageFromVariant(value);
    if (message.msgType == kMsgTypeVideo) {
        // The index found covers the whole row, so a click beside the bubble has to be turned away
        // here.
        if (!bubbleRectForIndex(index).contains(pos))
            return;
        const QString url = QString::fromStdString(message.video.video_url());
        if (url.isEmpty()) {
            writeLog(LogWarning, kTag,
                     "video bubble clicked but video_url is empty, elementMsgId=%lld",
                     static_cast<long long>(message.elementMsgId));
            ToastWidget::show(m_page, QStringLiteral("视频地址无效，暂时无法播放"));
            return;
        }
        writeLog(LogInfo, kTag, "video preview requested: elementMsgId=%lld, url=%s",
                 static_cast<long long>(message.elementMsgId), qUtf8Printable(url));
        emit videoPreviewRequested(message.elementMsgId, url);
        return;
    }
    // Text and emoticon messages end here too: of the pictures, only images open in the preview.
    if (message.msgType != kMsgTypeImage || message.imageLoadFailed
        || message.image.audit_status() == nexo::qz::common::AUDIT_STATUS_NOT_PASS)
        return;
    const QPixmap picture =
        BubblePixmapCache::instance().find(QString::fromStdString(message.image.image_url()));
    // A picture that is not in the cache makes the click do nothing; no load is started from here.
    if (picture.isNull() || !bubbleRectForIndex(index).contains(pos))
        return;
    if (ImagePreviewDialog* preview = ImagePreviewDialog::showPreview(picture, m_page))
        equipPreview(preview);
}

void MessageMedia::equipPreview(ImagePreviewDialog* preview)
{
    auto* menu = new MessageHoverMenu(preview);
    // After the press on the row has been handled: saving opens the file picker, whose event loop
    // may see the page, the preview and this menu go.
    menu->setActionHandler([preview](MenuAction action, qint64) {
        // With the preview as context, Qt drops the queued call if the preview is destroyed before
        // it runs.
        QMetaObject::invokeMethod(
            preview, [preview, action] { preview->onMenuAction(static_cast<int>(action)); },
            Qt::QueuedConnection);
    });
    connect(preview, &ImagePreviewDialog::menuRequested, menu, [menu](const QPoint& at) {
        menu->setActions({MenuAction::Copy, MenuAction::SaveAs});
        menu->setActiveActions({});
        // The preview is not a row of the list, so the menu is opened with an empty index and
        // sender 0.
        menu->popupAt({}, 0, at);
    });
    connect(preview, &ImagePreviewDialog::menuDismissRequested, menu, &MessageHoverMenu::dismiss);
    // The values are gathered when the function is called, so they follow the current agent id. It
    // captures the agent manager and not this object, and therefore depends only on the manager's
    // lifetime.
    preview->setClickParams([agents = &m_agents] {
        const QString agent = UserConfig::getCurrentAgentId();
        return ReportParams{{"chat_room_id", storedChatRoomOf(agent)},
                            {"bot_id", agent.toStdString()},
                            {"bot_name", agents->getDisplayName(agent).toStdString()}};
    });
}

void MessageMedia::openVideoPreview(const QString& videoUrl)
{
    VideoPreviewDialog::preview(m_videoPreview, m_page, videoUrl);
}

// Only watches: the base call returns false, so the viewport still handles the event itself.
bool MessageMedia::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::MouseMove:
            VideoBubbleRenderer::updateHover(
                m_view, static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::Leave:
            VideoBubbleRenderer::resetHover();
            break;
        case QEvent::Wheel:
            VideoBubbleRenderer::clearHover();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

QRect MessageMedia::bubbleRectForIndex(const QModelIndex& viewIndex) const
{
    // This rectangle contains no point, so the callers' hit tests fail without a separate check.
    if (!m_delegate || !viewIndex.isValid())
        return QRect(QPoint(0, 0), QPoint(-1, -1));
    QStyleOptionViewItem option;
    option.widget = m_view->viewport();
    option.rect = m_view->visualRect(viewIndex);
    return m_delegate->bubbleRect(option, viewIndex);
}

}
