#pragma once

#include "ui/dialogs/OverlayDialog.h"

#include <QPointer>
#include <QUrl>

#include <array>

class QLabel;
class QPushButton;
class QTimer;

namespace lumiaro::media {
class PlaybackControlWidget;
class RoundedCornerOverlay;
class VideoPlayerWidget;
}

/// A chat video over the page: a 7:4 panel with rounded corners, a control bar and a close
/// button while the pointer is over it or the video loads, a click on the picture to pause, and a
/// failure text that retries on click. Escape, the close button or a click beside the panel close
/// and delete it.
class VideoPreviewDialog : public OverlayDialog {
    Q_OBJECT
public:
    static constexpr double kPanelShare = 0.7;
    static constexpr double kPanelAspect = 1.75;
    static constexpr double kDesignPanelWidth = 700;

    explicit VideoPreviewDialog(QWidget* host);
    ~VideoPreviewDialog() override;

    /// The page's one preview: made in `current` when there is none, then shown with `address`.
    /// Nothing for an empty address.
    static VideoPreviewDialog* preview(QPointer<VideoPreviewDialog>& current, QWidget* page,
                                       const QString& address);

    /// Starts playing `url` as a new request; false when it failed at once.
    bool openVideo(const QUrl& url);

    QWidget* panel() const { return m_panel; }
    lumiaro::media::VideoPlayerWidget* player() const { return m_player; }
    lumiaro::media::PlaybackControlWidget* controls() const { return m_controls; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QWidget* bottomBar() const { return m_bottomBar; }
    QPushButton* closeButton() const { return m_closeButton; }
    double scale() const { return m_scale; }
    /// Top-left, top-right, bottom-left, bottom-right.
    std::array<QColor, 4> cornerColors() const;

    /// The mean colour of `count` rows from `first`, bounded to the image; opaque black for none.
    static QColor averageRowColor(const QImage& image, int first, int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    quint64 beginRequest();
    void disconnectRequest();
    void onPlayerLoadingChanged(quint64 generation, bool loading);
    void onRequestMediaStatus(quint64 generation, int status);
    void onPlayerError(const QString& message);
    void showLoadFailure();
    void retry();

    void applyLoadingState();
    void onHoldTimeout();
    void stopLoadingHold();
    bool busy() const { return m_loading || m_loadingHold; }

    void scheduleHoverRefresh();
    void refreshHoverState();
    void onHideTimeout();
    bool isCursorOverPanel() const;
    void updateBottomBarVisibility();
    void updateCloseButtonVisibility();

    bool handleSurfaceMouse(QObject* watched, QEvent* event);
    bool canTogglePlayback() const;
    void clearPress();
    bool inPanel(QObject* watched) const;

    void layoutPanel();
    void setScale(double scale);
    void applyCloseIcon();
    void layoutSurfaceOverlays();
    void applyRoundedMask(const QRect& area, int radius);
    void sampleCornerColors();

    QWidget* m_panel;
    lumiaro::media::VideoPlayerWidget* m_player;
    QLabel* m_errorLabel;
    QWidget* m_bottomBar;
    lumiaro::media::PlaybackControlWidget* m_controls;
    QPushButton* m_closeButton;
    QTimer* m_holdTimer;
    QTimer* m_refreshTimer;
    QTimer* m_hideTimer;
    QTimer* m_sampleTimer;
    lumiaro::media::RoundedCornerOverlay* m_cornerOverlay;
    QPointer<QWidget> m_surface;
    std::array<QMetaObject::Connection, 2> m_requestConnections;
    QUrl m_source;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_loadingHold = false;
    bool m_started = false;
    bool m_hovered = false;
    bool m_hidePending = false;
    bool m_pressed = false;
    bool m_dragged = false;
    QPoint m_pressPosition;
    double m_scale = 0;
    double m_devicePixelRatio = 0;
};
