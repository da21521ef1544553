/*
 * Places a marker, a line to its right and two texts below them by hand, without a Qt layout.
 * Sizes derive from the scale, while the width only decides how far the line runs. A change of
 * scale and a resize both end in `relayout`, which computes everything afresh.
 */
#include "chat/linking/BotStepHeader.h"

#include "chat/linking/LinkingStyle.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QLabel>

using DesignScale::roundAway;

BotStepHeader::BotStepHeader(const QString& step, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_line(new QWidget(this))
    , m_step(new QLabel(step, this))
    , m_title(new QLabel(title, this))
{
    setStyleSheet(StyleSheet::clear());
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->setStyleSheet(StyleSheet::clear());
    m_icon->setAlignment(Qt::AlignCenter);
    m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_line->setAttribute(Qt::WA_StyledBackground);
    m_line->setStyleSheet(LinkingStyle::stepLine());
    // The title carries the character's name.
    m_title->setTextFormat(Qt::PlainText);
    // Laid out here too, so that the labels have their fonts and places before the first resize.
    relayout();
}

void BotStepHeader::setScale(double scale)
{
    if (scale <= 0 || qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    relayout();
}

void BotStepHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void BotStepHeader::relayout()
{
    const double a = m_scale > 0 ? m_scale : 1.0;
    const int q = std::max(1, roundAway(16 * a));
    m_icon->setFixedSize(q, q);
    m_icon->move(0, 0);
    const double ratio = devicePixelRatioF();
    // Loaded from the resource on each pass, so the marker is scaled from its source and not from
    // an earlier, already scaled picture.
    QPixmap icon(QStringLiteral(":/Lumiaro/resources/bot_qr_step_init.png"));
    if (!icon.isNull()) {
        const int physical = std::max(1, roundAway(q * ratio));
        icon = icon.scaled(physical, physical, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        icon.setDevicePixelRatio(ratio);
    }
    m_icon->setPixmap(icon);
    // At scale 0.5 the marker is 8 and the gap 3, so the line starts at 11. In a narrower header
    // its width is held at 0 instead of going negative.
    const int lineLeft = q + std::max(1, roundAway(6 * a));
    m_line->setGeometry(lineLeft, std::max(1, roundAway(8 * a)), std::max(0, width() - lineLeft),
                        1);
    const int z = std::max(10, roundAway(20 * a));
    m_step->setStyleSheet(StyleSheet::label(Palette::kChosenOrange));
    m_step->setFont(FontManager::font(FontManager::Medium, z));
    m_step->adjustSize();
    const int t = std::max(1, roundAway(22 * a));
    m_step->move(0, t);
    m_title->setStyleSheet(StyleSheet::label(Palette::kInk));
    m_title->setFont(FontManager::font(FontManager::Regular, z));
    // The title sits under the step's text by that label's height, so the step had to get its font
    // and `adjustSize` first.
    m_title->adjustSize();
    m_title->move(0, t + m_step->height() + std::max(1, roundAway(2 * a)));
}
