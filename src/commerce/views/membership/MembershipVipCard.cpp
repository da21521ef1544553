/*
 * Shows the subscription plans as a row of cells, with the chosen plan's gifts, benefits, note and
 * agreement, and a painted subscribe button. The chosen index drives everything: setPlans() and
 * selectPlan() reset the consent, refill the lists and the note, and then call updateLayout(),
 * which places the parts and rebuilds the cells if something they show has changed. That order
 * matters, as the layout reads the filled lists and note. The button, arrows and checkbox are
 * rectangles, not widgets, so painting and the mouse handlers share the same rects. A valid
 * subscribe press ends in subscribeClicked().
 */
#include "commerce/views/membership/MembershipVipCard.h"

#include "commerce/CommerceService.h"
#include "commerce/views/membership/MembershipBenefitList.h"
#include "commerce/views/membership/MembershipStyle.h"
#include "sdk/pharox/Events.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/paint/Pixmaps.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/IHostWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <cmath>

namespace {

const QString kRes = QStringLiteral(":/Lumiaro/resources/");
const QColor kLinkColour = Palette::kCreamText;
const QColor kListFirst = Palette::kMembershipListFirst;
const QColor kListSecond = Palette::kMembershipListSecond;
const QColor kPriceTop = Palette::kMembershipPriceTop;
const QColor kPriceBottom = Palette::kMembershipPriceBottom;

// One text for both the measured string and the label's markup, so the width computed in
// updateLayout() fits what is shown.
const QString& agreementPrefix()
{
    static const QString prefix = QStringLiteral("开通会员代表接受");
    return prefix;
}

QPixmap resource(const char* name)
{
    return uiutils::LegacyImageLoader::loadLocalCached(kRes + QLatin1String(name));
}

/// Scaled to `size` at the widget's ratio, as the card paints by hand.
QPixmap fitted(const QPixmap& source, QSize size, Qt::AspectRatioMode mode, double ratio)
{
    // `size` is in logical pixels: 452 by 64 at ratio 1.5 asks for 678 by 96 device pixels.
    return smoothlyScaled(
        source,
        QSize(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio))),
        mode, ratio);
}

/// Where the character that starts at `at` ends: a pair of surrogates is one character.
qsizetype characterEnd(const QString& text, qsizetype at)
{
    // The bounds check comes before the second at(), so a high surrogate at the very end counts as
    // a character of one unit. `at` must lie inside the text.
    const bool pair =
        text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
    return at + (pair ? 2 : 1);
}

/// The plan's first four characters as two lines of two; a character outside the basic plane
/// is never cut in half.
QString planTitle(const QString& name)
{
    constexpr int kTitleCharacters = 4;
    constexpr int kLineCharacters = 2;
    QString title;
    qsizetype at = 0;
    for (int taken = 0; taken < kTitleCharacters && at < name.size(); ++taken) {
        // The break goes in only when a third character follows: "ABCDE" gives "AB" over "CD",
        // while "AB" stays on one line without an empty second.
        if (taken == kLineCharacters)
            title += u'\n';
        const qsizetype end = characterEnd(name, at);
        title += QStringView(name).sliced(at, end - at);
        at = end;
    }
    return title;
}

/// Only a web address may become the agreement's link: the label opens it outside the program.
bool isWebAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http")
           && !url.host().isEmpty();
}

/// A label of a plan cell in `colour` at `pixelSize`; a palette, as a style sheet for each of the
/// cells' many labels makes building the cells the dearest step of opening the page.
void setCellText(QLabel* label, const QColor& colour, int pixelSize = 0)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // With the default 0 the font is left alone, for labels that get their whole font from
    // FontManager.
    if (pixelSize > 0) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
}

/// The price drawn with a vertical two-colour gradient.
class GradientLabel : public QLabel {
public:
    GradientLabel(const QString& text, QColor top, QColor bottom, QWidget* parent)
        : QLabel(text, parent)
        , m_top(top)
        , m_bottom(bottom)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

