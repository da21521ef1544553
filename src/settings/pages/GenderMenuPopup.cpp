#include "settings/pages/GenderMenuPopup.h"

#include "settings/widgets/DesignPx.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace lumiaro {

GenderMenuPopup::GenderMenuPopup(QWidget* parent, QStringList items,
                                 std::function<void(const QString&)> onSelected)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_onSelected(std::move(onSelected))
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

int GenderMenuPopup::d(double length) const
{
    return settings::px(length, m_scale, 1);
}

QRect GenderMenuPopup::itemRect(int index) const
{
    return {d(18), d(30 * index + 18), d(88), d(28)};
}

int GenderMenuPopup::itemAt(QPoint position) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (itemRect(i).contains(position))
            return i;
    }
    return -1;
}

void GenderMenuPopup::openBelow(QWidget* button)
{
    m_hovered = -1;
    m_button = button;
    const QPoint anchor =
        button->mapTo(parentWidget(), QPoint(0, button->height() + settings::px(5, m_scale, 1)));
    const int inset = settings::px(12, m_scale, 1);
    move(anchor - QPoint(inset, inset));
    show();
    raise();
    setFocus();
}

void GenderMenuPopup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    qApp->installEventFilter(this);
}

void GenderMenuPopup::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool GenderMenuPopup::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint global = press->globalPosition().toPoint();
        if (!rect().contains(mapFromGlobal(global))) {
            hide();
            // The press that closes the list over its button must not open it again. The window
            // sees a press before the widget under it does, so the button is found by where the
            // press lies.
            return m_button && m_button->rect().contains(m_button->mapFromGlobal(global));
        }
        break;
    }
    case QEvent::KeyPress:
        if (watched == this && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            hide();
            return true;
        }
        break;
    case QEvent::WindowDeactivate:
        if (watched == window())
            hide();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void GenderMenuPopup::mouseMoveEvent(QMouseEvent* event)
{
    const int hovered = itemAt(event->position().toPoint());
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void GenderMenuPopup::leaveEvent(QEvent*)
{
    m_hovered = -1;
    update();
}

void GenderMenuPopup::mousePressEvent(QMouseEvent* event)
{
    const int index = itemAt(event->position().toPoint());
    if (index >= 0 && m_onSelected)
        m_onSelected(m_items[index]);
    hide();
}

void GenderMenuPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = FontManager::font(FontManager::Regular, settings::px(15, m_scale, 10));
    painter.setFont(font);
    const QRect panel(d(12), d(12), d(100), d(100));
    painter.setPen(Qt::NoPen);
    constexpr int kShadowLayers = 8;
    for (int i = 0; i < kShadowLayers; ++i) {
        painter.setBrush(Palette::withAlpha(Palette::kBlack, i < 2 ? 1 : i));
        const int grow = d(8 - i);
        const int radius = d(14 - i);
        painter.drawRoundedRect(panel.adjusted(-grow, -grow, grow, grow).translated(0, d(3)),
                                radius, radius);
    }
    painter.setPen(QPen(Palette::kWhite, 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Palette::kWhite);
    painter.drawRoundedRect(panel, d(6), d(6));
    const QFontMetricsF metrics(font);
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect item = itemRect(i);
        if (i == m_hovered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::kSettingsGenderMenuRowHover);
            painter.drawRoundedRect(item, d(3), d(3));
        }
        painter.setPen(Palette::kSettingsFieldText);
        const QRectF tight = metrics.tightBoundingRect(m_items[i]);
        painter.drawText(QPointF(item.left() + d(7), item.center().y() + 0.5 - tight.center().y()),
                         m_items[i]);
    }
}

}
