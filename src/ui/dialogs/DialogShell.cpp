/*
 * Builds the frame of a dialog once, in the constructor, and leaves its lengths to two placing
 * calls that can be repeated. The labels and the button are children of the panel, so they go with
 * it and move with it. Nothing here follows a change of the dialog's size, so a resize needs
 * `placePanel` again.
 */
#include "ui/dialogs/DialogShell.h"

#include "ui/style/StyleSheet.h"

#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kCloseRadius = 4;

QGraphicsDropShadowEffect* shadowOf(QWidget* widget, const DialogShell::Shadow& look)
{
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setBlurRadius(look.blur);
    effect->setOffset(look.offset);
    effect->setColor(look.colour);
    widget->setGraphicsEffect(effect);
    return effect;
}

}

DialogShell::DialogShell(QWidget* panel, const Look& look, std::function<void()> close)
    : m_panel(panel)
    , m_panelShadow(shadowOf(panel, look.panelShadow))
    , m_titlePicture(look.titlePicture ? new QLabel(panel) : nullptr)
    , m_title(new QLabel(look.title, panel))
    , m_close(new QPushButton(panel))
{
    // The panel must have its parent by now: the dialog is reached only through it.
    QWidget* dialog = panel->parentWidget();
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->setAttribute(Qt::WA_StyledBackground, false);

    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setStyleSheet(StyleSheet::label(look.titleColour));
    if (look.titleShadow)
        shadowOf(m_title, *look.titleShadow);

    m_close->setIcon(QIcon(look.closeIcon));
    m_close->setFlat(look.flatClose);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(StyleSheet::closeButton(kCloseRadius));
    // With the panel as context the connection ends when the panel does, so `close` cannot run
    // after that.
    QObject::connect(m_close, &QPushButton::clicked, panel, std::move(close));
}

void DialogShell::placePanel(const QSize& size) const
{
    // Sized first, since the centring reads the panel's width and height: 400 wide in a dialog of
    // 1000, it lands at x = 300.
    m_panel->setFixedSize(size);
    const QWidget* dialog = m_panel->parentWidget();
    m_panel->move((dialog->width() - m_panel->width()) / 2,
                  (dialog->height() - m_panel->height()) / 2);
}

void DialogShell::placeClose(const QPoint& topLeft, int side, int iconSide) const
{
    m_close->setFixedSize(side, side);
    m_close->setIconSize(QSize(iconSide, iconSide));
    m_close->move(topLeft);
}