    // The bare text size, without a label's own margins. buildCell() measures the price with it to
    // find a font that fits.
    QSize sizeHint() const override { return QFontMetrics(font()).size(0, text()); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient runs over the widget's height. buildCell() fixes the label to its size
        // hint, so the two colours span the text rather than empty space.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, m_top);
        gradient.setColorAt(1, m_bottom);
        painter.setPen(QPen(QBrush(gradient), 1));
        painter.setFont(font());
        painter.drawText(rect(), int(alignment()), text());
    }

private:
    QColor m_top;
    QColor m_bottom;
};

}

MembershipVipCard::MembershipVipCard(const CommerceService& service, int fromId, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
    , m_background(resource("img_membership_vip_card_placeholder.png"))
    , m_giftTitle(resource("img_membership_vip_gift_title.png"))
    , m_benefitTitle(resource("img_membership_vip_benefit_title.png"))
    , m_priceSymbol(resource("img_membership_plan_price_symbol.png"))
    , m_subscribeNormal(resource("btn_membership_subscribe_normal.png"))
    , m_subscribeHover(resource("btn_membership_subscribe_hover.png"))
    , m_checkUnticked(resource("icon_membership_vip_agreement_check_uncheck.png"))
    , m_checkTicked(resource("icon_membership_vip_agreement_check_checked.png"))
    , m_previousNormal(resource("btn_membership_plan_prev_normal.png"))
    , m_previousHover(resource("btn_membership_plan_prev_hover.png"))
    , m_nextNormal(resource("btn_membership_plan_next_normal.png"))
    , m_nextHover(resource("btn_membership_plan_next_hover.png"))
    , m_fromId(fromId)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);

    m_strip = new QWidget(this);
    m_strip->setAttribute(Qt::WA_TranslucentBackground);

    m_giftList = new MembershipBenefitList(this);
    m_giftList->configure(1, m_giftTitle, kListFirst, kListSecond);
    m_giftList->hide();
    m_benefitList = new MembershipBenefitList(this);
    m_benefitList->configure(3, m_benefitTitle, kListFirst, kListSecond);
    m_benefitList->hide();

    m_noteLabel = new QLabel(this);
    m_noteLabel->setAlignment(Qt::AlignCenter);
    m_noteLabel->hide();

    m_agreementLabel = new QLabel(this);
    m_agreementLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_agreementLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // A click on the link leaves the program, which is why updateLayout() writes a link only for
    // an address that passes isWebAddress().
    m_agreementLabel->setOpenExternalLinks(true);
    m_agreementLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_agreementLabel->setStyleSheet(MembershipStyle::vipAgreement(kLinkColour));
    m_agreementLabel->setIndent(0);
    m_agreementLabel->setMargin(0);
    m_agreementLabel->hide();

    reportExpose(ElementId::VipBenefitList, PageId::SubscriptionPage,
                 IHostWindow::pageSessionIn(parent, int(PageId::SubscriptionPage)),
                 m_service.buildCommerceReportParams(m_scene, m_fromId, {}));
}

int MembershipVipCard::px(double value) const
{
    return DesignScale::roundAway(value * DesignScale::scale(this));
}

bool MembershipVipCard::hasSelection() const
{
    // The index is 0 even when there are no plans, so the size check is what tells an empty card
    // from a chosen first plan.
    return m_selectedIndex >= 0 && m_selectedIndex < m_plans.size();
}

std::map<std::string, std::string> MembershipVipCard::reportParams(const QString& goodsId) const
{
    auto params = m_service.buildCommerceReportParams(m_scene, m_fromId, {});
    params[paramKeyName(ReportParamKey::SkuId)] = goodsId.toStdString();
    return params;
}

// Always goes back to the first plan and withdraws the consent, even when the plans are the same.
// The version number stands for the list in the cells' key, so a layout needn't compare whole
// plans.
void MembershipVipCard::setPlans(const QList<commerce::MonthlyGoodsInfo>& plans)
{
    // The same plans again keep their cells unless the choice below moves off them.
    if (plans != m_plans) {
        m_plans = plans;
        ++m_plansVersion;
    }
    m_selectedIndex = 0;
    m_firstVisibleIndex = 0;
    m_agreed = false;
    // The layout rebuilds the plan cells as its last step.
    updateGiftList();
    updateBenefitList();
    updateAgreementDesc();
    updateLayout();
    update();
}

