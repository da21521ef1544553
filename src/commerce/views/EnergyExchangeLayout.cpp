/*
 * Builds the widget tree of the exchange dialog once and places its widgets by hand on each
 * relayout. The constructor leaves the sections hidden, and the show methods choose what is
 * visible. relayout() turns the dialog's size into a panel rectangle and a scale, from which
 * positions given in design units follow. m_look hands that scale to the child columns and bars,
 * with a flag that limits stylesheet work to real scale changes.
 */
#include "commerce/views/EnergyExchangeLayout.h"

#include "commerce/views/EnergyConfirmBar.h"
#include "commerce/views/EnergyExchangeSections.h"
#include "commerce/views/EnergyExchangeSelection.h"
#include "commerce/views/EnergyGainColumn.h"
#include "commerce/views/EnergyPayColumn.h"
#include "commerce/views/EnergyQuickBar.h"
#include "commerce/views/EnergyRuleFrame.h"
#include "commerce/views/ShopStyle.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double kWidthShare = 1330.0 / 1920.0;
constexpr double kHeightShare = 830.0 / 1080.0;
constexpr double kAspect = 1330.0 / 830.0;
// Same ratio as the design panel (665 / 415 = 1330 / 830), so a panel clamped to both minimums
// keeps its shape.
constexpr int kMinPanelWidth = 665;
constexpr int kMinPanelHeight = 415;
constexpr double kStylePassThreshold = 0.001;

const QString kPanelBg = QStringLiteral(":/Lumiaro/resources/commerce_panel_bg.png");
const QString kTitle = QStringLiteral(":/Lumiaro/resources/commerce_energy_title.png");
const QString kCloseIcon = QStringLiteral(":/Lumiaro/resources/titlebar_close_white.png");
const QString kSectionBg = QStringLiteral(":/Lumiaro/resources/commerce_energy_ex_frame_bg.png");
const QString kArrow = QStringLiteral(":/Lumiaro/resources/commerce_energy_arrow.png");

int roundAway(double value)
{
    return DesignScale::roundAway(value);
}

QWidget* translucent(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TranslucentBackground);
    return widget;
}

}

EnergyExchangeLayout::PanelGeometry EnergyExchangeLayout::panelGeometry(QSize size)
{
    const int width = size.width();
    const int height = size.height();
    int w0 = roundAway(width * kWidthShare);
    int h0 = roundAway(height * kHeightShare);
    // The side too long for the aspect is recomputed from the other. A 2560 x 1080 dialog gives
    // about 1773 x 830, which is too wide, so the width becomes 830 * 1330 / 830 = 1330. Testing
    // h0 first guards the division.
    if (h0 > 0 && double(w0) / double(h0) > kAspect)
        w0 = roundAway(h0 * kAspect);
    else
        h0 = roundAway(w0 / kAspect);
    // The minimums win over the dialog's size: in one 600 wide, the 665 panel starts at (600 -
    // 665) / 2 = -32 and is cut off on both sides. The scale comes from the clamped width, so it
    // has a lower bound too.
    const int panelWidth = std::max(w0, kMinPanelWidth);
    const int panelHeight = std::max(h0, kMinPanelHeight);
    return {QRect((width - panelWidth) / 2, (height - panelHeight) / 2, panelWidth, panelHeight),
            panelWidth / double(kDesignWidth)};
}

EnergyExchangeLayout::EnergyExchangeLayout(QWidget& dialog)
    : m_dialog(dialog)
{
    build();
    // The cast gives the braced list a single element type, QWidget*.
    for (QWidget* section :
         {m_descBar, m_gradientLine, static_cast<QWidget*>(m_ruleFrame), m_exchangeSection})
        section->hide();
}

EnergyExchangeLayout::~EnergyExchangeLayout() = default;

