/*
 * Builds both boxes once and then only lays them out again: relayout sizes the widget and places
 * the boxes, while layoutBox fits one box's picture, value and font. The boxes have no click
 * handling of their own; this widget filters their events and turns a mouse release into a signal.
 */
#include "commerce/views/BalanceWidget.h"

#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>

#include <utility>

BalanceWidget::BalanceWidget()
    : QWidget(nullptr)
{
    m_energyBox = createBox(m_energyImage, m_energyValue, m_energyBackground);
    m_coinBox = createBox(m_coinImage, m_coinValue, m_coinBackground);
    m_energyBox->installEventFilter(this);
    m_coinBox->installEventFilter(this);
    relayout();
}

// Sets the caller's two label pointers through the references. Both labels let the mouse through,
// so a release over the number or the picture still reaches the box that the event filter watches.
QWidget* BalanceWidget::createBox(const QString& imagePath, QLabel*& value, QLabel*& background)
{
    auto* box = new QWidget(this);
    box->setCursor(Qt::PointingHandCursor);
    box->setAttribute(Qt::WA_TranslucentBackground);
    background = new QLabel(box);
    background->setAttribute(Qt::WA_TransparentForMouseEvents);
    value = new QLabel(QStringLiteral("0"), box);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setStyleSheet(StyleSheet::label(Palette::kWhite));
    value->setAttribute(Qt::WA_TransparentForMouseEvents);
    layoutBox(box, value, background, imagePath);
    return box;
}

void BalanceWidget::layoutBox(QWidget* box, QLabel* value, QLabel* background,
                              const QString& imagePath)
{
    const DesignScale::Scaler px(this);
    const int w = px(kBoxWidth);
    const int h = px(kBoxHeight);
    box->setFixedSize(w, h);
    background->setGeometry(0, 0, w, h);
    const double dpr = background->devicePixelRatioF();
    QPixmap picture(imagePath);
    if (!picture.isNull()) {
        // Scaled to physical pixels and then marked with the ratio, so the picture stays sharp and
        // still covers the box: at ratio 2 a box of 173 by 40 gets 346 by 80 pixels.
        picture = picture.scaled(DesignScale::roundAway(w * dpr), DesignScale::roundAway(h * dpr),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(dpr);
    }
    background->setPixmap(picture);
    background->lower();
    value->setGeometry(0, 0, w - px(kValueRight), h);
    QFont font = value->font();
    font.setPixelSize(px(kValueFont));
    font.setWeight(QFont::Bold);
    value->setFont(font);
}

void BalanceWidget::relayout()
{
    // setFixedSize can bring on a resize event, which calls this again; the flag stops that inner
    // call.
    if (std::exchange(m_laying, true))
        return;
    const DesignScale::Scaler px(this);
    setFixedSize(px(kWidth), px(kHeight));
    layoutBox(m_energyBox, m_energyValue, m_energyBackground, m_energyImage);
    layoutBox(m_coinBox, m_coinValue, m_coinBackground, m_coinImage);
    // At scale 1 the boxes sit at y (62 - 40) / 2 = 11, and the coin box at x 173 + 30 = 203.
    const int top = (px(kHeight) - px(kBoxHeight)) / 2;
    m_energyBox->move(0, top);
    m_coinBox->move(px(kBoxWidth) + px(kGap), top);
    m_laying = false;
}

void BalanceWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool BalanceWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_energyBox)
            emit energyBottlesClicked();
        else if (watched == m_coinBox)
            emit coinsClicked();
    }
    return QWidget::eventFilter(watched, event);
}