// Shows the placeholder at once and swaps in the picture when it arrives. A failed load leaves the
// placeholder.
void MembershipVipCard::setBgImageUrl(const QString& url)
{
    m_background = resource("img_membership_vip_card_placeholder.png");
    m_scaledBackground = QPixmap();
    // Counted up even for an empty address, so an earlier load still under way is out of date and
    // can't cover the newer choice.
    const std::uint64_t request = ++m_backgroundRequest;
    update();
    if (url.isEmpty())
        return;
    loadPixmap(ImageRequest::fromSource(url), this,
               [this, request](const QPixmap& pixmap, const ImageResult&) {
                   if (pixmap.isNull() || request != m_backgroundRequest)
                       return;
                   m_background = pixmap;
                   m_scaledBackground = QPixmap();
                   update();
               });
}

void MembershipVipCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

// Places everything from the window's scale and the card's width. It reads the gift list's items
// and the note's text, so those must be filled before it runs. The lists take the width minus 654
// design pixels, and at least 1, so a narrow card never yields a negative width.
void MembershipVipCard::updateLayout()
{
    const int width = this->width();
    m_giftList->move(px(72), px(232));
    m_giftList->setFixedWidth(std::max(1, width - px(654)));
    // Without gifts the benefits move up into their place.
    m_benefitList->move(px(72), m_giftList->items().isEmpty() ? px(232) : px(359));
    m_benefitList->setFixedWidth(std::max(1, width - px(654)));

    m_strip->setGeometry(px(606), px(71), px(452), px(325));
    m_subscribeRect = QRect(px(606), px(432), px(452), px(64));

    // The sheet sets the font size, so it must come before sizeHint() is asked for the height.
    m_noteLabel->setStyleSheet(MembershipStyle::vipNote(px(16)));
    m_noteLabel->setGeometry(px(606), px(402), px(452), m_noteLabel->sizeHint().height());

    const commerce::MonthlyGoodsInfo* plan = hasSelection() ? &m_plans[m_selectedIndex] : nullptr;
    // An empty text means no agreement at all: no checkbox is painted and subscribing asks for no
    // consent.
    m_agreementText = plan && !plan->agreementName.isEmpty()
                          ? agreementPrefix() + plan->agreementName
                          : QString();
    if (!m_agreementText.isEmpty()) {
        const QFont font = FontManager::font(FontManager::Regular, px(16));
        const int box = px(22);
        const int gap = px(6);
        const int textWidth = QFontMetrics(font).horizontalAdvance(m_agreementText);
        // Centres box, gap and text as one group under the button. At scale 1 the button's centre
        // is 831; with text 200 wide the group is 228, so the box starts at 831 - 114 = 717 and
        // the text at 745.
        const int left = m_subscribeRect.center().x() - (box + gap + textWidth) / 2;
        m_checkboxRect = QRect(left, px(502) + px(2), box, box);
        m_agreementLabel->setFont(font);
        if (isWebAddress(plan->agreementUrl)) {
            // Both the address and the name come from the server: neither may add markup.
            m_agreementLabel->setText(
                QStringLiteral("%1<a href=\"%2\" style=\"color:%3; text-decoration:none;\">%4</a>")
                    .arg(agreementPrefix(), plan->agreementUrl.toHtmlEscaped(), kLinkColour.name(),
                         plan->agreementName.toHtmlEscaped()));
        } else {
            m_agreementLabel->setText(
                QStringLiteral("<span style=\"color:%1;\">%2</span>")
                    .arg(kLinkColour.name(), m_agreementText.toHtmlEscaped()));
        }
        m_agreementLabel->setGeometry(left + box + gap, px(502), textWidth, box);
        m_agreementLabel->show();
    } else {
        // An empty rectangle contains no point, so the old checkbox place stops reacting.
        m_checkboxRect = QRect();
        m_agreementLabel->clear();
        m_agreementLabel->hide();
    }
    m_previousRect = QRect(px(589), px(205), px(28), px(28));
    m_nextRect = QRect(px(1047), px(205), px(28), px(28));
    // A layout that changes nothing the cells show keeps them: the page lays the card out on
    // every resize of the window.
    const CellsKey key{DesignScale::scale(this), m_strip->size(), m_selectedIndex,
                       m_firstVisibleIndex,      m_plansVersion,  devicePixelRatioF()};
    if (key == m_builtCells)
        return;
    rebuildPlanCards();
}

