#pragma once

#include "sdk/pharox/Events.h"
#include "ui/dialogs/OverlayDialog.h"

#include <QPixmap>

#include <functional>

/// A picture from a chat message, full size over the page: the wheel zooms around the pointer, a
/// drag pans the zoomed picture, and a click or Escape closes it.
class ImagePreviewDialog : public OverlayDialog {
    Q_OBJECT
public:
    /// The values of the chat's message menu that the preview offers.
    enum MenuAction { Copy = 4, Save = 5 };

    static constexpr double kMinZoom = 0.2;
    static constexpr double kMaxZoom = 5.0;

    /// Nothing for a null picture; refused with a warning for a null parent.
    static ImagePreviewDialog* showPreview(const QPixmap& picture, QWidget* parent);

    double zoom() const { return m_zoom; }
    QPoint panOffset() const { return m_pan; }

    /// Where the picture sits before panning; invalid for a null picture.
    QRect imageRect() const;
    QRect displayedRect() const { return imageRect().translated(m_pan); }
    /// Keeps a picture larger than the dialog from showing a gap at its edges.
    QPoint clampPan(QPoint proposed) const;

    /// What the menu offered for a right click on the picture runs.
    void onMenuAction(int action);

    /// What the copy and save reports say of the chat room and the character, asked at each
    /// report; the dialog adds the scene and the chat page's session. Without one they name only
    /// the current character.
    using ClickParams = std::function<ReportParams()>;
    void setClickParams(ClickParams params) { m_clickParams = std::move(params); }

signals:
    /// A right click on the picture: the owner shows its menu of `Copy` and `Save` there and
    /// passes the choice to `onMenuAction`.
    void menuRequested(const QPoint& globalPosition);
    /// The owner hides its menu.
    void menuDismissRequested();

protected:
    QColor overlayColor() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ImagePreviewDialog(const QPixmap& picture, QWidget* parent);

    QRect imageRectAt(double zoom) const;
    void updateCursor(QPoint position);
    void reportMenuClick(int action) const;

    QPixmap m_picture;
    double m_zoom = 1.0;
    QPoint m_pan;
    bool m_panning = false;
    bool m_moved = false;
    QPoint m_pressPosition;
    QPoint m_panAtPress;
    ClickParams m_clickParams;
};
