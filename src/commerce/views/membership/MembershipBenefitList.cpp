/*
 * Builds a two-column grid of texts in a scroll area under a title picture, and paints a gradient
 * behind that area. configure() creates the lasting widgets and has to run before a build can do
 * anything. setItems() and width changes go through requestRelayout(), which builds at once or on
 * a later turn of the event loop. rebuild() first tries to swap texts into the existing labels,
 * and otherwise discards the grid and makes a new one; the width and row count kept from the last
 * full build help decide which.
 */
#include "commerce/views/membership/MembershipBenefitList.h"

#include "commerce/views/membership/MembershipStyle.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/text/MappedImageTextWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kDivider =
    QStringLiteral(":/Lumiaro/resources/img_membership_vip_benefit_divider.png");
// These sizes are design pixels, scaled anew for each use.
constexpr int kDot = 5;
constexpr int kItemSpacing = 8;
constexpr int kVerticalMargin = 18;
constexpr int kDividerWidth = 3;
constexpr int kRowSpacing = 0;
constexpr int kHorizontalMargin = 24;
constexpr int kColumnGap = 10;
constexpr int kItemHeight = 36;
constexpr int kTitleWidth = 142;
constexpr int kTitleHeight = 38;

// Ignores the aspect ratio to fill `size` exactly. The copy holds device pixels and carries the
// ratio, so it still draws at the logical size: 142 by 38 at ratio 1.5 becomes 213 by 57 pixels.
QPixmap stretched(const QPixmap& source, QSize size, double ratio)
{
    QPixmap scaled = source.scaled(int(std::lround(size.width() * ratio)),
                                   int(std::lround(size.height() * ratio)), Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

}

MembershipBenefitList::MembershipBenefitList(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void MembershipBenefitList::configure(int maxRows, const QPixmap& title, const QColor& first,
                                      const QColor& second)
{
    // A limit of 0 or less counts as 1 here.
    m_maxVisibleRows = std::max(1, maxRows);
    m_first = first;
    m_second = second;
    m_divider = uiutils::LegacyImageLoader::loadLocalCached(kDivider);

    const DesignScale::Scaler px(this);
    // The child widgets are created on the first call and reused later, while sizes, pictures and
    // the scroll area's sheet are redone because they depend on the scale.
    if (!m_title) {
        m_title = new QLabel(this);
        m_title->setStyleSheet(MembershipStyle::benefitTitle());
    }
    m_title->setFixedSize(px(kTitleWidth), px(kTitleHeight));
    if (title.isNull())
        m_title->clear();
    else
        m_title->setPixmap(stretched(title, m_title->size(), devicePixelRatioF()));

    if (!m_scrollArea) {
        m_scrollArea = new QScrollArea(this);
        // The content keeps the fixed size rebuild() gives it, which lets it grow taller than the
        // viewport and scroll.
        m_scrollArea->setWidgetResizable(false);
        m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scrollArea->viewport()->setStyleSheet(MembershipStyle::benefitViewport());
    }
    m_scrollArea->setStyleSheet(MembershipStyle::benefitScrollArea(px(2), px(1), px(20)));
    if (!m_content) {
        m_content = new QWidget;
        m_content->setAttribute(Qt::WA_TranslucentBackground);
        // The scroll area takes ownership of the content, which was made without a parent.
        m_scrollArea->setWidget(m_content);
    }
    rebuild();
}

void MembershipBenefitList::setItems(const QStringList& items, int maxRows)
{
    if (items == m_items && maxRows == m_maxVisibleRows)
        return;
    m_items = items;
    m_maxVisibleRows = maxRows;
    requestRelayout();
}

void MembershipBenefitList::requestRelayout()
{
    // A list that was never built, or is hidden, builds at once if it has a width. Otherwise the
    // work waits, so several changes in one turn cost a single rebuild.
    if ((m_builtWidth < 0 || isHidden()) && width() >= 1) {
        rebuild();
        return;
    }
    if (m_relayoutPending)
        return;
    m_relayoutPending = true;
    // The list is the timer's context, so the call is dropped if the list is destroyed first. The
    // flag falls before the build, so that a request made during it can be queued.
    QTimer::singleShot(0, this, [this] {
        m_relayoutPending = false;
        rebuild();
    });
}

void MembershipBenefitList::resizeEvent(QResizeEvent* event)
{
    const int before = event->oldSize().width();
    QWidget::resizeEvent(event);
    // rebuild() sets the height itself, so only a new width may ask for a layout; reacting to
    // height too would make a build request another.
    if (before != width())
        requestRelayout();
}

void MembershipBenefitList::setUpdates(bool enabled)
{
    // A widget switched off by itself stays off when its parent is switched on again, so both
    // directions must go through all four.
    setUpdatesEnabled(enabled);
    m_scrollArea->setUpdatesEnabled(enabled);
    m_scrollArea->viewport()->setUpdatesEnabled(enabled);
    m_content->setUpdatesEnabled(enabled);
}

void MembershipBenefitList::clearItems()
{
    // The raw label pointers go before the labels they point to. The old layout must go as well,
    // since a widget takes a new one only when it has none. Only direct children are deleted here:
    // each takes its own subtree along, and a recursive search would delete those twice.
    m_texts.clear();
    delete m_content->layout();
    qDeleteAll(m_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void MembershipBenefitList::rebuild()
{
    const int width = this->width();
    if (!m_title || !m_scrollArea || !m_content || width < 1)
        return;
    // Tried before updates are switched off, because it switches them back on when it ends.
    if (updateTextsInPlace(width))
        return;
    setUpdates(false);
    clearItems();
    if (m_items.isEmpty()) {
        // Also while its window is away: it must not come back as an empty panel.
        if (!isHidden())
            hide();
        // m_texts is empty now, so the next items cannot be swapped in and get a full build.
        setUpdates(true);
        return;
    }
    ++m_buildCount;

    const DesignScale::Scaler px(this);
    const int dot = px(kDot);
    const int spacing = px(kItemSpacing);
    const int margin = px(kVerticalMargin);
    const int divider = px(kDividerWidth);
    const int rowSpacing = px(kRowSpacing);
    const int side = px(kHorizontalMargin);
    const int gap = px(kColumnGap);
    const int itemHeight = px(kItemHeight);
    const int count = int(m_items.size());
    // Rounded up: 5 items need 3 rows, the last with one text.
    const int rows = (count + 1) / 2;
    const int visibleRows = std::min(m_maxVisibleRows, rows);
    // At scale 1 a list 400 wide gives (400 - 20 - 48 - 3) / 2 = 164 for each column, of which the
    // text gets 164 - 5 - 8 = 151.
    const int columnWidth = std::max(0, (width - 2 * gap - 2 * side - divider) / 2);
    // The text width is divided back to design pixels, in keeping with the unscaled font and image
    // sizes in createItem(). The lower bound keeps the divisor above zero.
    const double scale = std::max(px.factor(), 0.0001);
    const int textWidth =
        std::max(1, DesignScale::roundAway(std::max(0, columnWidth - dot - spacing) / scale));

    auto* outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(side, margin, side, margin);
    outer->setSpacing(0);
    auto* host = new QWidget(m_content);
    host->setAttribute(Qt::WA_TranslucentBackground);
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(gap);
    grid->setVerticalSpacing(rowSpacing);
    grid->setColumnMinimumWidth(1, divider);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    outer->addWidget(host);

    for (int row = 0; row < rows; ++row) {
        grid->addWidget(createItem(m_items[2 * row], columnWidth, textWidth), row, 0,
                        Qt::AlignLeft | Qt::AlignTop);
        QWidget* right = nullptr;
        if (2 * row + 1 < count) {
            right = createItem(m_items[2 * row + 1], columnWidth, textWidth);
        } else {
            // With an odd count the last right cell has no text; a blank of the same size holds
            // its place in the column.
            right = new QWidget;
            right->setAttribute(Qt::WA_TranslucentBackground);
            right->setFixedSize(columnWidth, itemHeight);
        }
        grid->addWidget(right, row, 2, Qt::AlignLeft | Qt::AlignTop);
    }
    const int listHeight = rows * itemHeight + std::max(0, rows - 1) * rowSpacing;
    auto* line = new QLabel;
    line->setAttribute(Qt::WA_TranslucentBackground);
    line->setStyleSheet(MembershipStyle::benefitDivider());
    line->setFixedSize(divider, listHeight);
    if (!m_divider.isNull())
        line->setPixmap(stretched(m_divider, line->size(), devicePixelRatioF()));
    grid->addWidget(line, 0, 1, rows, 1, Qt::AlignHCenter | Qt::AlignTop);

    // With 5 items, 2 visible rows and scale 1, the list is 3 * 36 = 108 high, so the content is
    // 108 + 36 = 144 and the area shows 72 + 36 = 108. When all rows fit, both heights are equal
    // and the scroll bar is off.
    const int full = listHeight + 2 * margin;
    const int shown =
        visibleRows * itemHeight + std::max(0, visibleRows - 1) * rowSpacing + 2 * margin;
    m_content->setFixedSize(width, rows > m_maxVisibleRows ? full : shown);
    m_scrollArea->setFixedHeight(shown);
    const int titleHeight = m_title->height();
    setFixedSize(width, titleHeight + shown);
    m_title->move(0, 0);
    m_scrollArea->setGeometry(0, titleHeight, width, shown);
    m_scrollArea->setVerticalScrollBarPolicy(rows <= m_maxVisibleRows ? Qt::ScrollBarAlwaysOff
                                                                      : Qt::ScrollBarAsNeeded);
    // Remembered before the list shows: showing delivers a pending resize, whose relayout must
    // find this build rather than start another inside it.
    m_builtItems = m_items;
    m_builtWidth = width;
    m_builtVisibleRows = visibleRows;
    if (isHidden())
        show();
    setUpdates(true);
}

QWidget* MembershipBenefitList::createItem(const QString& text, int columnWidth, int textWidth)
{
    const DesignScale::Scaler px(this);
    const int dot = px(kDot);
    auto* item = new QWidget;
    item->setAttribute(Qt::WA_TranslucentBackground);
    item->setFixedSize(columnWidth, px(kItemHeight));
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(kItemSpacing));
    auto* bullet = new QWidget(item);
    // Has the style draw the background, so that the sheet's bullet appears on this otherwise
    // empty widget.
    bullet->setAttribute(Qt::WA_StyledBackground);
    bullet->setFixedSize(dot, dot);
    bullet->setStyleSheet(MembershipStyle::benefitBullet(dot));
    row->addWidget(bullet, 0, Qt::AlignVCenter);

    MappedImageTextWidget::Style style;
    style.width = textWidth;
    style.fontStyle = 0;
    style.fontSize = 18;
    style.color = Palette::kCreamText;
    style.imageSize = 36;
    style.maxLines = 1;
    auto* label = new MappedImageTextWidget(item, text, membershipBadgeIcons(), style);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label, 1, Qt::AlignVCenter);
    // Items are created row by row, left before right, so label i belongs to item i;
    // updateTextsInPlace() relies on that.
    m_texts.append(label);
    return item;
}

bool MembershipBenefitList::updateTextsInPlace(int width)
{
    // Swapping needs the same width, visible rows and item count as the last build. Going from 5
    // to 6 items keeps 3 rows but lacks a sixth label, so it takes a full build.
    const int count = int(m_items.size());
    if (m_items.isEmpty() || m_texts.isEmpty() || width != m_builtWidth
        || std::min(m_maxVisibleRows, (count + 1) / 2) != m_builtVisibleRows
        || m_texts.size() != count)
        return false;
    setUpdatesEnabled(false);
    m_scrollArea->setUpdatesEnabled(false);
    m_scrollArea->viewport()->setUpdatesEnabled(false);
    bool complete = true;
    for (int i = 0; i < count; ++i) {
        // A null label ends the swap, and the false result sends rebuild() on to replace the
        // labels, including those already changed.
        if (!m_texts[i]) {
            complete = false;
            break;
        }
        m_texts[i]->setText(m_items[i]);
    }
    if (complete)
        m_builtItems = m_items;
    setUpdatesEnabled(true);
    m_scrollArea->setUpdatesEnabled(true);
    m_scrollArea->viewport()->setUpdatesEnabled(true);
    return complete;
}

void MembershipBenefitList::paintEvent(QPaintEvent*)
{
    // Nothing is painted before configure() has run or without a valid first colour.
    if (!m_scrollArea || !m_first.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = m_scrollArea->geometry();
    // Runs left to right across the scroll area only, so the title above stays untinted.
    QLinearGradient tint(area.left(), 0, area.right(), 0);
    tint.setColorAt(0, m_first);
    tint.setColorAt(1, m_second);
    const double radius = 4 * DesignScale::scale(this);
    QPainterPath panel;
    panel.addRoundedRect(area, radius, radius);
    painter.fillPath(panel, tint);
}