// Replaces the visible cells. Paging calls it directly, since the rest of the layout doesn't
// depend on the first visible plan; recording the key here keeps the next updateLayout() from
// building the same cells again.
void MembershipVipCard::rebuildPlanCards()
{
    if (!m_strip)
        return;
    qDeleteAll(m_cells);
    m_cells.clear();
    m_builtCells = {DesignScale::scale(this), m_strip->size(), m_selectedIndex,
                    m_firstVisibleIndex,      m_plansVersion,  devicePixelRatioF()};
    const int count = int(m_plans.size());
    // Keeps the first index inside the list. Without plans it becomes 0 and the loop below builds
    // nothing.
    if (m_firstVisibleIndex < 0)
        m_firstVisibleIndex = 0;
    else if (m_firstVisibleIndex >= count)
        m_firstVisibleIndex = std::max(0, count - kVisiblePlans);
    const int visible = std::min(count - m_firstVisibleIndex, kVisiblePlans);
    for (int slot = 0; slot < visible; ++slot) {
        const int index = m_firstVisibleIndex + slot;
        QWidget* cell = buildCell(slot, m_plans[index], index == m_selectedIndex);
        m_cells.append(cell);
        const QString& goodsId = m_plans[index].goodsId;
        // Each goods id is reported as exposed once in the card's life. Paging back, choosing
        // another plan or getting a new list doesn't report it again.
        if (!m_exposedGoods.contains(goodsId)) {
            m_exposedGoods.insert(goodsId);
            reportExpose(ElementId::Sku, PageId::SubscriptionPage,
                         IHostWindow::pageSessionIn(this, int(PageId::SubscriptionPage)),
                         reportParams(goodsId));
        }
    }
    update();
}

