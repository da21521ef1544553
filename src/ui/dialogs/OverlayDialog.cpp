/*
 * Covers the parent, follows its size through an event filter, and dims it in the window's shape.
 * A press beside the children runs the `onOutsideClick` hook and then `dismiss`. Showing remembers
 * which widget had the focus, and closing hands the focus back, so the two handlers work as a
 * pair.
 */
#include "ui/dialogs/OverlayDialog.h"

#include "ui/window/WindowBase.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using lumiaro::WindowBase;

OverlayDialog::OverlayDialog(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
}

QColor OverlayDialog::overlayColor() const
{
    return {0, 0, 0, 153};
}

void OverlayDialog::dismiss()
{
    close();
    // Deferred, because `dismiss` runs inside the overlay's own mouse handler, which still has to
    // return.
    deleteLater();
}

void OverlayDialog::centre(QWidget* child) const
{
    child->move((width() - child->width()) / 2, (height() - child->height()) / 2);
}

bool OverlayDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void OverlayDialog::mousePressEvent(QMouseEvent* event)
{
    // A press that a child ignores comes up to here as well, and `childAt` keeps it from closing
    // the overlay.
    if (!closesOnOutsideClick(event) || childAt(event->pos())) {
        QWidget::mousePressEvent(event);
        return;
    }
    onOutsideClick();
    dismiss();
}

void OverlayDialog::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!closesOnOutsideClick(event) || childAt(event->pos())) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Accepted, so that it does not travel on to the parent.
    event->accept();
}

void OverlayDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const WindowBase* host = WindowBase::of(this);
    // A window that fills the screen has square corners, so the whole rectangle is dimmed.
    if (!host || host->fillsScreen()) {
        painter.fillRect(rect(), overlayColor());
        return;
    }

    QPainterPath rounded;
    rounded.addRoundedRect(rect(), WindowBase::kRoundCornerRadius, WindowBase::kRoundCornerRadius);
    // Under the path's default odd-even rule, the area inside both shapes cancels out and only the
    // four corners are filled.
    QPainterPath corners = rounded;
    corners.addRect(rect());

    painter.setRenderHint(QPainter::Antialiasing);
    // Source replaces pixels where the usual mode blends; transparent paint would otherwise change
    // nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillPath(corners, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillPath(rounded, overlayColor());
}

bool OverlayDialog::holdsFocus() const
{
    const QWidget* focused = window()->focusWidget();
    return focused && (focused == this || isAncestorOf(focused));
}

void OverlayDialog::showEvent(QShowEvent* event)
{
    // Shown with the focus already inside, the overlay keeps the target it had rather than
    // remembering itself.
    if (!holdsFocus())
        m_returnFocus = window()->focusWidget();
    QWidget::showEvent(event);
}

void OverlayDialog::closeEvent(QCloseEvent* event)
{
    // Slots run while the overlay is still visible and before the focus goes back.
    emit closed();
    QWidget::closeEvent(event);
    // Hidden with the keyboard, the overlay would pass it on to whatever comes next in the chain.
    if (event->isAccepted() && holdsFocus() && m_returnFocus && m_returnFocus->isVisible()
        && m_returnFocus->isEnabled())
        m_returnFocus->setFocus(Qt::OtherFocusReason);
}
