/*
 * Lays out one row by hand: an amount with a badge right after it, centred as a pair in the first
 * column, a date in the second and a line along the bottom. The constructor sets texts and styles
 * only; sizes, font and picture come with applyLayout(), which can be called again for another
 * scale.
 */
#include "commerce/views/MembershipTokenDetailRowWidget.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include "commerce/views/ShopStyle.h"

#include <QLabel>
#include <QPixmap>

#include <cmath>

MembershipTokenDetailRowWidget::MembershipTokenDetailRowWidget(const QString& amount,
                                                               const QString& expiry,
                                                               QWidget* parent)
    : QWidget(parent)
    , m_amount(new QLabel(amount, this))
    , m_icon(new QLabel(this))
    , m_expiry(new QLabel(expiry, this))
    , m_divider(new QWidget(this))
{
    setStyleSheet(ShopStyle::tokenDetailRow());
    const QString text = StyleSheet::label(Palette::kInk);
    m_amount->setStyleSheet(text);
    m_amount->setAlignment(Qt::AlignCenter);
    // Lets mouse events over the badge through to the row.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_expiry->setStyleSheet(text);
    m_expiry->setAlignment(Qt::AlignCenter);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    m_divider->setStyleSheet(ShopStyle::tokenDetailRowDivider());
}

void MembershipTokenDetailRowWidget::applyLayout(int rowHeight, int iconSize, int columnWidth,
                                                 int firstX, int secondX, const QFont& font,
                                                 int dividerThickness)
{
    setFixedHeight(rowHeight);
    m_expiry->setFont(font);
    m_expiry->setGeometry(secondX, 0, columnWidth, rowHeight);

    QFont amountFont = font;
    m_amount->setFont(amountFont);
    m_amount->adjustSize();
    // Takes off one pixel at a time and measures again, until the amount leaves room for the
    // badge: 200 - 36 = 164 at scale 1. It stops at kSmallestFont even if the text is still too
    // wide. The font must be sized in pixels, since pixelSize() is -1 for one sized in points.
    while (m_amount->width() > columnWidth - iconSize && amountFont.pixelSize() > kSmallestFont) {
        amountFont.setPixelSize(amountFont.pixelSize() - 1);
        m_amount->setFont(amountFont);
        m_amount->adjustSize();
    }
    const int amountWidth = m_amount->width();
    const int amountHeight = m_amount->height();
    // An amount 100 wide gives (200 - 100 - 36) / 2 = 32, so with firstX 38 the text starts at 70
    // and the badge at 170. An amount still too wide makes this negative and sticks out on both
    // sides.
    const int margin = (columnWidth - amountWidth - iconSize) / 2;
    m_amount->move(firstX + margin, (rowHeight - amountHeight) / 2);

    const double dpr = m_icon->devicePixelRatioF();
    QPixmap badge(QString::fromLatin1(kBadge));
    if (!badge.isNull()) {
        // Scaled in device pixels: 36 at ratio 1.5 gives 54.
        const int side = static_cast<int>(std::lround(iconSize * dpr));
        badge = badge.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        badge.setDevicePixelRatio(dpr);
        m_icon->setPixmap(badge);
    }
    m_icon->setGeometry(firstX + margin + amountWidth, (rowHeight - iconSize) / 2, iconSize,
                        iconSize);

    // Runs from the first column's left edge to the second one's right edge: 38 to 494, or 456
    // pixels, at scale 1.
    m_divider->setGeometry(firstX, rowHeight - dividerThickness, secondX + columnWidth - firstX,
                           dividerThickness);
    // The date label covers the full row height, so the line has to lie above it.
    m_divider->raise();
}