// Builds one plan's cell at position `slot` of the strip, with a background that depends on badge
// and choice. At scale 1 the cells start at 7, 153, 299 and so on. The texts are children of the
// frame, so their positions count from the frame and not from the cell.
QWidget* MembershipVipCard::buildCell(int slot, const commerce::MonthlyGoodsInfo& plan,
                                      bool selected)
{
    const double ratio = devicePixelRatioF();
    auto* cell = new QWidget(m_strip);
    cell->setAttribute(Qt::WA_TranslucentBackground);
    cell->setGeometry(px(7) + px(146) * slot, (m_strip->height() - px(325)) / 2, px(146), px(325));

    auto* frame = new QLabel(cell);
    // The frame is wider than its cell: at scale 1 it starts at (146 - 152) / 2 = -3, and the cell
    // cuts off 3 pixels at each side.
    frame->setGeometry((px(146) - px(152)) / 2, (px(325) - px(319)) / 2, px(152), px(319));
    const bool badged = !plan.badge.isEmpty();
    const char* backgroundName = badged ? (selected ? "bg_membership_plan_card_badge_selected.png"
                                                    : "bg_membership_plan_card_badge_normal.png")
                                        : (selected ? "bg_membership_plan_card_selected.png"
                                                    : "bg_membership_plan_card_normal.png");
    const QPixmap background = resource(backgroundName);
    if (!background.isNull()) {
        // Fills the frame and cuts out the middle. copy() counts in device pixels, hence the
        // factor: a picture 160 wide for a frame of 152 at ratio 2 is cut from (8 / 2) * 2 = 8.
        QPixmap covered = fitted(background, frame->size(), Qt::KeepAspectRatioByExpanding, ratio);
        const QSize logical = covered.deviceIndependentSize().toSize();
        covered = covered.copy(QRect(QPoint(int((logical.width() - frame->width()) / 2 * ratio),
                                            int((logical.height() - frame->height()) / 2 * ratio)),
                                     frame->size() * ratio));
        covered.setDevicePixelRatio(ratio);
        frame->setPixmap(covered);
    }

    const int padding = px(12);
    const int textWidth = std::max(0, px(146) - 2 * padding);
    // Undoes the frame's shift so the text is centred in the cell: 12 - (-3) = 15 at scale 1, for
    // a column 146 - 24 = 122 wide.
    const int column = padding - (px(146) - px(152)) / 2;

    if (badged) {
        auto* badge = new QWidget(frame);
        badge->setGeometry(padding, px(11), px(76), px(23));
        auto* row = new QHBoxLayout(badge);
        row->setContentsMargins(0, 0, 0, 0);
        row->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(plan.badge, badge);
        setCellText(text, Palette::kWhite);
        text->setFont(FontManager::font(FontManager::Bold, px(13)));
        row->addWidget(text);
    }

    const QString name = planTitle(plan.name);
    auto* title = new QLabel(name, frame);
    title->setAlignment(Qt::AlignCenter);
    setCellText(title, Palette::kMembershipCardTitle);
    title->setFont(FontManager::font(FontManager::Medium, px(28)));
    // The width is fixed first, so adjustSize() only finds the height, for one line or two. The
    // validity line below is placed from that height.
    title->setFixedWidth(px(152));
    title->adjustSize();
    title->move(0, px(49));

    auto* validity = new QLabel(plan.validity, frame);
    validity->setAlignment(Qt::AlignCenter);
    setCellText(validity, Palette::kMembershipCardValidity, px(16));
    validity->setFixedWidth(textWidth);
    validity->adjustSize();
    validity->move(column, px(49) + title->height() + px(8));

    const int gap = px(4);
    const int symbolWidth = px(18);
    const int symbolHeight = px(19);
    auto* symbol = new QLabel(frame);
    symbol->setFixedSize(symbolWidth, symbolHeight);
    symbol->setPixmap(fitted(m_priceSymbol, symbol->size(), Qt::IgnoreAspectRatio, ratio));
    // Format 'g' drops trailing zeros: 25 shows as "25" and 19.90 as "19.9".
    auto* price =
        new GradientLabel(QString::number(plan.price, 'g', 6), kPriceTop, kPriceBottom, frame);
    price->setAlignment(Qt::AlignCenter);
    // What the price may take beside its symbol: 122 - 4 - 18 = 100 at scale 1. The loop starts at
    // 40 pixels and goes down by 2 until the text fits; it ends at size 1 whatever the width.
    const int available = std::max(0, textWidth - gap - symbolWidth);
    int size = px(40);
    QSize hint(0, 0);
    // A very small scale can round the size to 0, which is no valid pixel size; the price then
    // keeps an empty size.
    if (size >= 1) {
        while (true) {
            price->setFont(FontManager::font(FontManager::Medium, size));
            hint = price->sizeHint();
            if (hint.width() <= available || size == 1)
                break;
            size = std::max(1, size - 2);
        }
    }
    price->setFixedSize(hint);
    // Centres symbol and price together. A price 80 wide at scale 1 leaves 122 - 4 - 80 - 18 = 20,
    // so the symbol stands at 10 + 15 = 25 and the price at 25 + 18 + 4 = 47.
    const int x0 = std::max(0, (textWidth - gap - hint.width() - symbolWidth) / 2) + column;
    const int ascent = QFontMetrics(price->font()).ascent();
    // Puts the symbol's lower edge on the price's baseline, so it follows when a long price gets a
    // smaller font.
    symbol->move(x0, px(155) + ascent - symbolHeight);
    price->move(x0 + symbolWidth + gap, px(155));

    if (!plan.avg.isEmpty()) {
        auto* average = new QLabel(plan.avg, frame);
        average->setAlignment(Qt::AlignCenter);
        setCellText(average, Palette::kMembershipCardAverage, px(16));
        average->setFixedWidth(textWidth);
        average->adjustSize();
        average->move(column, px(222));
    }
    // A child made after its parent is on screen stays hidden until it is shown.
    cell->show();
    return cell;
}

