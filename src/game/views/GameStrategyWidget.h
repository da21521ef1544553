#pragma once

#include "game/views/StrategyAutoClose.h"
#include "game/views/StrategyErrorCover.h"
#include "game/views/StrategyGeometry.h"
#include "game/views/StrategyLoadingIndicator.h"
#include "game/views/StrategyNativeFrame.h"
#include "game/views/StrategyPlacement.h"
#include "game/views/StrategyPointer.h"
#include "game/views/StrategyRequest.h"
#include "game/views/StrategyRestack.h"
#include "game/views/StrategyScreen.h"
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
class QPushButton;
class QStackedWidget;
class ImageView;

namespace lumiaro {

namespace media {
class VideoPlayerWidget;
class PlaybackControlWidget;
}
class PlayMediaUrlService;
class StrategyAutoWakeSwitch;
class VideoControlOverlay;

/// The small always-on-top window that shows the running game's strategy video or image over the
/// game: one medium at a time, a loading state, a failure that retries on click, playback
/// controls with the automatic-opening switch, and a drag handle and a close button. It keeps a
/// 1.75 : 1 shape sized to its screen and stays out of the taskbar. Closes 3 s after a video ended.
class GameStrategyWidget : public QWidget {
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

    ContentType contentType() const { return m_contentType; }
    bool isBusy() const { return m_loading.shown(); }
    QLabel* errorLabel() const { return m_errorLabel; }
    QCheckBox* autoWakeCheck() const;
    VideoControlOverlay* bottomBar() const { return m_bottomBar; }
    VideoControlOverlay* actionBar() const { return m_actionBar; }
    media::VideoPlayerWidget* player() const { return m_player; }
    bool hasRoundedCorners() const { return m_frame.roundedCorners(); }
    bool isHovered() const { return m_pointer->hovered(); }
    bool isSizing() const { return m_pointer->sizing(); }
    QSize preferredSizeDp() const { return m_preferredSizeDp; }
    /// Whether the desktop may still be placing the shown window: a move that no drag made is
    /// undone once until then.
    bool isSettling() const { return m_placement.settling(); }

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
    void buildPages();
    void buildBottomBar();
    void buildActionBar();
    void followPointer();
    quint64 beginRequest(ContentType type);
    void setContentType(ContentType type);
    void showError(const QString& message);
    void retry();
    void updateLoading();
    void endLoading();
    void placeBars();
    void applyScale(double scale);
    void relayout();
    void placeInitially();
    QPoint clampToScreen(const QPoint& wanted) const;
    double screenScale() const;
    void saveGeometry();
    void settle();
    bool current(quint64 id) const { return m_request.current(id); }
    void applyNativeFrame();
    void applyToolWindowStyle();
    void scheduleRestack();
    void restack();
    void writeGeometryLog();
    void scheduleGeometryLog();

    PlayMediaUrlService& m_media;
    StrategyNativeFrame m_frame{*this};
    QStackedWidget* m_stack = nullptr;
    media::VideoPlayerWidget* m_player = nullptr;
    ImageView* m_imageView = nullptr;
    StrategyErrorCover* m_errorLabel = nullptr;
    StrategyRequest m_request;
    QMetaObject::Connection m_imageConnection;
    StrategyVideoWatch m_videoWatch;
    StrategyLoadingIndicator m_loading{kLingerMs};
    StrategyAutoClose m_autoClose{kAutoCloseMs};
    QTimer m_settleTimer;
    ContentType m_contentType = Empty;
    VideoControlOverlay* m_bottomBar = nullptr;
    media::PlaybackControlWidget* m_controlBar = nullptr;
    QWidget* m_separator = nullptr;
    StrategyAutoWakeSwitch* m_autoWake = nullptr;
    VideoControlOverlay* m_actionBar = nullptr;
    QPushButton* m_dragButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPointer<QWidget> m_videoSurface;
    std::unique_ptr<StrategyPointer> m_pointer;
    StrategyPlacement m_placement;
    QSize m_preferredSizeDp{-1, -1};
    double m_lastContentScale = 0;
    double m_lastDevicePixelRatio = 0;
    StrategyScreen m_screen;
    StrategyRestack m_restack;
    bool m_relayoutGuard = false;
    bool m_screenHookInstalled = false;
    bool m_geometryLogQueued = false;
    int m_basePixelSize = 1;
    int m_baseSpacing = 0;
};

}
