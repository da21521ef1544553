#pragma once

#include "ui/style/Palette.h"
#include "ui/window/FrameGeometry.h"

#include <QFuture>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <optional>

class IWindowButtonSink;

namespace lumiaro {

class CaptionBar;
class FrameResizer;

/// Black or white, whichever reads better on `background`.
QColor contrastTextColor(const QColor& background);

/// A top-level window that paints all of itself: a caption bar above a content area for pages.
class WindowBase : public QWidget {
    Q_OBJECT
    Q_PROPERTY(CornerStyle cornerStyle READ cornerStyle WRITE setCornerStyle)
    Q_PROPERTY(bool shadowEnabled READ shadowEnabled WRITE setShadowEnabled)
    Q_PROPERTY(bool animationsEnabled READ animationsEnabled WRITE setAnimationsEnabled)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
public:
    enum class CornerStyle { SystemDefault, Square, Round, SmallRound };
    Q_ENUM(CornerStyle)

    enum class BackgroundMode { Cover, Contain, Stretch };
    Q_ENUM(BackgroundMode)

    static constexpr int kRoundCornerRadius = 8;

    /// A background picture as read from its file; `error` says why `image` is null.
    struct DecodedBackground {
        QString path;
        QImage image;
        QString error;
    };

    explicit WindowBase(QWidget* parent = nullptr);

    /// The window that `widget` is in; null when that is of another kind.
    static WindowBase* of(const QWidget* widget);

    QWidget* contentArea() const { return m_contentArea; }
    void setCaptionBarVisible(bool visible);

    CornerStyle cornerStyle() const { return m_cornerStyle; }
    void setCornerStyle(CornerStyle style);
    bool shadowEnabled() const { return m_shadowEnabled; }
    void setShadowEnabled(bool enabled);
    bool animationsEnabled() const { return m_animationsEnabled; }
    void setAnimationsEnabled(bool enabled);

    QColor backgroundColor() const { return m_backgroundColor; }
    /// Always opaque; an invalid colour is ignored.
    void setBackgroundColor(const QColor& color);
    /// An unreadable file keeps the old picture and emits `backgroundImageLoadFailed`.
    void setBackgroundImage(const QString& path, BackgroundMode mode = BackgroundMode::Cover);
    /// The same, decoded away from the GUI thread: the picture replaces the old one once it is
    /// read, or at the first paint that shows the background, which waits for it. A later call
    /// of either kind wins over one still being read.
    void loadBackgroundImage(const QString& path, BackgroundMode mode = BackgroundMode::Cover);

    /// From now on the user resizes by the corners only, at `ratio` and above `minimumSize`.
    void setFixedAspectRatio(QSize ratio, QSize minimumSize);
    void setResizable(bool resizable);
    bool isResizable() const;

    /// Maximized or full screen.
    bool fillsScreen() const { return isMaximized() || isFullScreen(); }

    /// True from the start of a resize by the user until `geometrySettled`; pages put off costly
    /// layout meanwhile.
    bool isInSizeMove() const { return m_inSizeMove; }

    /// For the areas of a page that act as a title bar. Positions are global.
    void beginTitleBarDrag(QPoint cursor);
    void moveTitleBarDrag(QPoint cursor);
    void endTitleBarDrag();

public slots:
    /// A window that was closed while maximized comes back at its normal size.
    void setVisible(bool visible) override;
    void minimize();
    void toggleMaximized();

signals:
    void backgroundImageLoadFailed(const QString& fileName, const QString& reason);
    void maximizedChanged(bool maximized);
    /// Once, when a burst of resizes has come to rest.
    void geometrySettled();
    void windowClosed();
    /// Occluded means minimized, or the application in the background.
    void occlusionChanged(bool occluded);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setUpCaptionBar();
    void setUpSettling();
    IWindowButtonSink* activePageSink() const;
    ResizeBorder borderAt(QPoint point) const;
    Qt::Orientations resizeDirections() const;
    int cornerRadius() const;
    void applyNativeFrameStyle();
    void updateCaptionButtons();
    void updateCaptionAnimations();
    void updateOcclusion();
    void onWindowStateChanged();
    void takePendingBackground();
    void installBackground(const DecodedBackground& decoded, BackgroundMode mode);

    CaptionBar* m_captionBar = nullptr;
    QWidget* m_contentArea = nullptr;
    FrameResizer* m_resizer = nullptr;
    QTimer m_settleTimer{this};

    QPixmap m_background;
    QFuture<DecodedBackground> m_pendingBackground;
    BackgroundMode m_pendingBackgroundMode = BackgroundMode::Cover;
    quint64 m_backgroundRequest = 0;
    QColor m_backgroundColor{Palette::kWindowBackdrop};
    BackgroundMode m_backgroundMode = BackgroundMode::Cover;
    CornerStyle m_cornerStyle = CornerStyle::Round;
    bool m_shadowEnabled = true;
    bool m_animationsEnabled = true;
    bool m_resizable = true;
    bool m_captionBarWanted = true;

    bool m_inSizeMove = false;
    bool m_occluded = false;
    bool m_wasActive = false;
    bool m_wasMaximized = false;
    std::optional<QPoint> m_dragOffset;
    /// The normal geometry at the last accepted close, until the next show.
    std::optional<QRect> m_geometryAtClose;
};

}