// Creation order matters: among siblings a later widget lies above an earlier one, so the section
// background is made before the columns and bars it lies behind. The pay column must exist before
// its edit is fetched.
void EnergyExchangeLayout::build()
{
    m_panel = EnergyExchangeLook::pictureLabel(kPanelBg, &m_dialog);
    m_content = translucent(new QWidget(m_panel));

    m_loadState = new LoadStateWidget(m_content);

    m_title = EnergyExchangeLook::pictureLabel(kTitle, m_content);
    translucent(m_title);

    m_closeButton = new QPushButton(m_content);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setIcon(QIcon(kCloseIcon));
    m_closeButton->setStyleSheet(StyleSheet::closeButton(4));

    m_descBar = translucent(new QWidget(m_content));
    m_descBar->setObjectName(QStringLiteral("coinDescBar"));
    auto* descLayout = new QVBoxLayout(m_descBar);
    descLayout->setContentsMargins(0, 0, 0, 0);
    m_descLabel = EnergyExchangeLook::clearLabel({}, m_descBar);
    m_descLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    descLayout->addWidget(m_descLabel);

    m_gradientLine = new QWidget(m_content);
    m_gradientLine->setAttribute(Qt::WA_StyledBackground);
    m_gradientLine->setStyleSheet(StyleSheet::fadingLine(Palette::kWhite));

    m_ruleFrame = new EnergyRuleFrame(m_content);

    m_exchangeSection = translucent(new QWidget(m_content));
    m_exchangeSection->setObjectName(QStringLiteral("exchangeSection"));
    m_sectionBackground = EnergyExchangeLook::pictureLabel(kSectionBg, m_exchangeSection);

    m_pay = std::make_unique<EnergyPayColumn>(m_exchangeSection);
    m_amountEdit = m_pay->edit();

    m_arrow = EnergyExchangeLook::pictureLabel(kArrow, m_exchangeSection);

    m_gain = std::make_unique<EnergyGainColumn>(m_exchangeSection);

    m_quickBar = new EnergyQuickBar(m_exchangeSection);

    m_confirmBar = new EnergyConfirmBar(m_exchangeSection);

    m_busyOverlay = new QWidget(m_content);
    m_busyOverlay->setObjectName(QStringLiteral("busyOverlay"));
    m_busyOverlay->hide();
}

QRect EnergyExchangeLayout::panelArea() const
{
    return m_panel->geometry();
}

QRect EnergyExchangeLayout::contentArea() const
{
    // The content's position is relative to the panel, so it is mapped from there to dialog
    // coordinates.
    return QRect(m_panel->mapTo(&m_dialog, m_content->pos()), m_content->size());
}

void EnergyExchangeLayout::showLoadState(LoadStateWidget::State state)
{
    m_loadState->setState(state);
    // Hiding the load state does not bring the sections back; the caller shows those it wants.
    if (state != LoadStateWidget::State::Hidden)
        showSections(false);
}

void EnergyExchangeLayout::showSections(bool shown)
{
    for (QWidget* section :
         {m_descBar, m_gradientLine, static_cast<QWidget*>(m_ruleFrame), m_exchangeSection})
        section->setVisible(shown);
}

void EnergyExchangeLayout::showExchange()
{
    m_exchangeSection->show();
}

// An empty text hides the bar and the line but leaves the old label text in place. Call this after
// showSections(true), which shows the bar even with no text.
void EnergyExchangeLayout::showDescription(const QString& text)
{
    const bool hasDesc = !text.isEmpty();
    if (hasDesc)
        m_descLabel->setText(text);
    m_descBar->setVisible(hasDesc);
    m_gradientLine->setVisible(hasDesc);
}

void EnergyExchangeLayout::showBusyOverlay()
{
    m_busyOverlay->setGeometry(m_content->rect());
    m_busyOverlay->show();
    // The overlay must cover the controls, yet the close button is raised after it so that it
    // stays reachable. Covering stops the mouse only, so the edit also loses focus to keep typed
    // keys out.
    m_busyOverlay->raise();
    m_closeButton->raise();
    m_amountEdit->clearFocus();
}

void EnergyExchangeLayout::hideBusyOverlay()
{
    m_busyOverlay->hide();
}

void EnergyExchangeLayout::relayout(const State& state, const EnergyExchangeSelection& selection)
{
    if (m_dialog.width() <= 0 || m_dialog.height() <= 0)
        return;
    const PanelGeometry panel = panelGeometry(m_dialog.size());
    m_look.scale = panel.scale;
    // The comparison is with the scale last styled, not the last one seen, so a slow resize in
    // tiny steps adds up until it crosses the threshold and restyles.
    m_look.stylePass = std::abs(m_look.scale - m_appliedScale) > kStylePassThreshold;
    if (m_look.stylePass)
        m_appliedScale = m_look.scale;

    m_panel->setFixedSize(panel.rect.size());
    m_panel->move(panel.rect.topLeft());
    const int contentWidth = r(1300);
    const int contentHeight = r(800);
    // The content is 30 design units smaller than the panel each way, which centring splits into
    // 15 per side.
    m_content->setGeometry((panel.rect.width() - contentWidth) / 2,
                           (panel.rect.height() - contentHeight) / 2, contentWidth, contentHeight);

    const QSize hint = m_loadState->sizeHint();
    m_loadState->setGeometry((contentWidth - hint.width()) / 2, (contentHeight - hint.height()) / 2,
                             hint.width(), hint.height());
    m_loadState->raise();

    layoutHeader(contentWidth);
    layoutDescBar();

    const EnergyExchangeSections sections =
        EnergyExchangeSections::of(state.description, state.rules, !m_quickBar->isEmpty());
    const int ruleTop = r(sections.rulesTop);
    m_exchangeSection->setGeometry(r(53), r(sections.exchangeTop), r(1196),
                                   r(sections.exchangeHeight));
    m_sectionBackground->setGeometry(m_exchangeSection->rect());
    m_ruleFrame->setGeometry(r(53), ruleTop, r(1196), r(EnergyExchangeSections::kRulesHeight));
    m_ruleFrame->raise();
    m_ruleFrame->relayout(m_look);
    layoutExchangeSection(state, selection);

    m_busyOverlay->setGeometry(0, 0, contentWidth, contentHeight);
    // The raise() calls above have put other widgets over the overlay, so a visible one must go
    // back on top, with the close button above it.
    if (m_busyOverlay->isVisible()) {
        m_busyOverlay->raise();
        m_closeButton->raise();
    }
    // Ends the pass, so that later uses of m_look outside relayout() carry the scale without
    // asking for a restyle.
    m_look.stylePass = false;
}

