#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QScreen;

namespace lumiaro {

class TrayPreviewViewModel;
class PreviewClickArea;

/// The small card beside the flashing tray icon: brand header and close button, the sender's
/// round avatar, name, text and badge, and a "go and see" row. It never takes the focus; it
/// shows, hides and refreshes on its view model's signals. GUI thread.
class TrayMessagePreview : public QWidget {
    Q_OBJECT

public:
    /// Taskbar edges of a placement.
    enum Edge : int { EdgeUnknown = 0, EdgeBottom = 1, EdgeTop = 2, EdgeLeft = 3, EdgeRight = 4 };

    explicit TrayMessagePreview(TrayPreviewViewModel* viewModel);
    ~TrayMessagePreview() override;

    /// The taskbar edge for an icon on a screen (the side that the preview keeps away from).
    static int taskbarEdge(const QRect& icon, const QRect& screen, const QRect& available);
    /// Where a popup of `size` goes beside `icon` for a taskbar at `edge`, in `available`.
    static QPoint placement(const QRect& icon, const QSize& size, int edge, int gap,
                            const QRect& available);

    double currentScale() const { return scale; }
    int lastEdge() const { return edgeKind; }
    /// Lays out for the screen's density (logical dpi over 96).
    void setScaleFor(const QScreen* screen);
    /// Places the popup beside a tray-icon rectangle.
    void placeBeside(const QRect& icon);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int s(double designPixels) const;
    void layoutParts();
    void layoutBrand();
    void refresh();
    void showPreview();
    void hidePreview();
    void setHoverHighlight(bool hovered);
    void requestAvatar(const QString& url);
    void showPlaceholderAvatar();
    void showAvatar(const QPixmap& pixmap);

    QPointer<TrayPreviewViewModel> viewModel;
    PreviewClickArea* cardArea = nullptr;
    QLabel* avatarLabel = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* contentLabel = nullptr;
    QLabel* badgeLabel = nullptr;
    PreviewClickArea* gotoArea = nullptr;
    QLabel* gotoLabel = nullptr;
    QLabel* brandLogoLabel = nullptr;
    QLabel* brandNameLabel = nullptr;
    QPushButton* closeButton = nullptr;
    QPixmap brandLogo;
    QPixmap brandName;
    double brandLogoAspect = 0;
    double brandNameAspect = 0;
    qint64 avatarRequestSerial = 0;
    QString requestedAvatarUrl;
    double scale = 0;
    bool avatarStale = true;
    int edgeKind = EdgeUnknown;
};

}
