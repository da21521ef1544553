// The energy exchange dialog's widget tree, geometry and looks. Lengths are design pixels of the
// 1330 × 830 panel, times the panel's own scale; styles, fonts and pictures are applied again
// only when that scale moves or a pass is forced.

#include "commerce/views/EnergyExchangeDialog.h"

#include "commerce/views/EnergyExchangeTexts.h"
#include "commerce/views/ShopStyle.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/text/MappedImageTextWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The panel's share of the dialog and the ratio it keeps: a dialog of 1920 × 1080 gives a panel of
// 1330 × 830.
constexpr double kWidthShare = 1330.0 / 1920.0;
constexpr double kHeightShare = 830.0 / 1080.0;
constexpr double kAspect = 1330.0 / 830.0;
// Half the design size, so the panel's scale does not drop below 0.5.
constexpr int kMinPanelWidth = 665;
constexpr int kMinPanelHeight = 415;
// A scale change up to this size restyles nothing. One pixel of panel width moves the scale by
// 1/1330, about 0.00075, and is ignored; two pixels, about 0.0015, are not.
constexpr double kStylePassThreshold = 0.001;

const QString kPanelBg = QStringLiteral(":/Lumiaro/resources/commerce_panel_bg.png");
const QString kTitle = QStringLiteral(":/Lumiaro/resources/commerce_energy_title.png");
const QString kCloseIcon = QStringLiteral(":/Lumiaro/resources/titlebar_close_white.png");
const QString kRuleFrameBg =
    QStringLiteral(":/Lumiaro/resources/commerce_energy_rule_frame_bg.png");
const QString kRuleTitleIcon =
    QStringLiteral(":/Lumiaro/resources/commerce_energy_rule_title_icon.png");
const QString kSectionBg = QStringLiteral(":/Lumiaro/resources/commerce_energy_ex_frame_bg.png");
const QString kPayBoxBg = QStringLiteral(":/Lumiaro/resources/commerce_energy_pay_input_bg.png");
const QString kArrow = QStringLiteral(":/Lumiaro/resources/commerce_energy_arrow.png");
const QString kEnergyBoxBg = QStringLiteral(":/Lumiaro/resources/commerce_energy_ex_input_bg.png");
const QString kQuickNormal =
    QStringLiteral(":/Lumiaro/resources/commerce_energy_quick_btn_normal.png");
const QString kQuickSelected =
    QStringLiteral(":/Lumiaro/resources/commerce_energy_quick_btn_selected.png");
const QString kExchangeNormal =
    QStringLiteral(":/Lumiaro/resources/commerce_energy_exchange_btn_normal.png");
const QString kExchangeHover =
    QStringLiteral(":/Lumiaro/resources/commerce_energy_exchange_btn_hover.png");
const QString kExchangeDisabled =
    QStringLiteral(":/Lumiaro/resources/commerce_energy_exchange_btn_disabled.png");

int roundAway(double value)
{
    return DesignScale::roundAway(value);
}

QLabel* transparentLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(ShopStyle::energyClearLabel());
    return label;
}

// The picture is stretched to whatever size the label gets, so a new layout only has to resize the
// label. The proportions are then those of the geometry, not of the picture.
QLabel* pictureLabel(const QString& path, QWidget* parent)
{
    auto* label = transparentLabel({}, parent);
    label->setPixmap(uiutils::LegacyImageLoader::loadLocalCached(path));
    label->setScaledContents(true);
    return label;
}

// Returns its argument, so that a widget can be created and made translucent in one expression.
QWidget* translucent(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TranslucentBackground);
    return widget;
}

// An unknown token gives a null pixmap, which setScaledPixmap skips, leaving the label without a
// picture.
QPixmap badgePixmap(const QString& token)
{
    const QMap<QString, QString> icons = membershipBadgeIcons();
    return icons.contains(token) ? uiutils::LegacyImageLoader::loadLocalCached(icons.value(token))
                                 : QPixmap();
}

}

