/*
 * Draws one picture over the page and derives each rectangle afresh from the zoom, the pan and the
 * dialog's size. Painting and hit tests share `displayedRect`, so what is seen is what can be
 * grabbed. A left press either closes the dialog or starts a pan, and the release then tells a
 * click from a drag. The menu belongs to the owner: a signal asks for it, and the choice comes
 * back through `onMenuAction`.
 */
#include "ui/dialogs/ImagePreviewDialog.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "sdk/pharox/Events.h"
#include "ui/files/ImageSave.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/window/IHostWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace {

constexpr const char* kTag = "ImagePreviewDialog";
// At zoom 1 the picture fits a box of this share of the dialog's width and height; a smaller
// picture is enlarged to it.
constexpr double kFitShare = 0.85;
constexpr double kZoomStep = 1.15;
// In pixels across plus pixels down: a move of 3 and 1 is still a click, one of 3 and 2 is a drag.
constexpr int kDragThreshold = 4;
constexpr double kCornerRadius = 8;
const QColor kOutline = Palette::withAlpha(Palette::kWhite, 60);

/// The offset along one axis that keeps `inner` (the unpanned picture) covering `outer`.
int clampAxis(int proposed, int innerLow, int innerHigh, int outerLow, int outerHigh)
{
    // A picture no longer than the view stays centred on this axis. The return also keeps the
    // lower bound below the upper one, which `std::clamp` requires.
    if (outerHigh - outerLow >= innerHigh - innerLow)
        return 0;
    // A picture from -200 to 1199 in a view from 0 to 999 may shift by -200 to 200; at either end
    // its edge meets the view's.
    return std::clamp(proposed, outerHigh - innerHigh, outerLow - innerLow);
}

}

ImagePreviewDialog* ImagePreviewDialog::showPreview(const QPixmap& picture, QWidget* parent)
{
    if (picture.isNull())
        return nullptr;
    if (!parent) {
        writeLog(LogWarning, kTag, "showPreview: parent 为空，拒绝打开");
        return nullptr;
    }
    auto* dialog = new ImagePreviewDialog(picture, parent);
    dialog->show();
    dialog->raise();
    // Without the focus, Escape would not reach `keyPressEvent`.
    dialog->setFocus();
    return dialog;
}

ImagePreviewDialog::ImagePreviewDialog(const QPixmap& picture, QWidget* parent)
    : OverlayDialog(parent)
    , m_picture(picture)
{
    // A plain `close()` is enough to delete the dialog, so the handlers below need no `dismiss()`,
    // and a caller must not count on its pointer after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button down too, for the cursor to change over a zoomed picture.
    setMouseTracking(true);
}

QColor ImagePreviewDialog::overlayColor() const
{
    return {0, 0, 0, 180};
}

QRect ImagePreviewDialog::imageRect() const
{
    return imageRectAt(m_zoom);
}

QRect ImagePreviewDialog::imageRectAt(double zoom) const
{
    if (m_picture.isNull())
        return {};
    // Cut to whole pixels before the zoom and again after it: a width of 1001 gives 850, and 1700
    // at zoom 2.
    const QSize box(int(int(width() * kFitShare) * zoom), int(int(height() * kFitShare) * zoom));
    QRect placed(QPoint(), m_picture.size().scaled(box, Qt::KeepAspectRatio));
    placed.moveCenter(rect().center());
    return placed;
}

QPoint ImagePreviewDialog::clampPan(QPoint proposed) const
{
    // The place before panning, since the proposed pan is measured from there.
    const QRect picture = imageRect();
    const QRect view = rect();
    return {clampAxis(proposed.x(), picture.left(), picture.right(), view.left(), view.right()),
            clampAxis(proposed.y(), picture.top(), picture.bottom(), view.top(), view.bottom())};
}

