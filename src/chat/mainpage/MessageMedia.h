#pragma once

#include "chat/model/PendingImage.h"
#include "ui/video/VideoPreviewDialog.h"

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>

class AgentInfoManager;
class ImagePreviewDialog;
class QWidget;

namespace lumiaro {

class BubbleDelegate;
class ChatMessageListView;
class MessageListModel;

namespace chatpage {

/// The pictures and videos of the message list: the loads of the rows coming into sight, the
/// picture of an upload in waiting, the emoticons inside texts, the hover over video covers, and a
/// click on a bubble, which opens its picture or its video.
class MessageMedia : public QObject {
    Q_OBJECT

public:
    /// The index of the list's own model that shows a row of the message model.
    using ViewIndexOf = std::function<QModelIndex(const QModelIndex& messageIndex)>;

    /// Picture boxes in the list, design pixels.
    static constexpr QSize kLandscapeBox{342, 192};
    static constexpr QSize kPortraitBox{108, 192};
    /// A pending picture whose size cannot be fitted is shown at this size.
    static constexpr QSize kFallbackPictureSize{128, 128};

    /// `page` scales the pictures, owns the loads and the dialogs, and shows the notices. The view
    /// shows `messages` through `viewIndexOf`; `delegate` may be null. `agents` name the character
    /// in the picture preview's reports and outlive the media.
    MessageMedia(QWidget* page, ChatMessageListView* view, BubbleDelegate* delegate,
                 MessageListModel* messages, ViewIndexOf viewIndexOf, AgentInfoManager& agents);

    /// Whether a row from `first` to `last` of the message model shows a picture that may load.
    bool anyPictureRow(int first, int last) const;
    /// Starts the loads of the pictures, video covers and emoticons of the rows `first` to `last`.
    void prefetchRows(int first, int last);
    /// Puts the local pictures of uploads in waiting in the cache under their address.
    void preloadPendingImages(const QList<PendingImage>& images);
    /// Lays out every text with emoticons again and loads its emoticons.
    void refreshInlineEmoticons();
    /// A click at `pos` of the view's viewport: a video bubble asks for its preview, a loaded
    /// picture opens in the picture preview.
    void handleClick(QPoint pos);
    /// Plays `videoUrl` in the page's one video preview.
    void openVideoPreview(const QString& videoUrl);
    VideoPreviewDialog* videoPreview() const { return m_videoPreview; }

signals:
    void videoPreviewRequested(qlonglong elementMsgId, QString videoUrl);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect bubbleRectForIndex(const QModelIndex& viewIndex) const;
    /// Gives the preview its right-click menu of copy and save, and what its reports say.
    void equipPreview(ImagePreviewDialog* preview);

    QWidget* m_page;
    ChatMessageListView* m_view;
    /// The list's viewport as it was when watched: while the list is being destroyed it is no
    /// longer a scroll area that could be asked for it.
    QPointer<QWidget> m_viewport;
    BubbleDelegate* m_delegate;
    MessageListModel* m_messages;
    ViewIndexOf m_viewIndexOf;
    AgentInfoManager& m_agents;
    QPointer<VideoPreviewDialog> m_videoPreview;
};

}
}