void EnergyExchangeLayout::layoutHeader(int contentWidth)
{
    m_title->setFixedSize(r(172), r(51));
    m_title->move(r(49), r(35));
    m_title->raise();
    // The button never goes below 24 pixels: at scale 1, r(19) gives 19 and 24 is used. Its x is
    // measured from the right edge, so the extra width grows leftwards.
    const int side = std::max(r(19), 24);
    m_closeButton->setFixedSize(side, side);
    m_closeButton->setIconSize(QSize(side, side));
    m_closeButton->move(contentWidth - r(31) - side, r(32));
    m_closeButton->raise();
}

void EnergyExchangeLayout::layoutDescBar()
{
    m_descBar->setFixedSize(r(1194), r(59));
    m_descBar->move(r(53), r(75));
    if (stylePass()) {
        m_descBar->setStyleSheet(ShopStyle::energyDescriptionBar());
        m_descLabel->setStyleSheet(ShopStyle::energyDescriptionLabel(std::max(r(16), 10)));
    }
    // The line starts where the bar ends, 75 + 59 = 134, and stays at least one pixel thick at
    // small scales.
    m_gradientLine->setGeometry(r(53), r(134), r(1194), std::max(r(1), 1));
}

void EnergyExchangeLayout::layoutExchangeSection(const State& state,
                                                 const EnergyExchangeSelection& selection)
{
    const int x0 = r(40);
    const int y0 = r(EnergyExchangeSections::kAmountsTop);
    const int barWidth = r(1120);
    const int arrowSide = std::max(r(40), 12);
    // Centred across the section's 1196 design units: at scale 1, (1196 - 40) / 2 = 578. Both
    // columns receive the same arrow position and size, so the three stay aligned.
    const int arrowX = (r(1196) - arrowSide) / 2;
    const int arrowY = r(96);
    m_pay->relayout(m_look, x0, y0, arrowX, arrowY, arrowSide);
    m_gain->relayout(m_look, y0, arrowX, arrowY, arrowSide);
    m_arrow->setFixedSize(arrowSide, arrowSide);
    m_arrow->move(arrowX, arrowY);
    layoutQuickBar(x0, y0, barWidth, selection);
    layoutConfirmBar(x0, y0, barWidth, state.exchangeOff);
}

void EnergyExchangeLayout::layoutQuickBar(int x0, int y0, int barWidth,
                                          const EnergyExchangeSelection& selection)
{
    // An empty bar is hidden and skipped; layoutConfirmBar() makes the same test to choose its own
    // top.
    m_quickBar->setVisible(!m_quickBar->isEmpty());
    if (m_quickBar->isEmpty())
        return;
    m_quickBar->setGeometry(x0, y0 + r(EnergyExchangeSections::kQuickTop), barWidth,
                            r(EnergyExchangeSections::kBarHeight));
    m_quickBar->relayout(m_look);
    if (stylePass())
        restyleQuickButtons(selection);
}

void EnergyExchangeLayout::restyleQuickButtons(const EnergyExchangeSelection& selection)
{
    m_quickBar->restyle(m_look, selection, !m_amountEdit->toPlainText().isEmpty());
}

void EnergyExchangeLayout::layoutConfirmBar(int x0, int y0, int barWidth, bool exchangeOff)
{
    m_confirmBar->setGeometry(x0, y0 + r(EnergyExchangeSections::footerTop(!m_quickBar->isEmpty())),
                              barWidth, r(EnergyExchangeSections::kBarHeight));
    m_confirmBar->relayout(m_look, exchangeOff);
}

// Uses the look left by the last relayout(), so the dialog must have been laid out with a real
// size before.
void EnergyExchangeLayout::positionConfirmText()
{
    m_confirmBar->placeText(m_look);
}

void EnergyExchangeLayout::restyleAmountEdit()
{
    m_pay->restyleEdit();
}
