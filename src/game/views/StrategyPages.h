#pragma once

#include "game/views/StrategyContent.h"

class QFont;
class QStackedWidget;
class QString;
class QWidget;
class ImageView;
struct ImageRequest;

namespace lumiaro {

namespace media {
class VideoPlayerWidget;
}
class StrategyErrorCover;

/// What fills the strategy window: the image page and the video page stacked over the whole
/// window, one showing at a time, and the failure cover that lies over them. The image page
/// shows a text while there is no picture: an invitation to choose without content, a wait with
/// one.
class StrategyPages {
public:
    /// The pages fill `window`, which owns them and must have no layout yet.
    explicit StrategyPages(QWidget& window);

    QStackedWidget* stack() const { return m_stack; }
    ImageView* imageView() const { return m_imageView; }
    media::VideoPlayerWidget* player() const { return m_player; }
    StrategyErrorCover* errorCover() const { return m_errorCover; }

    /// The page for content of `type`, the failure cover gone.
    void showPage(StrategyContent::Type type);
    /// The failure cover over the image page.
    void showFailure();
    /// Lays the failure cover over the pages again, after the window's size changed.
    void coverPages();
    /// Neither page keeps its medium.
    void drop();
    QString imageKey() const;
    void loadImage(const ImageRequest& request);
    /// The font of the failure and of the image page's texts.
    void setTextFont(const QFont& font);

private:
    QStackedWidget* m_stack;
    ImageView* m_imageView;
    media::VideoPlayerWidget* m_player;
    StrategyErrorCover* m_errorCover = nullptr;
};

}
