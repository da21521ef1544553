/*
 * Shows a list of batches as rows under two fixed headings, in a scroll area inside a styled
 * panel. setTokenBatches() only creates the rows; updateScale() gives the popup, headings and rows
 * their sizes, so it must follow every new list and every change of scale. Both headings and rows
 * use the same column positions, worked out there once.
 */
#include "commerce/views/MembershipTokenDetailPopupWidget.h"

#include "commerce/views/MembershipTokenDetailRowWidget.h"
#include "commerce/views/ShopStyle.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QDateTime>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Design pixels.
constexpr int kRadius = 20;
constexpr int kFont = 20;
constexpr double kLetterSpacing = 0.4;
constexpr QRect kTitle{0, 19, 80, 34};
constexpr int kClose = 24;
constexpr int kCloseRight = 16;
constexpr int kCloseTop = 24;
constexpr int kSide = 6;
constexpr int kHeaderTop = 57;
constexpr int kHeaderHeight = 37;
constexpr int kColumnWidth = 200;
constexpr int kFirstColumn = 38;
// Distance from the second column's right edge to the right edge of the content, not of the popup.
constexpr int kSecondColumnRight = 44;
constexpr int kIcon = 36;
constexpr int kScrollBarWidth = 6;
constexpr int kScrollBarRadius = 3;

}

// The panel is created first because the other parts take it as their parent. The content starts
// without a parent and passes to the scroll area in setWidget().
MembershipTokenDetailPopupWidget::MembershipTokenDetailPopupWidget(QWidget* parent)
    : QWidget(parent)
    , m_panel(new QWidget(this))
    , m_scrollArea(new QScrollArea(m_panel))
    , m_content(new QWidget)
    , m_contentLayout(new QVBoxLayout(m_content))
    , m_title(new QLabel(QStringLiteral("我的能量"), m_panel))
    , m_amountHeader(new QLabel(QStringLiteral("能量"), m_panel))
    , m_expiryHeader(new QLabel(QStringLiteral("失效时间"), m_panel))
    , m_closeButton(new QPushButton(m_panel))
{
    // The name must match the selector in ShopStyle::tokenDetailPanel(), or the panel loses its
    // background and round corners.
    m_panel->setObjectName(QStringLiteral("tokenDetailPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_contentLayout->setContentsMargins({});
    m_contentLayout->setSpacing(0);
    m_content->setStyleSheet(ShopStyle::tokenDetailContent());
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size that updateScale() gives it, instead of being fitted to the
    // viewport.
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setStyleSheet(ShopStyle::tokenDetailScrollArea());
    m_scrollArea->setWidget(m_content);
    m_title->setStyleSheet(StyleSheet::label(Palette::kInk));
    m_title->setAlignment(Qt::AlignCenter);
    for (QLabel* header : {m_amountHeader, m_expiryHeader}) {
        header->setStyleSheet(ShopStyle::tokenDetailHeader());
        header->setAlignment(Qt::AlignCenter);
    }
    m_closeButton->setFlat(true);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/Lumiaro/resources/titlebar_close_dark.png")));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setStyleSheet(StyleSheet::closeButton(4));
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::hide);
}

// Keeps a copy, so the caller's list may change or go away afterwards.
void MembershipTokenDetailPopupWidget::setTokenBatches(
    const std::vector<commerce::TokenBatch>& batches)
{
    m_batches = batches;
    rebuildRows();
}

// Replaces all rows. The new ones have no font or positions until updateScale() runs.
void MembershipTokenDetailPopupWidget::rebuildRows()
{
    for (MembershipTokenDetailRowWidget* row : m_rows) {
        m_contentLayout->removeWidget(row);
        delete row;
    }
    m_rows.clear();
    for (const commerce::TokenBatch& batch : m_batches) {
        // The time counts seconds since 1970 and is shown as a day in local time. With 0 or less
        // the cell stays empty; 86400 reads 1970-01-02 in UTC.
        const QString expiry = batch.expireTime > 0
                                   ? QDateTime::fromSecsSinceEpoch(batch.expireTime)
                                         .toString(QStringLiteral("yyyy-MM-dd"))
                                   : QString();
        auto* row =
            new MembershipTokenDetailRowWidget(QString::number(batch.balance), expiry, m_content);
        m_contentLayout->addWidget(row);
        m_rows.append(row);
    }
}

void MembershipTokenDetailPopupWidget::updateScale(const QWidget* scaleSource)
{
    // Kept as a member because the letter spacing below needs the plain factor, without rounding
    // to whole pixels.
    m_scale = DesignScale::scale(scaleSource);
    const DesignScale::Scaler px(m_scale);
    setFixedSize(px(kWidth), px(kHeight));
    const int w = width();
    m_panel->setGeometry(rect());
    m_panel->setStyleSheet(ShopStyle::tokenDetailPanel(px(kRadius)));
    const QFont font = FontManager::font(1, px(kFont));
    // A separate copy, so that the wider letter spacing applies to the rows and not to the title
    // or headings.
    QFont rowFont = font;
    rowFont.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing * m_scale);
    for (QLabel* label : {m_title, m_amountHeader, m_expiryHeader})
        label->setFont(font);
    // The left edge follows from the width: (550 - 80) / 2 = 235 at scale 1.
    m_title->setGeometry((w - px(kTitle.width())) / 2, px(kTitle.y()), px(kTitle.width()),
                         px(kTitle.height()));
    const int close = px(kClose);
    m_closeButton->setFixedSize(close, close);
    m_closeButton->setIconSize({close, close});
    m_closeButton->move(w - px(kCloseRight) - close, px(kCloseTop));

    const int side = px(kSide);
    // One row is scaled and rounded before it is multiplied, so exactly four rows fit at any
    // scale. At scale 1 the area runs from 57 + 37 = 94 for 4 * 52 = 208 pixels and ends at 302 of
    // 322.
    m_scrollArea->setGeometry(side, px(kHeaderTop) + px(kHeaderHeight), w - 2 * side,
                              kVisibleRows * px(kRowHeight));
    const int contentWidth = w - 2 * side;
    const int column = px(kColumnWidth);
    const int first = px(kFirstColumn);
    // At scale 1 the content is 550 - 12 = 538 wide, so the second column starts at 538 - 44 - 200
    // = 294 and the first at 38.
    const int second = contentWidth - px(kSecondColumnRight) - column;
    // The headings lie in the panel and the rows in the content, which starts further right by the
    // side margin. Adding it lines them up: 44 and 300 in the panel match 38 and 294 in a row.
    m_amountHeader->setGeometry(side + first, px(kHeaderTop), column, px(kHeaderHeight));
    m_expiryHeader->setGeometry(side + second, px(kHeaderTop), column, px(kHeaderHeight));
    // The divider's thickness of 1 is passed unscaled, so it stays one pixel at any scale.
    for (MembershipTokenDetailRowWidget* row : m_rows)
        row->applyLayout(px(kRowHeight), px(kIcon), column, first, second, rowFont, 1);
    m_contentLayout->setContentsMargins({});
    // With the width fixed, adjustSize() takes the height from the rows' fixed heights, so it must
    // come after they are laid out. Six rows give 312 pixels, of which 208 show.
    m_content->setFixedWidth(contentWidth);
    m_content->adjustSize();
    m_scrollArea->verticalScrollBar()->setStyleSheet(
        ShopStyle::tokenDetailScrollBar(px(kScrollBarWidth), px(kScrollBarRadius)));
}
