#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QScreen;
class QStackedWidget;
class ImageView;

namespace lumiaro {

namespace media {
class VideoPlayerWidget;
class PlaybackControlWidget;
}

/// Width over height of the strategy window.
inline constexpr double kStrategyAspect = 1.75;

/// The window's size for `width` between the minimum and maximum sizes, with the aspect kept.
QSize strategySizeForWidth(double width, QSize minimum, QSize maximum);
/// min(available width / 700, available height / 400, width / 1920, height / 1080).
double strategyScreenScale(const QRect& screen, const QRect& available);

/// The small always-on-top window that shows the running game's strategy video or image over the
/// game: one medium at a time, a loading state, a failure that retries on click, playback
/// controls with the automatic-opening switch, and a drag handle and a close button. It keeps a
/// 1.75 : 1 shape sized to its screen and stays out of the taskbar. Closes 3 s after a video ended.
class GameStrategyWidget : public QWidget {
    Q_OBJECT

public:
    enum ContentType { Empty = 0, Video = 1, Image = 2 };
    Q_ENUM(ContentType)

    static constexpr int kAutoCloseMs = 3000;
    static constexpr int kLingerMs = 250;

    GameStrategyWidget();
    ~GameStrategyWidget() override;

    bool playVideo(const QUrl& url);
    bool showImage(const QUrl& url);

    /// The size stored for the user, in design pixels; ignored once the window was placed.
    void applyPreferredWidth(int widthDp);
    void setSavedPosition(const QPoint& position);
    /// The float ball's global rectangle, which the window opens above without a stored position.
    void setAnchor(const QRect& anchor, int gap);

    ContentType contentType() const { return m_contentType; }
    bool isBusy() const { return m_busy || m_loadingLinger; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QCheckBox* autoWakeCheck() const;
    QWidget* bottomBar() const { return m_bottomBar; }
    QWidget* actionBar() const { return m_actionBar; }
    media::VideoPlayerWidget* player() const { return m_player; }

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

private:
    quint64 beginRequest(ContentType type);
    void setContentType(ContentType type);
    void showError(const QString& message);
    void updateLoading();
    void endLoading();
    void placeBars();
    void applyScale(double scale);
    void relayout();
    void placeInitially();
    QPoint clampToScreen(const QPoint& wanted) const;
    void bindScreen(QScreen* screen);
    double screenScale() const;
    void saveGeometry();
    void settle();
    bool current(quint64 id) const { return id == m_requestId; }

    QStackedWidget* m_stack = nullptr;
    media::VideoPlayerWidget* m_player = nullptr;
    ImageView* m_imageView = nullptr;
    QLabel* m_errorLabel = nullptr;
    QUrl m_currentUrl;
    int m_currentKind = 0;
    QMetaObject::Connection m_imageConnection;
    QList<QMetaObject::Connection> m_playerConnections;
    QTimer m_lingerTimer;
    QTimer m_autoCloseTimer;
    QTimer m_settleTimer;
    quint64 m_autoCloseRequestId = 0;
    bool m_hasPlayed = false;
    bool m_busy = false;
    bool m_loadingLinger = false;
    quint64 m_requestId = 0;
    ContentType m_contentType = Empty;
    QWidget* m_bottomBar = nullptr;
    media::PlaybackControlWidget* m_controlBar = nullptr;
    QWidget* m_separator = nullptr;
    QCheckBox* m_autoWakeCheck = nullptr;
    QLabel* m_autoWakeLabel = nullptr;
    QWidget* m_actionBar = nullptr;
    QPushButton* m_dragButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_hovered = false;
    QRect m_anchorRect;
    int m_anchorGap = 0;
    bool m_hasSavedPosition = false;
    QPoint m_savedPosition;
    QSize m_preferredSizeDp{-1, -1};
    double m_lastContentScale = 0;
    QPointer<QScreen> m_boundScreen;
    QList<QMetaObject::Connection> m_screenConnections;
    bool m_placed = false;
    /// Where the first placement put the window, until it is shown there.
    std::optional<QPoint> m_placedPosition;
    bool m_relayoutGuard = false;
};

}
