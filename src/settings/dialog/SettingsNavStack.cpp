#include "settings/dialog/SettingsNavStack.h"

#include "settings/dialog/SnapshotLayer.h"
#include "settings/widgets/DesignPx.h"
#include "ui/style/StyleSheet.h"

#include <QPropertyAnimation>
#include <QVariantAnimation>

namespace lumiaro {

using settings::px;

namespace {

constexpr double kDesignWidth = 720.0;
constexpr int kBottomBand = 26;
constexpr int kForwardLeaveMs = 150;
constexpr int kSlideMs = 300;
constexpr int kLeaveOffset = 48;
constexpr int kSlideDistance = 380;

QPropertyAnimation* slide(QObject* target, QPoint from, QPoint to, int ms, QEasingCurve curve)
{
    auto* animation = new QPropertyAnimation(target, "pos");
    animation->setDuration(ms);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(curve);
    return animation;
}

}

SettingsNavStack::SettingsNavStack(QWidget* parent)
    : QWidget(parent)
{
    setStyleSheet(StyleSheet::clear());
}

QRect SettingsNavStack::pageRect() const
{
    const int right = std::clamp(width() - 1, 0, width());
    const int bottom =
        std::clamp(height() - std::max(0, px(kBottomBand, m_scale)) - 1, 0, height());
    return QRect(QPoint(1, 1), QPoint(right, bottom));
}

void SettingsNavStack::setRoot(QWidget* page, const QString& title)
{
    if (!page || !m_entries.isEmpty())
        return;
    page->setParent(this);
    m_entries.append({page, title});
    page->setGeometry(pageRect());
    page->show();
    page->raise();
}

QStringList SettingsNavStack::titles() const
{
    QStringList list;
    for (const Entry& entry : m_entries)
        list.append(entry.title);
    return list;
}

void SettingsNavStack::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!rect().isValid())
        return;
    m_scale = width() / kDesignWidth;
    layoutPages();
}

void SettingsNavStack::layoutPages()
{
    if (inTransition())
        return;
    const QRect area = pageRect();
    for (const Entry& entry : m_entries)
        entry.page->setGeometry(area);
}

bool SettingsNavStack::pushPage(QWidget* page, const QString& title)
{
    if (!page || m_entries.isEmpty() || inTransition())
        return false;
    QWidget* old = m_entries.last().page;
    page->setParent(this);
    m_entries.append({page, title});
    layoutPages();
    page->show();
    page->raise();
    animateTransition(old, page, true);
    emit pathChanged(titles());
    return true;
}

void SettingsNavStack::popPage()
{
    if (inTransition() || m_entries.size() < 2)
        return;
    QWidget* removed = m_entries.takeLast().page;
    QWidget* top = m_entries.last().page;
    top->show();
    top->stackUnder(removed);
    layoutPages();
    animateTransition(removed, top, false);
    emit pathChanged(titles());
}

void SettingsNavStack::popToDepth(int depth)
{
    if (inTransition())
        return;
    const int keep = std::max(1, depth);
    if (keep >= m_entries.size())
        return;
    while (m_entries.size() > keep + 1) {
        QWidget* page = m_entries.takeLast().page;
        page->hide();
        page->deleteLater();
    }
    popPage();
}

void SettingsNavStack::animateTransition(QWidget* from, QWidget* to, bool forward)
{
    if (!from || !to)
        return;
    const int offset = px(kLeaveOffset, m_scale, 1);
    const int distance = px(kSlideDistance, m_scale, 1);
    const QPoint rest = pageRect().topLeft();
    auto* group = new QParallelAnimationGroup(this);
    m_transition = group;

    QPointer<SnapshotLayer> layer;
    if (forward) {
        group->addAnimation(
            slide(from, rest, rest - QPoint(offset, 0), kForwardLeaveMs, QEasingCurve::OutCubic));
    } else {
        if (from->isVisible()) {
            const QPixmap grab = from->grab();
            if (!grab.isNull()) {
                layer = new SnapshotLayer(grab, this);
                layer->setGeometry(from->geometry());
                layer->show();
                layer->raise();
                from->hide();
            }
        }
        QObject* moving = layer ? static_cast<QObject*>(layer.data()) : from;
        group->addAnimation(
            slide(moving, rest, rest + QPoint(distance, 0), kSlideMs, QEasingCurve::OutCubic));
        if (layer) {
            auto* fade = new QVariantAnimation;
            fade->setDuration(kSlideMs);
            fade->setStartValue(1.0);
            fade->setEndValue(0.0);
            fade->setEasingCurve(QEasingCurve::OutCubic);
            connect(fade, &QVariantAnimation::valueChanged, layer,
                    [layer](const QVariant& value) { layer->setOpacity(value.toDouble()); });
            group->addAnimation(fade);
        }
    }
    const QPoint enterFrom = forward ? rest + QPoint(distance, 0) : rest - QPoint(offset, 0);
    group->addAnimation(slide(to, enterFrom, rest, kSlideMs, QEasingCurve::OutQuint));

    const QPointer<QWidget> leaving(from);
    const QPointer<QWidget> entering(to);
    connect(group, &QParallelAnimationGroup::finished, this, [=, this] {
        m_transition.clear();
        if (layer)
            layer->deleteLater();
        if (leaving) {
            leaving->move(rest);
            leaving->hide();
            if (!forward)
                leaving->deleteLater();
        }
        if (entering)
            entering->raise();
        layoutPages();
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

}
