#pragma once

#include "game/views/StrategyAutoClose.h"
#include "game/views/StrategyContent.h"
#include "game/views/StrategyErrorCover.h"
#include "game/views/StrategyFit.h"
#include "game/views/StrategyGeometry.h"
#include "game/views/StrategyGeometryLog.h"
#include "game/views/StrategyNativeFrame.h"
#include "game/views/StrategyPages.h"
#include "game/views/StrategyPointer.h"
#include "game/views/StrategyRestack.h"
#include "game/views/StrategyVideoWatch.h"

#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;

namespace lumiaro {

namespace media {
class VideoPlayerWidget;
}
class PlayMediaUrlService;
class StrategyBars;
class VideoControlOverlay;

/// The small always-on-top window that shows the running game's strategy video or image over the
/// game: one medium at a time, a loading state, a failure that retries on click, playback
/// controls with the automatic-opening switch, and a drag handle and a close button. It keeps a
/// 1.75 : 1 shape sized to its screen and stays out of the taskbar. Closes 3 s after a video ended.
class GameStrategyWidget : public QWidget, private StrategyContent::Pages {
    Q_OBJECT

public:
    enum ContentType { Empty = 0, Video = 1, Image = 2 };
    Q_ENUM(ContentType)

    static constexpr int kAutoCloseMs = StrategyAutoClose::kAutoCloseMs;
    static constexpr int kLingerMs = StrategyLoadingIndicator::kLingerMs;
    /// The width of the strips along the window's edges that hold the resizing corners.
    static constexpr int kResizeBorder = StrategyPointer::kResizeBorder;
    /// The radius of the window's rounded frame, and of its bottom bar's lower corners.
    static constexpr int kFrameRadius = StrategyNativeFrame::kFrameRadius;

    /// Its automatic-opening switch is that of `pending`, which must outlive it.
    explicit GameStrategyWidget(PlayMediaUrlService& pending);
    ~GameStrategyWidget() override;

    bool playVideo(const QUrl& url);
    bool showImage(const QUrl& url);

    /// The size stored for the user, in design pixels; ignored once the window was placed.
    void applyPreferredWidth(int widthDp);
    void setSavedPosition(const QPoint& position);
    /// The float ball's global rectangle, which the window opens above without a stored position.
    void setAnchor(const QRect& anchor, int gap);

    ContentType contentType() const { return ContentType(m_content.type()); }
    bool isBusy() const { return m_content.loadingShown(); }
    QLabel* errorLabel() const { return m_pages->errorCover(); }
    QCheckBox* autoWakeCheck() const;
    VideoControlOverlay* bottomBar() const;
    VideoControlOverlay* actionBar() const;
    media::VideoPlayerWidget* player() const { return m_pages->player(); }
    bool hasRoundedCorners() const { return m_frame.roundedCorners(); }
    bool isHovered() const { return m_pointer->hovered(); }
    bool isSizing() const { return m_pointer->sizing(); }
    QSize preferredSizeDp() const { return m_fit.preferredSizeDp(); }
    /// Whether the desktop may still be placing the shown window: a move that no drag made is
    /// undone once until then.
    bool isSettling() const { return m_fit.settling(); }

    /// Whether `widget` belongs to the float ball or one of its popups, which stay above the
    /// strategy window.
    static bool isFloatPopupWindow(const QWidget* widget);

public slots:
    void setVisible(bool visible) override;

signals:
    void contentTypeChanged(lumiaro::GameStrategyWidget::ContentType type);
    void imageLoaded(const QUrl& source);
    void errorOccurred(const QString& message);
    void positionSaved(const QPoint& position);
    void sizeSaved(const QSize& size_dp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followMedium();
    void followPointer();
    void placeBars();
    void applyScale(double scale);
    void relayout();
    void saveGeometry();
    void settle();
    void applyNativeFrame();
    void applyToolWindowStyle();
    void scheduleRestack();
    void restack();

    // The pages, the player and the bars as the content's loading drives them.
    bool shown() const override;
    void clear() override;
    void showPage(StrategyContent::Type type) override;
    void drop() override;
    void showFailure() override;
    bool play(const QUrl& url, quint64 requestId) override;
    QString imageKey() const override;
    void loadImage(const ImageRequest& request) override;
    void showType(StrategyContent::Type type) override;
    void showLoading(bool visible) override;
    void loadingEnded(bool busy) override;
    void endSurfacePress() override;

    PlayMediaUrlService& m_media;
    StrategyNativeFrame m_frame{*this};
    std::unique_ptr<StrategyPages> m_pages;
    QMetaObject::Connection m_imageConnection;
    StrategyVideoWatch m_videoWatch;
    StrategyContent m_content{*this, kLingerMs};
    StrategyAutoClose m_autoClose{kAutoCloseMs};
    QTimer m_settleTimer;
    std::unique_ptr<StrategyBars> m_bars;
    QPointer<QWidget> m_videoSurface;
    std::unique_ptr<StrategyPointer> m_pointer;
    StrategyFit m_fit;
    StrategyGeometryLog m_geometryLog;
    StrategyRestack m_restack;
    bool m_screenHookInstalled = false;
    int m_basePixelSize = 1;
    int m_baseSpacing = 0;
};

}
