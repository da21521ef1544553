/*
 * Draws a picture button with a caption on top and turns its clicks into actionConfirmed. Two
 * flags, set independently, decide together whether it can be pressed, and restyle() derives the
 * button's state, cursor and style sheets from both. Sizes follow the widget: each resize
 * recomputes the geometry and the font from the design scale.
 */
#include "chat/skin/SkinPurchaseButton.h"

#include "chat/skin/SkinStyle.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace lumiaro::botskin {

namespace {

constexpr int kFontPx = 20;
constexpr double kLetterSpacing = 1.1;

}

SkinPurchaseButton::SkinPurchaseButton(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("skinPurchaseButton"));
    setAttribute(Qt::WA_TranslucentBackground);
    button_ = new QPushButton(this);
    button_->setAccessibleName(QStringLiteral("皮肤购买"));
    button_->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(button_);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignCenter);
    label_ = new QLabel(button_);
    // Presses and hovers over the caption pass to the button beneath, so its whole face reacts
    // alike.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setStyleSheet(StyleSheet::label(Palette::kWhite));
    layout->addWidget(label_, 0, Qt::AlignCenter);
    restyle();
    button_->installEventFilter(this);
    connect(button_, &QPushButton::clicked, this, &SkinPurchaseButton::actionConfirmed);
    scale_ = DesignScale::scale(this);
    applyScale(scale_);
}

void SkinPurchaseButton::setText(const QString& text)
{
    text_ = text;
    label_->setText(text);
}

void SkinPurchaseButton::setActionEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    button_->setEnabled(enabled);
    restyle();
}

void SkinPurchaseButton::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    restyle();
}

// Qt delivers a double click as press, release, double click, release. With the third event
// swallowed the button is not held down, so the last release emits no second clicked().
bool SkinPurchaseButton::eventFilter(QObject* watched, QEvent* event)
{
    // A double click is one confirmation: the page would act twice on it, with the first action
    // still on its way.
    if (watched == button_ && event->type() == QEvent::MouseButtonDblClick)
        return true;
    return QWidget::eventFilter(watched, event);
}

void SkinPurchaseButton::restyle()
{
    button_->setEnabled(on());
    label_->setStyleSheet(SkinStyle::purchaseLabel(on()));
    button_->setCursor(on() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    button_->setStyleSheet(SkinStyle::purchaseButton(on()));
}

void SkinPurchaseButton::applyScale(double scale)
{
    scale_ = scale;
    // Zero or less asks for the widget's own design scale.
    if (scale <= 0)
        scale = DesignScale::scale(this);
    button_->setGeometry(0, 0, width(), height());
    label_->setStyleSheet(SkinStyle::purchaseLabel(on()));
    // The floor of 1 keeps the pixel size valid: at scale 0.02, 20 * 0.02 = 0.4 rounds to 0, which
    // QFont refuses.
    QFont font = FontManager::font(FontManager::Medium,
                                   std::max(1, static_cast<int>(std::lround(kFontPx * scale))));
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    font.setWeight(QFont::Bold);
    label_->setFont(font);
    button_->layout()->setContentsMargins(0, 0, 0, 0);
    // The constructor never calls setText, so the default caption reaches the label here.
    label_->setText(text_);
}

void SkinPurchaseButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyScale(DesignScale::scale(this));
}

}
