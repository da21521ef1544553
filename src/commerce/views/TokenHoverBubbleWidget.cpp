/*
 * Fills and lays out a hover bubble in two steps. setContent() replaces the row labels and stores
 * the description; updateLayout() then measures the texts, places the children from the top down
 * and fixes the bubble's size, so it has to run after a change of content or scale. m_rowCount
 * links the two: without rows the bubble shrinks to its description and shows neither headers nor
 * link, and with no description either it collapses. Clicks on the link and on its arrow end in
 * the one stored handler.
 */
#include "commerce/views/TokenHoverBubbleWidget.h"

#include "commerce/views/ShopStyle.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/text/ClickableLabel.h"

#include <QColor>
#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

// Design pixels.
constexpr int kMargin = 14;
constexpr int kFont = 16;
constexpr int kRowGap = 6;
constexpr int kArrowIcon = 23;
// The content's width with batch rows; kWideWidth is this plus a margin on each side, 14 + 318 +
// 14 = 346.
constexpr int kContentWidth = 318;
constexpr int kWideWidth = 346;
constexpr int kColumnsLeft = 29;
// Offsets from the columns' left edge. At scale 1 that edge is 14 + 29 = 43, so the amounts start
// at 63 and the expiry dates at 43 + 155 = 198, running 260 - 155 = 105 wide.
constexpr int kAmountOffset = 20;
constexpr int kColumnWidth = 85;
constexpr int kExpiryOffset = 155;
constexpr int kExpiryRight = 260;
constexpr int kHeaderGap = 11;
constexpr int kSeparatorAbove = 12;
constexpr int kSeparatorBelow = 8;
/// Device pixels between the description and the link, not scaled.
constexpr int kLinkGap = 15;
// The measuring calls must wrap as the word-wrapping label does, or the height reserved for the
// description would not match what it draws.
constexpr int kWrapFlags = Qt::AlignLeft | Qt::TextExpandTabs | Qt::TextWordWrap;

}