// Makes another plan the chosen one; an index outside the list or the present choice changes
// nothing and reports nothing.
void MembershipVipCard::selectPlan(int index)
{
    if (index < 0 || index >= m_plans.size() || index == m_selectedIndex)
        return;
    reportClick(ElementId::Sku, PageId::SubscriptionPage,
                IHostWindow::pageSessionIn(this, int(PageId::SubscriptionPage)),
                reportParams(m_plans[index].goodsId));
    m_selectedIndex = index;
    // Consent given to one plan's agreement must not carry over to another's.
    m_agreed = false;
    // Moves the window of cells just far enough to include the choice. If kVisiblePlans is 3 and
    // the window starts at 0, choosing index 4 starts it at 4 - 2 = 2.
    if (index < m_firstVisibleIndex)
        m_firstVisibleIndex = index;
    else if (index >= m_firstVisibleIndex + kVisiblePlans)
        m_firstVisibleIndex = index - (kVisiblePlans - 1);
    updateGiftList();
    updateBenefitList();
    updateAgreementDesc();
    updateLayout();
}

void MembershipVipCard::updateGiftList()
{
    const QStringList gift = hasSelection() ? m_plans[m_selectedIndex].gift : QStringList();
    const bool hasBase = hasSelection() && !m_plans[m_selectedIndex].base.isEmpty();
    // With benefits below, the gifts get one row, as the benefit list starts at a fixed height;
    // alone they get three.
    m_giftList->setItems(gift, hasBase ? 1 : 3);
}

void MembershipVipCard::updateBenefitList()
{
    const QStringList base = hasSelection() ? m_plans[m_selectedIndex].base : QStringList();
    m_benefitList->setItems(base, m_benefitList->maxVisibleRows());
}

void MembershipVipCard::updateAgreementDesc()
{
    const QString note = hasSelection() ? m_plans[m_selectedIndex].agreementDesc : QString();
    m_noteLabel->setText(note);
    m_noteLabel->setVisible(!note.isEmpty());
}

