/*
 * Lays out a titled section of reward tiles in two columns, with a line between the columns.
 * setRewards() replaces the tiles, shows or hides the section and calls relayout(), as does a
 * resize. relayout() places the title and the tiles, has each tile lay out its own parts, and
 * stores the content height and the line's position for sizeHint() and paintEvent(). Tiles don't
 * follow their own resizes, so their geometry has to be set before their relayout() is called.
 */
#include "mailbox/views/MailboxRewardWidget.h"

#include "mailbox/views/MailboxStyle.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/text/ElideLabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {

constexpr const char* kTitleImage = ":/Lumiaro/resources/icon_mailbox_attachment_title.png";
constexpr const char* kBadgeImage = ":/Lumiaro/resources/icon_mailbox_expiry_badge.png";
constexpr const char* kClockImage = ":/Lumiaro/resources/icon_mailbox_expiry_clock.png";

// Design pixels of the section and its tiles.
constexpr double kTitleWidth = 96;
constexpr double kTitleHeight = 29.66;
constexpr double kTitleTextLeft = 12;
constexpr double kTilesGap = 30;
constexpr double kIcon = 80;
constexpr double kTileExtraWidth = 12;
constexpr double kTileTop = 6;
constexpr double kColumnGap = 40;
constexpr double kRowGap = 14;
constexpr double kSeparatorLeft = 20;
constexpr double kBadgeWidth = 50;
constexpr double kBadgeHeight = 20;
constexpr double kClockLeft = 3.2;
constexpr double kClock = 14;
constexpr double kPeriodLeft = 18.97;
constexpr double kNameLeft = 19;
constexpr double kNameTop = 14.1;
constexpr double kCountTop = 44.2;