// Fits the largest panel of the design's proportions into the dialog's shares, then applies the
// minimum size and centres it. A dialog of 800 × 600 falls below both minimums, so it gets 665 ×
// 415 at (67, 92) with scale 0.5. In a dialog smaller than the minimum the offsets turn negative,
// and the panel overhangs both edges equally.
EnergyExchangeDialog::PanelGeometry EnergyExchangeDialog::panelGeometry(QSize size)
{
    const int width = size.width();
    const int height = size.height();
    int w0 = roundAway(width * kWidthShare);
    int h0 = roundAway(height * kHeightShare);
    // Relatively too wide: the height decides and the width follows it. Otherwise the width
    // decides. The test for h0 keeps a zero height out of the division.
    if (h0 > 0 && double(w0) / double(h0) > kAspect)
        w0 = roundAway(h0 * kAspect);
    else
        h0 = roundAway(w0 / kAspect);
    const int panelWidth = std::max(w0, kMinPanelWidth);
    const int panelHeight = std::max(h0, kMinPanelHeight);
    // The scale comes from the final width, after the minimum, so the content matches the panel as
    // drawn.
    return {QRect((width - panelWidth) / 2, (height - panelHeight) / 2, panelWidth, panelHeight),
            panelWidth / double(kDesignWidth)};
}

// Converts design pixels to panel pixels at the current scale, so relayout must have set m_uiScale
// first. Each call rounds by itself: r(a) + r(b) may differ by a pixel from r(a + b).
int EnergyExchangeDialog::r(double value) const
{
    return roundAway(value * m_uiScale);
}