// Tests the areas in a fixed order: checkbox, subscribe button, arrows, cells. Arrows come before
// cells because they overlap: at scale 1 the previous arrow covers x up to 616, while the first
// cell starts at 606 + 7 = 613.
void MembershipVipCard::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!m_agreementText.isEmpty() && m_checkboxRect.contains(at)) {
        m_agreed = !m_agreed;
        update();
        return;
    }
    if (m_subscribeRect.contains(at)) {
        if (!hasSelection())
            return;
        // A copy, so the plan stays valid if a receiver of subscribeClicked() hands the card new
        // plans.
        const commerce::MonthlyGoodsInfo plan = m_plans[m_selectedIndex];
        // A plan that renews itself needs the box ticked by the user, so the press only shows a
        // reminder. For other plans pressing subscribe counts as consent and ticks the box.
        if (!m_agreementText.isEmpty() && !m_agreed) {
            if (plan.isAutoRenew) {
                ToastWidget::show(this, QStringLiteral("请先确认%1").arg(plan.agreementName),
                                  ToastWidget::kDefaultDurationMs, false);
                return;
            }
            m_agreed = true;
            update();
        }
        reportClick(ElementId::PayBtn, PageId::SubscriptionPage,
                    IHostWindow::pageSessionIn(this, int(PageId::SubscriptionPage)),
                    reportParams(plan.goodsId));
        emit subscribeClicked(plan);
        return;
    }
    const int count = int(m_plans.size());
    if (count > kVisiblePlans) {
        if (m_previousRect.contains(at) && m_firstVisibleIndex >= kVisiblePlans) {
            m_firstVisibleIndex -= kVisiblePlans;
            rebuildPlanCards();
            return;
        }
        // Pages by whole windows and leaves the choice alone, so the chosen plan may be out of
        // sight. With 7 plans and a window of 3, the first index goes 0, 3, 6, and the last page
        // has one cell.
        if (m_nextRect.contains(at) && m_firstVisibleIndex + kVisiblePlans < count) {
            m_firstVisibleIndex += kVisiblePlans;
            rebuildPlanCards();
            return;
        }
    }
    // Cell geometry counts from the strip, so the point is moved into the strip's coordinates
    // first.
    const QPoint inStrip = at - m_strip->pos();
    for (int slot = 0; slot < m_cells.size(); ++slot) {
        if (m_cells[slot]->geometry().contains(inStrip)) {
            selectPlan(m_firstVisibleIndex + slot);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void MembershipVipCard::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int count = int(m_plans.size());
    const bool subscribe = m_subscribeRect.contains(at);
    // The same conditions as in mousePressEvent(), so the hand cursor appears on an arrow only
    // when a press would turn the page. Change both together.
    const bool previous = count > kVisiblePlans && m_firstVisibleIndex >= kVisiblePlans
                          && m_previousRect.contains(at);
    const bool next = count > kVisiblePlans && m_firstVisibleIndex + kVisiblePlans < count
                      && m_nextRect.contains(at);
    setCursor(subscribe || previous || next ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Repaints only when a hover state flips, not on each move.
    if (subscribe != m_subscribeHovered || previous != m_previousHovered || next != m_nextHovered) {
        m_subscribeHovered = subscribe;
        m_previousHovered = previous;
        m_nextHovered = next;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

// No move event follows once the pointer has left, so the hover pictures and the cursor are reset
// here.
void MembershipVipCard::leaveEvent(QEvent* event)
{
    const bool any = m_subscribeHovered || m_previousHovered || m_nextHovered;
    m_subscribeHovered = m_previousHovered = m_nextHovered = false;
    if (any) {
        setCursor(Qt::ArrowCursor);
        update();
    }
    QWidget::leaveEvent(event);
}

// Paints what isn't a child widget: background, button, arrows and checkbox. The labels, lists and
// plan cells are children and appear on top.
void MembershipVipCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double ratio = devicePixelRatioF();
    const double radius = 10 * DesignScale::scale(this);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(clip);
    if (!m_background.isNull()) {
        // Scaled once for each size and ratio: the card repaints on every hover change.
        if (m_scaledBackground.isNull() || m_scaledBackground.deviceIndependentSize() != size()
            || m_scaledBackground.devicePixelRatio() != ratio)
            m_scaledBackground = fitted(m_background, size(), Qt::IgnoreAspectRatio, ratio);
        painter.drawPixmap(0, 0, m_scaledBackground);
    }

    // Keeps the picture's proportions and centres it in the target: one 400 wide in the 452 of the
    // button starts 26 further right.
    const auto drawCentred = [&](const QPixmap& source, const QRect& target) {
        const QPixmap picture = fitted(source, target.size(), Qt::KeepAspectRatio, ratio);
        if (picture.isNull())
            return;
        const QSizeF logical = picture.deviceIndependentSize();
        painter.drawPixmap(QPointF(target.x() + (target.width() - logical.width()) / 2,
                                   target.y() + (target.height() - logical.height()) / 2),
                           picture);
    };
    drawCentred(m_subscribeHovered ? m_subscribeHover : m_subscribeNormal, m_subscribeRect);

    const int count = int(m_plans.size());
    if (count > kVisiblePlans) {
        const auto drawAt = [&](const QPixmap& source, const QRect& target) {
            const QPixmap picture = fitted(source, target.size(), Qt::KeepAspectRatio, ratio);
            if (!picture.isNull())
                painter.drawPixmap(target.topLeft(), picture);
        };
        if (m_firstVisibleIndex > 0)
            drawAt(m_previousHovered ? m_previousHover : m_previousNormal, m_previousRect);
        if (m_firstVisibleIndex + kVisiblePlans < count)
            drawAt(m_nextHovered ? m_nextHover : m_nextNormal, m_nextRect);
    }
    if (!m_agreementText.isEmpty()) {
        const QPixmap& box = m_agreed ? m_checkTicked : m_checkUnticked;
        if (!box.isNull())
            painter.drawPixmap(m_checkboxRect.topLeft(),
                               fitted(box, m_checkboxRect.size(), Qt::KeepAspectRatio, ratio));
    }
}