// Fills `size` in device pixels: 80 at ratio 1.5 becomes 120, still drawn as 80. A null source or
// an empty size gives a null pixmap, which leaves a label without a picture.
QPixmap scaledTo(const QPixmap& source, QSize size, double ratio, Qt::AspectRatioMode mode)
{
    if (source.isNull() || size.isEmpty())
        return {};
    QPixmap scaled = source.scaled(size * ratio, mode, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

// Plain text, so markup in a reward's texts is shown as written and not interpreted.
QLabel* transparentLabel(QWidget* parent, const QString& style = MailboxStyle::rewardPicture())
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

/// One reward: its icon on a tile, its name and count beside it, and a badge with its period.
class RewardItemWidget : public QWidget {
public:
    // Creates the parts and starts the icon's load, but places nothing; that waits for relayout(),
    // once the tile has its size.
    RewardItemWidget(const MailboxRewardWidget::RewardItem& item, QWidget* parent)
        : QWidget(parent)
        , m_item(item)
        , m_icon(transparentLabel(this))
        , m_name(new ElideLabel(this))
        , m_count(transparentLabel(this, StyleSheet::label(Palette::kMailboxHeading)))
    {
        setAttribute(Qt::WA_StyledBackground, false);
        m_icon->setAlignment(Qt::AlignCenter);
        // A name wider than the room beside the icon ends in an ellipsis, not cut mid-character.
        m_name->setStyleSheet(StyleSheet::label(Palette::kMailboxHeading));
        m_name->setElideMode(Qt::ElideRight);
        m_name->setFullText(item.goodsName);
        m_count->setText(item.countText);
        // The three badge labels exist together or not at all, so m_badge answers for all of them.
        // They are created in stacking order: the clock and the period lie over the badge picture,
        // and all three over the icon.
        if (!item.validPeriod.isEmpty()) {
            m_badge = transparentLabel(this);
            m_clock = transparentLabel(this);
            m_period = transparentLabel(this, StyleSheet::label(Palette::kMailboxHeading));
            m_period->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            m_period->setText(item.validPeriod);
        }
        QPointer<RewardItemWidget> guard(this);
        loadPixmap(ImageRequest::fromSource(item.iconUrl), this,
                   [guard](const QPixmap& pixmap, const ImageResult&) {
                       // Without a picture the tile keeps its painted background and no icon.
                       if (!guard || pixmap.isNull())
                           return;
                       guard->m_iconSource = pixmap;
                       // The picture is scaled to the label in relayout(), so storing it alone
                       // would show nothing.
                       guard->relayout();
                   });
    }

    void relayout()
    {
        const DesignScale::Scaler px(this);
        const double ratio = devicePixelRatioF();
        m_icon->setGeometry(0, px(kTileTop), px(kIcon), px(kIcon));
        m_icon->setPixmap(
            scaledTo(m_iconSource, {px(kIcon), px(kIcon)}, ratio, Qt::KeepAspectRatio));
        if (m_badge) {
            // At scale 1 the badge starts at 80 + 12 - 50 = 42 and ends at 92, 12 past the icon's
            // right edge. Its top is 0 while the icon starts at 6, so it also stands out above.
            const int badgeX = px(kIcon) + px(kTileExtraWidth) - px(kBadgeWidth);
            m_badge->setGeometry(badgeX, 0, px(kBadgeWidth), px(kBadgeHeight));
            m_badge->setPixmap(
                scaledTo(QPixmap(kBadgeImage), m_badge->size(), ratio, Qt::IgnoreAspectRatio));
            m_clock->setGeometry(badgeX + px(kClockLeft), (px(kBadgeHeight) - px(kClock)) / 2,
                                 px(kClock), px(kClock));
            m_clock->setPixmap(
                scaledTo(QPixmap(kClockImage), m_clock->size(), ratio, Qt::KeepAspectRatio));
            const QFont font = FontManager::font(FontManager::Medium, px(12));
            const QFontMetrics metrics(font);
            m_period->setFont(font);
            const int periodWidth = px(kBadgeWidth) - px(kPeriodLeft);
            const QRect tight = metrics.tightBoundingRect(m_period->text());
            // Centres the visible ink of the text and not its line box. The tight rectangle is
            // relative to the baseline, which lies one ascent below the label's top because the
            // label is aligned to the top. With a badge 20 high, an ink centre at -5 and an ascent
            // of 12, top is 10 + 5 - 12 = 3: the baseline falls on 15 and the ink's centre on 10.
            const int top = px(kBadgeHeight) / 2 - tight.center().y() - metrics.ascent();
            m_period->setGeometry(badgeX + px(kPeriodLeft), top, periodWidth < 1 ? 0 : periodWidth,
                                  metrics.height());
        }
        const int textX = px(kIcon) + px(kNameLeft);
        // The count keeps clear of the extra width at the right: at scale 1, with a tile of 188
        // and textX 99, it gets 77 where the name gets 89.
        const int textWidth = std::max(0, width() - textX - px(kTileExtraWidth));
        // A name that fits the design fits at every scale: the font, rounded up at a small one,
        // grows faster than the room, so the name may run on to the tile's edge before it is
        // shortened.
        const int nameWidth = std::max(0, width() - textX);
        m_name->setFont(FontManager::font(FontManager::Medium, px(18.8)));
        m_name->setGeometry(textX, px(kTileTop) + px(kNameTop), nameWidth, px(24.5));
        m_count->setFont(FontManager::font(FontManager::Medium, px(19.8)));
        m_count->setGeometry(textX, px(kTileTop) + px(kCountTop), textWidth, px(21.7));
    }

    QLabel* nameLabel() const { return m_name; }
    bool hasBadge() const { return m_badge != nullptr; }

protected:
    // Paints the square behind the icon. Child labels are drawn after their parent, so the icon
    // comes out on top; the rectangle has to match m_icon's geometry in relayout().
    void paintEvent(QPaintEvent*) override
    {
        const DesignScale::Scaler px(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::kMailboxRewardTile);
        const double radius = 9.4 * px.factor();
        painter.drawRoundedRect(QRect(0, px(kTileTop), px(kIcon), px(kIcon)), radius, radius);
    }

private:
    MailboxRewardWidget::RewardItem m_item;
    QPixmap m_iconSource;
    QLabel* m_icon;
    QLabel* m_badge = nullptr;
    QLabel* m_clock = nullptr;
    QLabel* m_period = nullptr;
    ElideLabel* m_name;
    QLabel* m_count;
};

}

MailboxRewardWidget::MailboxRewardWidget(QWidget* parent)
    : QWidget(parent)
    , m_titleImage(transparentLabel(this))
    , m_title(transparentLabel(this, StyleSheet::label(Palette::kWhite)))
    , m_rule(new QWidget(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    m_title->setText(QStringLiteral("附件奖励"));
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_rule->setAttribute(Qt::WA_StyledBackground, true);
    m_rule->setStyleSheet(StyleSheet::fill(Palette::kMailboxRewardRule));
    // Stays hidden until setRewards() brings at least one reward.
    hide();
}

void MailboxRewardWidget::setRewards(const QList<RewardItem>& items)
{
    m_items = items;
    for (QWidget* tile : std::as_const(m_tiles)) {
        // deleteLater() waits for the event loop, so the old tile is hidden now; otherwise it
        // could still be seen among the new ones.
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();
    for (const RewardItem& item : items) {
        auto* tile = new RewardItemWidget(item, this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        m_tiles.append(tile);
    }
    // An empty list hides the whole section, title included.
    setVisible(!items.isEmpty());
    relayout();
}

// Without tiles the stored height still counts the title and the gap below it, so the empty case
// is answered with 0 here.
QSize MailboxRewardWidget::sizeHint() const
{
    return {width(), m_tiles.isEmpty() ? 0 : m_contentHeight};
}

void MailboxRewardWidget::paintEvent(QPaintEvent*)
{
    if (!m_separator)
        return;
    QPainter painter(this);
    QPen pen(Palette::kMailboxRewardRim);
    // The line grows with the scale but never gets thinner than one pixel.
    pen.setWidthF(std::max(DesignScale::scale(this), 1.0));
    painter.setPen(pen);
    painter.drawLine(QPointF(m_separatorX + 0.5, m_separatorTop),
                     QPointF(m_separatorX + 0.5, m_separatorBottom));
}

void MailboxRewardWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MailboxRewardWidget::relayout()
{
    const DesignScale::Scaler px(this);
    const double ratio = devicePixelRatioF();
    const int titleWidth = px(kTitleWidth);
    const int titleHeight = px(kTitleHeight);
    m_titleImage->setGeometry(0, 0, titleWidth, titleHeight);
    m_titleImage->setPixmap(
        scaledTo(QPixmap(kTitleImage), m_titleImage->size(), ratio, Qt::IgnoreAspectRatio));
    m_title->setFont(FontManager::font(FontManager::Medium, px(16)));
    const int titleTextWidth = titleWidth - px(kTitleTextLeft);
    m_title->setGeometry(px(kTitleTextLeft), 0, titleTextWidth < 1 ? 0 : titleTextWidth,
                         titleHeight);
    // At least one pixel, so the rule doesn't vanish at small scales.
    const int rule = px(1.5) >= 2 ? px(1.5) : 1;
    m_rule->setGeometry(titleWidth, (titleHeight - rule) / 2, std::max(0, width() - titleWidth),
                        rule);

    const int top = titleHeight + px(kTilesGap);
    // At scale 1 a tile is 188 by 86 and the steps are 228 across and 100 down. Tile 3 is in
    // column 1 and row 1, at x 228 and 100 below the first row.
    const int tileWidth = px(176) + px(kTileExtraWidth);
    const int tileHeight = px(kIcon) + px(kTileTop);
    const int columnStep = tileWidth + px(kColumnGap);
    const int rowStep = tileHeight + px(kRowGap);
    for (int i = 0; i < m_tiles.size(); ++i) {
        // The cast holds because setRewards() alone fills m_tiles, and with nothing but
        // RewardItemWidget.
        auto* tile = static_cast<RewardItemWidget*>(m_tiles[i]);
        tile->setGeometry(columnStep * (i % 2), top + (i / 2) * rowStep, tileWidth, tileHeight);
        // Called even when the geometry is unchanged, since the fonts and pictures also depend on
        // the scale and the pixel ratio.
        tile->relayout();
    }
    const int count = int(m_tiles.size());
    // Whole-number division finds the rows after the first: one or two tiles end at top + 86,
    // three or four at top + 186 at scale 1. Row gaps count between rows and not after the last.
    const int bottom = count == 0 ? top : top + tileHeight + ((count - 1) / 2) * rowStep;
    m_contentHeight = bottom;
    // The height comes from the scale and the number of tiles, not from the widget's own size, so
    // a resize set off here returns with the same value and settles.
    setMinimumHeight(bottom);
    // The line needs a tile in the second column. At scale 1 it stands at 196, between the first
    // column's end at 188 and the second's start at 228.
    m_separator = count >= 2;
    m_separatorX = px(176) + px(kSeparatorLeft);
    m_separatorTop = top + px(kTileTop);
    m_separatorBottom = bottom;
    update();
    // Tells a surrounding layout to ask sizeHint() again, as the content height may have changed.
    updateGeometry();
}