// Creates the tree once, without sizes: those, and most fonts and styles, are set in relayout.
// Siblings stack in the order they are created, until a later raise changes that.
void EnergyExchangeDialog::buildUi()
{
    // Kept at full size, so that each new scale starts from the original and not from an already
    // scaled copy.
    m_coinBadge = badgePixmap(coinBadgeToken());
    m_energyBadge = badgePixmap(tokenBadgeToken());
    m_ruleTitleImage = uiutils::LegacyImageLoader::loadLocalCached(kRuleTitleIcon);
    m_exchangeNormal = uiutils::LegacyImageLoader::loadLocalCached(kExchangeNormal);
    m_exchangeHover = uiutils::LegacyImageLoader::loadLocalCached(kExchangeHover);
    m_exchangeDisabled = uiutils::LegacyImageLoader::loadLocalCached(kExchangeDisabled);

    m_panel = pictureLabel(kPanelBg, this);
    m_content = translucent(new QWidget(m_panel));

    m_loadState = new LoadStateWidget(m_content);
    connect(m_loadState, &LoadStateWidget::retryClicked, this, &EnergyExchangeDialog::loadPageData);

    m_title = pictureLabel(kTitle, m_content);
    translucent(m_title);

    m_closeButton = new QPushButton(m_content);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setIcon(QIcon(kCloseIcon));
    m_closeButton->setStyleSheet(StyleSheet::closeButton(4));
    connect(m_closeButton, &QPushButton::clicked, this, [this] { dismiss(); });

    m_descBar = translucent(new QWidget(m_content));
    m_descBar->setObjectName(QStringLiteral("coinDescBar"));
    auto* descLayout = new QVBoxLayout(m_descBar);
    descLayout->setContentsMargins(0, 0, 0, 0);
    m_descLabel = transparentLabel({}, m_descBar);
    m_descLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    descLayout->addWidget(m_descLabel);

    m_gradientLine = new QWidget(m_content);
    m_gradientLine->setAttribute(Qt::WA_StyledBackground);
    m_gradientLine->setStyleSheet(StyleSheet::fadingLine(Palette::kWhite));

    m_ruleFrame = pictureLabel(kRuleFrameBg, m_content);
    m_ruleFrame->setObjectName(QStringLiteral("ruleFrame"));
    m_ruleTitleIcon = transparentLabel({}, m_ruleFrame);
    m_ruleTitle = transparentLabel(QStringLiteral("能量消耗规则"), m_ruleFrame);

    m_exchangeSection = translucent(new QWidget(m_content));
    m_exchangeSection->setObjectName(QStringLiteral("exchangeSection"));
    m_sectionBackground = pictureLabel(kSectionBg, m_exchangeSection);

    m_payHeader = translucent(new QWidget(m_exchangeSection));
    m_payHeaderLayout = new QHBoxLayout(m_payHeader);
    m_payHeaderLayout->setContentsMargins(0, 0, 0, 0);
    m_payHeaderLayout->setSpacing(0);
    m_payTitle = transparentLabel(QStringLiteral("支付星币"), m_payHeader);
    m_payTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_balanceTitle = transparentLabel(QStringLiteral("余额"), m_payHeader);
    m_balanceNumber = transparentLabel(QStringLiteral("0"), m_payHeader);
    m_balanceNumber->setObjectName(QStringLiteral("balanceNumber"));
    m_payHeaderLayout->addWidget(m_payTitle);
    m_payHeaderLayout->addStretch();
    m_payHeaderLayout->addWidget(m_balanceTitle);
    m_payHeaderLayout->addWidget(m_balanceNumber);
    // Not added to the header's layout: layoutPayColumn places it by hand in the left margin that
    // the layout keeps free.
    m_payHeaderBadge = transparentLabel({}, m_payHeader);

    m_payBox = pictureLabel(kPayBoxBg, m_exchangeSection);
    m_amountEdit = new QTextEdit(m_payBox);
    m_amountEdit->setObjectName(QStringLiteral("payAmountEdit"));
    // Pasted content arrives as plain text, so the amount carries no formatting of its own.
    m_amountEdit->setAcceptRichText(false);
    m_amountEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_amountEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_amountEdit->setLineWrapMode(QTextEdit::NoWrap);
    // Tab moves the focus on instead of entering a tab character into the amount.
    m_amountEdit->setTabChangesFocus(true);
    m_amountEdit->setFrameShape(QFrame::NoFrame);
    // Qt's default margin would shift the digits; restyleAmountEdit alone sets their vertical
    // place.
    m_amountEdit->document()->setDocumentMargin(0);
    m_amountEdit->installEventFilter(this);
    connect(m_amountEdit, &QTextEdit::textChanged, this,
            &EnergyExchangeDialog::onAmountTextChanged);
    m_placeholder = transparentLabel({}, m_payBox);
    m_placeholder->setObjectName(QStringLiteral("amountPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The placeholder lies over the edit, so presses have to pass through it for the edit to get
    // the focus.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_payBoxBadge = transparentLabel({}, m_payBox);

    m_arrow = pictureLabel(kArrow, m_exchangeSection);

    m_energyHeader = translucent(new QWidget(m_exchangeSection));
    m_energyHeaderLayout = new QHBoxLayout(m_energyHeader);
    m_energyHeaderLayout->setContentsMargins(0, 0, 0, 0);
    m_energyHeaderLayout->setSpacing(0);
    m_energyTitle = transparentLabel(QStringLiteral("兑换能量"), m_energyHeader);
    m_energyTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_validity = transparentLabel({}, m_energyHeader);
    // Stays out of the header's layout while hidden, so it takes no room there.
    m_validity->hide();
    m_energyHeaderLayout->addWidget(m_energyTitle);
    m_energyHeaderLayout->addStretch();
    m_energyHeaderLayout->addWidget(m_validity);
    m_energyHeaderBadge = transparentLabel({}, m_energyHeader);

    m_energyBox = pictureLabel(kEnergyBoxBg, m_exchangeSection);
    m_energyAmount = transparentLabel(QStringLiteral("0"), m_energyBox);
    m_energyAmount->setObjectName(QStringLiteral("energyAmount"));
    m_energyAmount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_energyBoxBadge = transparentLabel({}, m_energyBox);

    m_quickBar = new QWidget(m_exchangeSection);
    m_quickBar->setObjectName(QStringLiteral("quickSelectBar"));
    m_quickBar->setAttribute(Qt::WA_StyledBackground);
    m_quickTitle = transparentLabel(QStringLiteral("快捷选择"), m_quickBar);

    m_confirmBar = new QWidget(m_exchangeSection);
    m_confirmBar->setObjectName(QStringLiteral("confirmBar"));
    m_confirmBar->setAttribute(Qt::WA_StyledBackground);
    MappedImageTextWidget::Style confirmStyle;
    confirmStyle.width = 866;
    confirmStyle.fontStyle = FontManager::Medium;
    confirmStyle.fontSize = 19;
    confirmStyle.color = Palette::kShopConfirmText;
    confirmStyle.imageSize = 36;
    confirmStyle.maxLines = 1;
    m_confirmText = new MappedImageTextWidget(m_confirmBar, EnergyExchangeTexts::confirmBar(0, 0),
                                              membershipBadgeIcons(), confirmStyle);
    m_exchangeButton = transparentLabel({}, m_confirmBar);
    m_exchangeButton->setObjectName(QStringLiteral("exchangeButton"));
    m_exchangeButton->setCursor(Qt::PointingHandCursor);
    // Read back by showExchangeButtonImage; the label itself stays enabled in Qt's sense, so it
    // still gets events.
    m_exchangeButton->setProperty("_disabled", true);
    m_exchangeButton->installEventFilter(this);

    // Created last among the content's children, which puts it above them, and hidden until it is
    // needed.
    m_busyOverlay = new QWidget(m_content);
    m_busyOverlay->setObjectName(QStringLiteral("busyOverlay"));
    m_busyOverlay->hide();
    m_busyOverlay->installEventFilter(this);
}

// Places everything for the current size. The scale has to be settled before the first r(), and
// the outer widgets are sized before the inner ones that measure against them. A dialog without an
// area is left as it is until a later call.
void EnergyExchangeDialog::relayout()
{
    if (width() <= 0 || height() <= 0)
        return;
    const PanelGeometry panel = panelGeometry(size());
    m_uiScale = panel.scale;
    // Measured against the scale last applied, not the last one seen, so that many small steps add
    // up and in the end cross the threshold.
    m_stylePass = std::abs(m_uiScale - m_appliedScale) > kStylePassThreshold;
    if (m_stylePass)
        m_appliedScale = m_uiScale;

    m_panel->setFixedSize(panel.rect.size());
    m_panel->move(panel.rect.topLeft());
    const int contentWidth = r(1300);
    const int contentHeight = r(800);
    // At scale 1 the content of 1300 × 800 leaves 15 pixels of the 1330 × 830 panel free on each
    // side.
    m_content->setGeometry((panel.rect.width() - contentWidth) / 2,
                           (panel.rect.height() - contentHeight) / 2, contentWidth, contentHeight);

    const QSize hint = m_loadState->sizeHint();
    m_loadState->setGeometry((contentWidth - hint.width()) / 2, (contentHeight - hint.height()) / 2,
                             hint.width(), hint.height());
    // Raised so that the loading or failure state lies above the sections, which share its place.
    m_loadState->raise();

    layoutHeader(contentWidth);
    layoutDescBar();

    const bool hasDesc = m_page.hasGoods() && !m_page.description().isEmpty();
    const bool hasRules = m_page.hasRules();
    // The design top of whatever follows the header: 169 below a description, 116 without one.
    // With rules, their frame takes this place and the exchange section moves 185 down, which is
    // the frame's 155 and a gap of 30. With both, the section starts at 169 + 185 = 354.
    const int v = hasDesc ? 169 : 116;
    const int ruleTop = r(v);
    m_exchangeSection->setGeometry(r(53), r(hasRules ? v + 185 : v), r(1196),
                                   r(m_quickButtons.isEmpty() ? 295 : 395));
    m_sectionBackground->setGeometry(m_exchangeSection->rect());
    layoutRuleItems(ruleTop);
    layoutExchangeSection();

    m_busyOverlay->setGeometry(0, 0, contentWidth, contentHeight);
    // layoutHeader and layoutRuleItems have raised their widgets, so a visible overlay has to be
    // lifted above them again. The close button goes on top of it, so the dialog can still be
    // closed while data loads.
    if (m_busyOverlay->isVisible()) {
        m_busyOverlay->raise();
        m_closeButton->raise();
    }
    // Cleared last, because the layout steps above look at the pass to decide whether to restyle.
    m_stylePass = false;
}

void EnergyExchangeDialog::layoutHeader(int contentWidth)
{
    m_title->setFixedSize(r(172), r(51));
    m_title->move(r(49), r(35));
    m_title->raise();
    // At least 24 pixels, so that the button stays easy to hit. The right edge is fixed, so a
    // larger button grows to the left: at scale 1, x = 1300 - 31 - 24 = 1245.
    const int side = std::max(r(19), 24);
    m_closeButton->setFixedSize(side, side);
    m_closeButton->setIconSize(QSize(side, side));
    m_closeButton->move(contentWidth - r(31) - side, r(32));
    m_closeButton->raise();
}

void EnergyExchangeDialog::layoutDescBar()
{
    m_descBar->setFixedSize(r(1194), r(59));
    m_descBar->move(r(53), r(75));
    if (stylePass()) {
        m_descBar->setStyleSheet(ShopStyle::energyDescriptionBar());
        m_descLabel->setStyleSheet(ShopStyle::energyDescriptionLabel(std::max(r(16), 10)));
    }
    // Starts at 134, right where the bar ends (75 + 59), and is at least one pixel high so that
    // small scales do not lose it.
    m_gradientLine->setGeometry(r(53), r(134), r(1194), std::max(r(1), 1));
}

// Places the frame, its title and then the rules in one row from left to right. `x` is where the
// next rule starts and `cursor` runs within the current one. At scale 1, an icon, a name 60 wide
// and a value 40 wide put the name at 50 + 24 + 4 = 78, the value at 168, the separator at 228 and
// the next rule at 249.
void EnergyExchangeDialog::layoutRuleItems(int top)
{
    m_ruleFrame->setGeometry(r(53), top, r(1196), r(155));
    m_ruleFrame->raise();

    const int font = std::max(r(20), 12);
    const int titleIcon = std::max(r(32), 14);
    const int gap = std::max(r(4), 2);
    const int itemIcon = std::max(r(24), 14);
    const int rowTop = r(82);
    const int rowHeight = r(46);
    const int separatorWidth = std::max(r(1), 1);
    const int separatorHeight = r(36);
    const int separatorMargin = r(20);

    m_ruleTitleIcon->setFixedSize(titleIcon, titleIcon);
    m_ruleTitleIcon->move(r(40), r(34));
    if (stylePass()) {
        setScaledPixmap(m_ruleTitleIcon, m_ruleTitleImage, titleIcon);
        m_ruleTitle->setFont(FontManager::font(FontManager::Medium, font));
        m_ruleTitle->setStyleSheet(ShopStyle::energyCreamText(font));
    }
    // Done on each layout, after any new font, because the title's height centres it against the
    // icon.
    m_ruleTitle->adjustSize();
    m_ruleTitle->move(r(40) + titleIcon + gap, r(34) + (titleIcon - m_ruleTitle->height()) / 2);

    const QString itemStyle = ShopStyle::energyRuleItem(font);
    int x = r(50);
    for (const RuleItem& item : std::as_const(m_ruleItems)) {
        // A rule with neither name nor value is hidden with its separator and leaves `x` alone, so
        // the next rule takes its place without a gap.
        if (item.name->text().isEmpty() && item.value->text().isEmpty()) {
            for (QWidget* part :
                 {static_cast<QWidget*>(item.icon), static_cast<QWidget*>(item.name),
                  static_cast<QWidget*>(item.value), item.separator}) {
                if (part)
                    part->hide();
            }
            continue;
        }
        int cursor = x;
        // Without an icon the name starts at the rule's left edge, and neither the icon's width
        // nor its gap is added.
        if (item.icon->property("_hasIcon").toBool()) {
            item.icon->setFixedSize(itemIcon, itemIcon);
            item.icon->setScaledContents(true);
            item.icon->move(x, rowTop + (rowHeight - itemIcon) / 2);
            item.icon->show();
            cursor = x + itemIcon + gap;
        } else {
            item.icon->hide();
        }
        for (QLabel* label : {item.name, item.value}) {
            if (stylePass()) {
                label->setFont(FontManager::font(FontManager::Medium, font));
                label->setStyleSheet(itemStyle);
            }
            // Outside the style pass: the texts can change while the scale does not, and the
            // widths below depend on them.
            label->adjustSize();
        }
        item.name->move(cursor, rowTop + (rowHeight - item.name->height()) / 2);
        if (!item.name->text().isEmpty()) {
            cursor += item.name->width();
            // The gap is added only between a name and a value; a value without a name starts
            // where the name would have been.
            if (!item.value->text().isEmpty())
                cursor += r(30);
        }
        item.value->move(cursor, rowTop + (rowHeight - item.value->height()) / 2);
        // Only a separator moves `x` on, so a rule that is followed by another visible one needs
        // its separator.
        if (item.separator) {
            const int next = cursor + item.value->width() + separatorMargin;
            item.separator->setGeometry(next, rowTop + (rowHeight - separatorHeight) / 2,
                                        separatorWidth, separatorHeight);
            x = next + separatorWidth + separatorMargin;
        }
    }
}

// The arrow is centred in the section, and the two boxes are hung on its edges, which keeps them
// symmetric when the arrow is at its minimum of 12. At scale 1 it starts at (1196 - 40) / 2 = 578,
// the pay box spans 32 to 543 and the energy box 653 to 1164, leaving 32 free on both sides.
void EnergyExchangeDialog::layoutExchangeSection()
{
    const int x0 = r(40);
    const int y0 = r(29);
    const int barWidth = r(1120);
    const int arrowSide = std::max(r(40), 12);
    const int arrowX = (r(1196) - arrowSide) / 2;
    const int arrowY = r(96);
    layoutPayColumn(x0, y0, arrowX, arrowY, arrowSide);
    layoutEnergyColumn(y0, arrowX, arrowY, arrowSide);
    m_arrow->setFixedSize(arrowSide, arrowSide);
    m_arrow->move(arrowX, arrowY);
    layoutQuickBar(x0, y0, barWidth);
    layoutConfirmBar(x0, y0, barWidth);
}

void EnergyExchangeDialog::layoutPayColumn(int x0, int y0, int arrowX, int arrowY, int arrowSide)
{
    m_payHeader->setGeometry(x0, y0, r(498), r(36));
    // Room for the badge, which lies outside the layout: it covers 2 to 34, and the text starts at
    // 42.
    m_payHeaderLayout->setContentsMargins(r(42), 0, 0, 0);
    m_payHeaderLayout->setSpacing(r(8));
    const int headerBadge = r(32);
    m_payHeaderBadge->setGeometry(r(2), (r(36) - headerBadge) / 2, headerBadge, headerBadge);
    if (stylePass()) {
        setScaledPixmap(m_payHeaderBadge, m_coinBadge, headerBadge);
        const int px = std::max(r(19), 10);
        for (QLabel* label : {m_payTitle, m_balanceTitle}) {
            label->setFont(FontManager::font(FontManager::Medium, px));
            label->setStyleSheet(ShopStyle::energyCreamText(px));
        }
        m_balanceNumber->setFont(FontManager::font(FontManager::Bold, px));
        m_balanceNumber->setStyleSheet(ShopStyle::energyGoldText(px));
    }

    const int boxWidth = r(511);
    const int boxHeight = r(93);
    // The box is taller than the arrow, so the vertical term is negative: at scale 1, 96 + (40 -
    // 93) / 2 gives 70, and the two share their middle line.
    m_payBox->setGeometry(arrowX - r(35) - boxWidth, arrowY + (arrowSide - boxHeight) / 2, boxWidth,
                          boxHeight);
    // Kept as members because restyleAmountEdit reads them; they must be set before it is called
    // below.
    m_amountEditHeight = r(80);
    m_amountFontPx = std::max(r(37), 14);
    m_placeholderFontPx = std::max(r(20), 10);
    const int editTop = (boxHeight - m_amountEditHeight) / 2;
    const int badge = r(32);
    const int badgeX = boxWidth - r(24) - badge;

    m_amountEdit->document()->setDocumentMargin(0);
    // The edit ends 4 design pixels before the badge, so long amounts do not run under it: at
    // scale 1 the badge starts at 511 - 24 - 32 = 455 and the edit is 455 - 4 - 25 = 426 wide. The
    // placeholder shares the rectangle.
    const QRect editRect(r(25), editTop, badgeX - r(4) - r(25), m_amountEditHeight);
    m_amountEdit->setGeometry(editRect);
    m_placeholder->setGeometry(editRect);
    if (stylePass()) {
        restyleAmountEdit();
        m_placeholder->setFont(FontManager::font(FontManager::Medium, m_placeholderFontPx));
        m_placeholder->setStyleSheet(ShopStyle::energyAmountPlaceholder(m_placeholderFontPx));
    }
    m_payBoxBadge->setFixedSize(badge, badge);
    m_payBoxBadge->move(badgeX, editTop + (m_amountEditHeight - badge) / 2);
    if (stylePass())
        setScaledPixmap(m_payBoxBadge, m_coinBadge, badge);
}

// Mirrors the pay column with the same box and badge sizes, so that the paid and the received
// amount line up. The header ends at 658 + 498 = 1156, which leaves the same 40 at the right that
// the pay header has at the left.
void EnergyExchangeDialog::layoutEnergyColumn(int y0, int arrowX, int arrowY, int arrowSide)
{
    m_energyHeader->setGeometry(r(658), y0, r(498), r(36));
    m_energyHeaderLayout->setContentsMargins(r(42), 0, 0, 0);
    m_energyHeaderLayout->setSpacing(r(8));
    const int headerBadge = r(32);
    m_energyHeaderBadge->setGeometry(r(2), (r(36) - headerBadge) / 2, headerBadge, headerBadge);
    if (stylePass()) {
        setScaledPixmap(m_energyHeaderBadge, m_energyBadge, headerBadge);
        const int px = std::max(r(19), 10);
        for (QLabel* label : {m_energyTitle, m_validity}) {
            label->setFont(FontManager::font(FontManager::Medium, px));
            label->setStyleSheet(ShopStyle::energyCreamText(px));
        }
    }

    m_energyBox->setGeometry(arrowX + arrowSide + r(35), arrowY + (arrowSide - r(93)) / 2, r(511),
                             r(93));
    const int badge = r(32);
    const int badgeX = r(511) - r(24) - badge;
    const int top = (r(93) - r(80)) / 2;
    // The same inner rectangle that the amount edit has in the pay box. The lengths are rounded by
    // the same r() calls, which keeps the two equal at every scale.
    m_energyAmount->setGeometry(r(25), top, badgeX - r(4) - r(25), r(80));
    if (stylePass()) {
        const int px = std::max(r(37), 14);
        m_energyAmount->setFont(FontManager::font(FontManager::Bold, px));
        m_energyAmount->setStyleSheet(ShopStyle::energyGoldText(px));
    }
    m_energyBoxBadge->setFixedSize(badge, badge);
    m_energyBoxBadge->move(badgeX, top + (r(80) - badge) / 2);
    if (stylePass())
        setScaledPixmap(m_energyBoxBadge, m_energyBadge, badge);
}

void EnergyExchangeDialog::layoutQuickBar(int x0, int y0, int barWidth)
{
    m_quickBar->setVisible(!m_quickButtons.isEmpty());
    // Without buttons the hidden bar keeps its old geometry; the confirm bar then moves up into
    // its place.
    if (m_quickButtons.isEmpty())
        return;
    m_quickBar->setGeometry(x0, y0 + r(150), barWidth, r(80));
    const int px = std::max(r(19), 10);
    if (stylePass()) {
        m_quickTitle->setFont(FontManager::font(FontManager::Medium, px));
        m_quickTitle->setStyleSheet(ShopStyle::energyQuickTitle(px));
    }
    m_quickTitle->adjustSize();
    m_quickTitle->move(r(33), (r(80) - m_quickTitle->height()) / 2);
    // Button i starts at 142 + 100 · i at scale 1. Nothing wraps, so nine fit in the bar of 1120:
    // a tenth would end at 1122.
    int x = r(142);
    for (QPushButton* button : std::as_const(m_quickButtons)) {
        button->setGeometry(x, (r(80) - r(38)) / 2, r(80), r(38));
        x += r(80) + r(20);
        if (stylePass())
            button->setFont(FontManager::font(FontManager::Medium, px));
    }
    if (stylePass())
        restyleQuickButtons();
}

// Runs on its own as well as in a style pass, since the selection can change without the scale.
// The amount comes from the button's `_amt` property. Whether the edit holds text is passed along
// because a count of 0 does not tell an empty edit from a written "0".
void EnergyExchangeDialog::restyleQuickButtons()
{
    const bool hasText = !m_amountEdit->toPlainText().isEmpty();
    const int radius = std::max(r(6), 2);
    const int px = std::max(r(19), 10);
    for (QPushButton* button : std::as_const(m_quickButtons)) {
        const bool selected = m_selection.isSelected(button->property("_amt").toInt(), hasText);
        button->setStyleSheet(ShopStyle::energyQuickButton(selected ? kQuickSelected : kQuickNormal,
                                                           radius, selected, px));
    }
}

// The bar gets its geometry first, then the text is set and placed, because positionConfirmText
// needs the bar's height and the text's final size.
void EnergyExchangeDialog::layoutConfirmBar(int x0, int y0, int barWidth)
{
    m_confirmBar->setGeometry(x0, y0 + r(m_quickButtons.isEmpty() ? 150 : 250), barWidth, r(80));
    if (stylePass())
        m_confirmBar->setStyleSheet(ShopStyle::energyConfirmBar(r(8)));
    updateConfirmText();
    positionConfirmText();
    m_exchangeButton->setGeometry(barWidth - r(7) - r(175), (r(80) - r(60)) / 2, r(175), r(60));
    const bool disabled = exchangeDisabled();
    // The state is stored before the picture is chosen, because showExchangeButtonImage reads it.
    // The picture is redrawn on each layout, as the button's width may have changed; a hover look
    // is dropped by that.
    m_exchangeButton->setProperty("_disabled", disabled);
    showExchangeButtonImage(false);
}

void EnergyExchangeDialog::positionConfirmText()
{
    m_confirmText->adjustSize();
    // Limited to 0, so that a text taller than the bar is cut at the bottom and not at the top.
    m_confirmText->move(r(34), std::max((m_confirmBar->height() - m_confirmText->height()) / 2, 0));
}

// Centres the digits vertically through the style sheet's padding, as the edit itself aligns text
// to the top: an edit 80 high with a font 54 high gets (80 - 54) / 2 = 13. The font is set first
// and measured from the same object, so that both agree.
void EnergyExchangeDialog::restyleAmountEdit()
{
    const QFont font = FontManager::font(FontManager::Bold, m_amountFontPx);
    m_amountEdit->setFont(font);
    const int textHeight = QFontMetrics(font).height();
    m_amountEdit->setStyleSheet(ShopStyle::energyAmountEdit(
        m_amountFontPx, std::max((m_amountEditHeight - textHeight) / 2, 0)));
    // Shown only over an empty edit, so this method has to run after a change of the text, not
    // just after a change of the scale.
    m_placeholder->setVisible(m_amountEdit->toPlainText().isEmpty());
}

void EnergyExchangeDialog::showExchangeButtonImage(bool hovered)
{
    const bool disabled = m_exchangeButton->property("_disabled").toBool();
    // The disabled picture takes precedence, so hovering does not make a disabled button look
    // active.
    const QPixmap& image = disabled  ? m_exchangeDisabled
                           : hovered ? m_exchangeHover
                                     : m_exchangeNormal;
    setScaledPixmap(m_exchangeButton, image, m_exchangeButton->width());
}

// Fits the picture, with its proportions kept, into a square of `side` logical pixels; for a
// picture wider than high the width decides. A null picture or a side of zero leaves the label's
// present picture alone.
void EnergyExchangeDialog::setScaledPixmap(QLabel* label, const QPixmap& pixmap, int side) const
{
    if (!label || pixmap.isNull() || side <= 0)
        return;
    const double ratio = devicePixelRatioF();
    // Rounded up, so that the picture is not a pixel short: a side of 175 at a ratio of 1.5 needs
    // 262.5, so 263 physical pixels.
    const int physical = int(std::ceil(side * ratio));
    QPixmap scaled =
        pixmap.scaled(physical, physical, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Tells Qt that the pixels are physical; without it the picture would be drawn larger than
    // `side` on a scaled screen.
    scaled.setDevicePixelRatio(ratio);
    label->setPixmap(scaled);
}