void ImagePreviewDialog::paintEvent(QPaintEvent* event)
{
    OverlayDialog::paintEvent(event);
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect shown = displayedRect();
    QPainterPath outline;
    outline.addRoundedRect(shown, kCornerRadius, kCornerRadius);
    painter.setClipPath(outline);
    painter.drawPixmap(shown, m_picture);
    // The outline straddles the path, so the clip would cut off its outer half.
    painter.setClipping(false);
    painter.setPen(QPen(kOutline, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

void ImagePreviewDialog::mousePressEvent(QMouseEvent* event)
{
    const bool onPicture = displayedRect().contains(event->pos());
    if (event->button() == Qt::RightButton && onPicture) {
        const QPointF global = event->globalPosition();
        emit menuRequested(
            {DesignScale::roundAway(global.x()), DesignScale::roundAway(global.y())});
        return;
    }
    // The base closes the overlay for other buttons, a right press beside the picture among them.
    if (event->button() != Qt::LeftButton) {
        OverlayDialog::mousePressEvent(event);
        return;
    }
    // With nothing to pan the press closes at once. Above zoom 1 a press on the picture may begin
    // a drag, so closing waits for the release.
    if (!onPicture || m_zoom <= 1.0) {
        close();
        return;
    }
    m_panning = true;
    m_moved = false;
    m_pressPosition = event->pos();
    m_panAtPress = m_pan;
    setCursor(Qt::ClosedHandCursor);
}

void ImagePreviewDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_panning) {
        updateCursor(event->pos());
        return;
    }
    const QPoint moved = event->pos() - m_pressPosition;
    // Once set it stays set for this press, so a drag that returns to its start does not close the
    // dialog.
    if (moved.manhattanLength() > kDragThreshold)
        m_moved = true;
    // Counted from the pan at the press rather than from the last move, so movement lost to the
    // clamp is not lost for good when the pointer comes back.
    m_pan = clampPan(m_panAtPress + moved);
    update();
}

void ImagePreviewDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_panning) {
        OverlayDialog::mouseReleaseEvent(event);
        return;
    }
    m_panning = false;
    updateCursor(event->pos());
    if (!m_moved)
        close();
}

void ImagePreviewDialog::updateCursor(QPoint position)
{
    const bool grabbable = m_zoom > 1.0 && displayedRect().contains(position);
    setCursor(grabbable ? Qt::OpenHandCursor : Qt::PointingHandCursor);
}

void ImagePreviewDialog::wheelEvent(QWheelEvent* event)
{
    const QRect before = displayedRect();
    const QPointF cursor = event->position();
    const double oldZoom = m_zoom;
    // Stored before the pan is worked out, because `clampPan` reads the new zoom through
    // `imageRect`. The limits cut the last step: 4.5 goes to 5.0, not 5.175.
    m_zoom = event->angleDelta().y() > 0 ? std::min(oldZoom * kZoomStep, kMaxZoom)
                                         : std::max(oldZoom / kZoomStep, kMinZoom);
    // The point of the picture under the pointer stays under it.
    const QRect after = imageRectAt(m_zoom);
    // The ratio really applied, which is 1 at a limit, where `kZoomStep` would shift the picture
    // without enlarging it.
    const double scale = m_zoom / oldZoom;
    // With the pointer at 600, the old left edge at 200 and a scale of 1.15, the new edge belongs
    // at 600 - 460 = 140; if the unpanned edge is at 125, the pan is 15. The clamp has the last
    // word, so near an edge the point may slip.
    m_pan = clampPan(
        {DesignScale::roundAway(cursor.x() - scale * (cursor.x() - before.left()) - after.left()),
         DesignScale::roundAway(cursor.y() - scale * (cursor.y() - before.top()) - after.top())});
    update();
}

void ImagePreviewDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        OverlayDialog::keyPressEvent(event);
}

void ImagePreviewDialog::onMenuAction(int action)
{
    if (action == Copy || action == Save)
        reportMenuClick(action);
    if (action == Copy) {
        auto* data = new QMimeData;
        data->setImageData(m_picture.toImage());
        QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    } else if (action == Save) {
        // The menu goes before the picker opens rather than staying up behind it; the emit at the
        // end then repeats the request.
        emit menuDismissRequested();
        // The picker runs an event loop of its own, in which the page and this dialog may go.
        // A copy, since the picture must outlive the dialog.
        const QPointer alive(this);
        const QPixmap picture = m_picture;
        savePixmapWithDialog(picture, this);
        if (!alive)
            return;
    }
    emit menuDismissRequested();
}

// Whatever is not `Copy` is reported as a save, so the caller lets only these two actions through.
void ImagePreviewDialog::reportMenuClick(int action) const
{
    const ElementId element = action == Copy ? ElementId::PicCopyBtn : ElementId::PicSaveBtn;
    ReportParams params =
        m_clickParams ? m_clickParams()
                      : ReportParams{{"bot_id", UserConfig::getCurrentAgentId().toStdString()}};
    // Set after the owner's values, so it replaces a `pic_scene` among them.
    params["pic_scene"] = "2";
    reportClick(element, PageId::BotChatPage,
                IHostWindow::pageSessionIn(this, static_cast<int>(PageId::BotChatPage)),
                std::move(params));
}