TokenHoverBubbleWidget::TokenHoverBubbleWidget(QWidget* parent)
    : BalanceBubbleFrame(parent)
    , m_energyHeader(new QLabel(QStringLiteral("能量"), this))
    , m_expiryHeader(new QLabel(QStringLiteral("失效时间"), this))
    , m_descriptionLabel(new QLabel(this))
    , m_detailLink(new ClickableLabel(this, ClickableLabel::Mode::LeftReleaseInside))
    , m_detailArrow(new ClickableLabel(this, ClickableLabel::Mode::LeftReleaseInside))
{
    const QString header = ShopStyle::tokenBubbleHeader();
    for (QLabel* label : {m_energyHeader, m_expiryHeader}) {
        // Mouse events over this label go to the bubble beneath it; the link and the arrow take
        // their clicks themselves.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setStyleSheet(header);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
    m_descriptionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_descriptionLabel->setStyleSheet(StyleSheet::label(Palette::kShopBubbleText));
    m_descriptionLabel->setWordWrap(true);
    m_detailLink->setText(QStringLiteral("详情"));
    m_detailLink->setStyleSheet(StyleSheet::label(Palette::kShopTokenDetailLink));
    m_detailLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (ClickableLabel* label : {m_detailLink, m_detailArrow}) {
        label->setCursor(Qt::PointingHandCursor);
        label->setClickHandler([this] { runDetailHandler(); });
    }
}

void TokenHoverBubbleWidget::runDetailHandler()
{
    // Runs a copy, so the callable lives to its end even if the call replaces m_detailHandler or
    // destroys the bubble. An unset handler does nothing.
    if (const auto handler = m_detailHandler)
        handler();
}

void TokenHoverBubbleWidget::setContent(const std::vector<commerce::TokenBatch>& batches,
                                        const QString& description)
{
    // Both lists are emptied together and refilled in step, since updateLayout() reads them with
    // one index up to m_rowCount.
    qDeleteAll(m_amountLabels);
    qDeleteAll(m_expiryLabels);
    m_amountLabels.clear();
    m_expiryLabels.clear();
    // Rows are taken in the order given, without sorting: five batches show the first two, and an
    // empty vector gives no rows.
    m_rowCount = static_cast<int>(std::min<std::size_t>(batches.size(), kMaxRows));
    for (int i = 0; i < m_rowCount; ++i) {
        const commerce::TokenBatch& batch = batches[static_cast<std::size_t>(i)];
        auto* amount = new QLabel(QString::number(batch.balance), this);
        amount->setAttribute(Qt::WA_TransparentForMouseEvents);
        amount->setStyleSheet(ShopStyle::tokenBubbleCell());
        amount->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        m_amountLabels.append(amount);
        // A child added to a parent already on show stays hidden until it is shown itself. Its
        // font and place come from updateLayout().
        amount->show();
        // Seconds since the epoch, shown as a local date. Zero or less leaves the text blank but
        // still makes a label, so the two lists stay paired.
        const QString date = batch.expireTime > 0 ? QDateTime::fromSecsSinceEpoch(batch.expireTime)
                                                        .toString(QStringLiteral("yyyy-MM-dd"))
                                                  : QString();
        auto* expiry = new QLabel(date, this);
        expiry->setAttribute(Qt::WA_TransparentForMouseEvents);
        expiry->setStyleSheet(ShopStyle::tokenBubbleCell());
        expiry->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_expiryLabels.append(expiry);
        expiry->show();
    }
    m_description = description;
    setSeparator(m_rowCount > 0);
}

void TokenHoverBubbleWidget::updateLayout(const QWidget* scaleSource)
{
    setScale(DesignScale::scale(scaleSource));
    if (m_rowCount == 0 && m_description.isEmpty()) {
        collapse();
        return;
    }
    const int arrow = px(kArrowHeight);
    const int margin = px(kMargin);
    const QFont f0 = FontManager::font(0, px(kFont));
    const QFont f1 = FontManager::font(1, px(kFont));
    const int line = QFontMetrics(f0).height();
    const int gap = px(kRowGap);
    const int icon = px(kArrowIcon);

    int bubbleWidth = 0;
    int content = 0;
    if (m_rowCount == 0) {
        m_descriptionLabel->setFont(f0);
        // Measured against the full content width, so a long text wraps there and a short one
        // narrows the bubble: at scale 1 a text 100 wide gives 2 * 14 + 100 = 128.
        const int wrapped =
            QFontMetrics(f0)
                .boundingRect(QRect(0, 0, px(kContentWidth), 0), kWrapFlags, m_description)
                .width();
        content = std::min(wrapped, px(kContentWidth));
        bubbleWidth = 2 * margin + content;
    } else {
        bubbleWidth = px(kWideWidth);
        content = px(kContentWidth);
    }

    const int x0 = margin + px(kColumnsLeft);
    const int amountX = x0 + px(kAmountOffset);
    const int column = px(kColumnWidth);
    const int expiryX = x0 + px(kExpiryOffset);
    const int expiryWidth = px(kExpiryRight) - px(kExpiryOffset);
    // The running top of the next part; it starts below the arrow and the margin.
    int y = arrow + margin;

    if (m_rowCount == 0) {
        m_energyHeader->hide();
        m_expiryHeader->hide();
    } else {
        m_energyHeader->setFont(f0);
        m_expiryHeader->setFont(f0);
        m_energyHeader->setGeometry(amountX, y, column, line);
        m_expiryHeader->setGeometry(expiryX, y, column, line);
        m_energyHeader->show();
        m_expiryHeader->show();
        y += line + px(kHeaderGap);
        for (int i = 0; i < m_rowCount; ++i) {
            m_amountLabels[i]->setFont(f1);
            m_expiryLabels[i]->setFont(f1);
            m_amountLabels[i]->setGeometry(amountX, y, column, line);
            m_expiryLabels[i]->setGeometry(expiryX, y, expiryWidth, line);
            y += line + gap;
        }
        // The loop adds a gap after the last row too. Two rows with a line of 20 and a gap of 6
        // advance by 52, and this leaves 46.
        y -= gap;
    }

    if (separatorShown()) {
        setSeparator(true, margin, margin + px(kContentWidth), y + px(kSeparatorAbove));
        // At scale 1 this moves down 12 + 1 + 8 = 21; the 1 is the rule's own pixel and is not
        // scaled.
        y += px(kSeparatorAbove) + 1 + px(kSeparatorBelow);
    }

    int linkWidth = 0;
    int rowHeight = 0;
    int linkGap = 0;
    if (m_rowCount > 0) {
        m_detailLink->setFont(f0);
        // The font has to be set first, as the size hint depends on it. Without rows all three
        // values stay 0 and the description gets the whole content width.
        linkWidth = m_detailLink->sizeHint().width() + icon;
        rowHeight = std::max(line, icon);
        linkGap = kLinkGap;
    }
    // With a link text 32 wide at scale 1, the link and arrow take 32 + 23 = 55 and the
    // description keeps 318 - 15 - 55 = 248.
    const int descriptionWidth = std::max(0, content - linkGap - linkWidth);
    int descriptionHeight = 0;
    if (m_description.isEmpty()) {
        m_descriptionLabel->clear();
        m_descriptionLabel->hide();
    } else {
        m_descriptionLabel->setFont(f0);
        m_descriptionLabel->setText(m_description);
        m_descriptionLabel->show();
        descriptionHeight = std::max(
            line, QFontMetrics(f0)
                      .boundingRect(QRect(0, 0, descriptionWidth, 0), kWrapFlags, m_description)
                      .height());
    }
    // The taller side sets the height and the other is centred in it: beside a description 42
    // high, the 23 high arrow moves down (42 - 23) / 2 = 9.
    const int block = std::max(descriptionHeight, rowHeight);
    if (!m_description.isEmpty())
        m_descriptionLabel->setGeometry(margin, y + (block - descriptionHeight) / 2,
                                        descriptionWidth, descriptionHeight);
    if (m_rowCount == 0) {
        m_detailLink->hide();
        m_detailArrow->hide();
    } else {
        const int linkHint = m_detailLink->sizeHint().width();
        const int linkX = margin + content - linkWidth;
        m_detailLink->setGeometry(linkX, y + (block - line) / 2, linkHint, line);
        m_detailLink->show();
        m_detailArrow->setGeometry(linkX + linkHint, y + (block - icon) / 2, icon, icon);
        const double dpr = m_detailArrow->devicePixelRatioF();
        // The picture is scaled to device pixels and then tagged with the ratio, so it still
        // covers the logical square: 23 at ratio 2 gives 46 pixels.
        const int side = DesignScale::roundAway(icon * dpr);
        QPixmap picture(QString::fromLatin1(kDetailArrow));
        if (!picture.isNull()) {
            picture = picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            picture.setDevicePixelRatio(dpr);
        }
        m_detailArrow->setPixmap(picture);
        m_detailArrow->show();
    }
    y += block;
    setFixedSize(bubbleWidth, y + margin);
    update();
}
