/*
 * Ties the panel's widgets to the page data, the selected coins and the order. Amounts enter by
 * typing, by a quick button or by a shrinking balance, and end up in m_selection, from which the
 * energy, the confirm text and the buttons are refreshed. Page data arrives through the page's
 * signals and is drawn by applyPageData. An exchange goes from the button through a confirm dialog
 * to placeOrder and m_flow, whose signals bring the result back.
 */
#include "commerce/views/EnergyExchangeDialog.h"

#include "commerce/views/EnergyConfirmBar.h"
#include "commerce/views/EnergyExchangeReports.h"
#include "commerce/views/EnergyExchangeTexts.h"
#include "commerce/views/EnergyGainColumn.h"
#include "commerce/views/EnergyPayColumn.h"
#include "commerce/views/EnergyQuickBar.h"
#include "commerce/views/EnergyRuleFrame.h"
#include "sdk/pharox/Events.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/dialogs/OpenOverHost.h"
#include "ui/toast/ToastWidget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr int kToastMs = 3000;

void toast(QWidget* over, const QString& text)
{
    ToastWidget::show(over, text, kToastMs, false);
}

}

// The order matters: the page's signals are connected before loadPageData, so an answer given
// during that call is not lost, and the widgets are built before it because the handlers draw into
// them. Likewise coinsChanged is connected before followCoins.
EnergyExchangeDialog::EnergyExchangeDialog(CommerceService& service, QWidget* parent, int scene,
                                           int from)
    : OverlayDialog(parent)
    , m_scene(scene)
    , m_from(from)
    , m_reports(service, *this, scene, from)
    , m_flow(service, from)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_StyledBackground, false);
    connect(&m_flow.page(), &EnergyExchangePage::ready, this, &EnergyExchangeDialog::applyPageData);
    connect(&m_flow.page(), &EnergyExchangePage::loading, this, &EnergyExchangeDialog::showLoading);
    buildUi();
    relayout();
    loadPageData();

    connect(&m_flow, &EnergyExchangeFlow::coinsChanged, this,
            &EnergyExchangeDialog::setCoinBalance);
    connect(&m_flow, &EnergyExchangeFlow::exchanged, this, [this] {
        toast(this, QStringLiteral("兑换成功"));
        resetAmount();
    });
    connect(&m_flow, &EnergyExchangeFlow::exchangeFailed, this, [this](bool tell) {
        if (tell)
            toast(this, QStringLiteral("兑换失败，请稍后再试"));
    });
    m_flow.followCoins();
    m_reports.expose(ElementId::None, m_reports.params());
}

EnergyExchangeDialog::~EnergyExchangeDialog() = default;

// Loading

void EnergyExchangeDialog::loadPageData()
{
    m_flow.page().load();
}

void EnergyExchangeDialog::showLoading(bool fromCache)
{
    // Cached content stays visible under an overlay that catches presses; without a cache the
    // loading state is shown instead.
    if (fromCache)
        m_layout->showBusyOverlay();
    else
        m_layout->showLoadState(LoadStateWidget::State::Loading);
}

void EnergyExchangeDialog::applyPageData()
{
    // The overlay goes first, whatever the outcome, since the failure branch returns early.
    m_layout->hideBusyOverlay();
    if (m_flow.page().failed()) {
        m_layout->showLoadState(LoadStateWidget::State::Failed);
        return;
    }
    m_layout->showLoadState(LoadStateWidget::State::Hidden);

    if (m_flow.page().hasGoods()) {
        m_layout->showExchange();
        m_reports.expose(ElementId::ExchangePanel, m_reports.params());
        m_layout->showDescription(m_flow.page().description());
        // Only the first goods are offered. m_selection must know them before the quick buttons
        // are rebuilt, as the bar is given the selection.
        const commerce::TokenGoodsInfo& first = m_flow.page().goods().first();
        m_layout->gain().setValidity(first.validity);
        m_selection.setGoods(first);
        m_layout->pay().setPlaceholder(first.minExchangePlacehold);
        rebuildQuickButtons();
    }

    EnergyRuleFrame* rules = m_layout->ruleFrame();
    rules->setRules(m_flow.page().rules());
    if (m_flow.page().hasRules()) {
        rules->show();
        m_reports.expose(ElementId::ConsumeRulePanel, m_reports.params());
    } else {
        rules->hide();
    }
    // New content needs its fonts and styles even though the scale has not moved, so a style pass
    // is forced before the layout.
    m_layout->forceStylePass();
    relayout();
}

// The balance and the selection

void EnergyExchangeDialog::setCoinBalance(qint64 coins)
{
    m_selection.setBalance(coins);
    // Read back from m_selection, so that the figure shown and the limit applied are the same.
    m_layout->pay().setBalance(m_selection.balance());
    // With 100 coins selected and a balance that falls to 60, the selection follows down to 60.
    if (m_selection.balance() < m_selection.count())
        selectAmount(m_selection.balance());
    if (m_flow.page().hasGoods()) {
        rebuildQuickButtons();
        m_layout->forceStylePass();
        relayout();
    }
}

void EnergyExchangeDialog::rebuildQuickButtons()
{
    // The check keeps first() from being called on an empty list, which QList does not allow.
    m_layout->quickBar()->setAmounts(
        m_flow.page().goods().isEmpty() ? QList<int>{} : m_flow.page().goods().first().recommend,
        m_selection);
}

// Replaces the text without textChanged, so onAmountTextChanged does not run and the caller has to
// refresh what depends on the amount. The cursor is put at the end because setPlainText leaves it
// at the start.
void EnergyExchangeDialog::setEditText(const QString& text)
{
    QTextEdit* edit = amountEdit();
    const QSignalBlocker blocker(edit);
    edit->setPlainText(text);
    edit->moveCursor(QTextCursor::End);
}

void EnergyExchangeDialog::selectAmount(int amount)
{
    const int count = m_selection.clamped(amount);
    const QString text = QString::number(count);
    // The text is compared too: an empty edit also has count 0, and selecting 0 must still write
    // "0" into it.
    if (count == m_selection.count() && amountEdit()->toPlainText() == text)
        return;
    m_selection.setCount(count);
    if (amountEdit()->toPlainText() != text)
        setEditText(text);
    m_layout->restyleAmountEdit();
    m_layout->gain().setEnergy(energyAmount());
    updateConfirmText();
    m_layout->positionConfirmText();
    m_layout->restyleQuickButtons(m_selection);
    updateExchangeButtonState();
}

void EnergyExchangeDialog::onAmountTextChanged()
{
    // Ignores any textChanged raised by the steps below while this handler is still running.
    if (m_inTextChange)
        return;
    m_inTextChange = true;

    const EnergyExchangeSelection::Typed typed = m_selection.read(amountEdit()->toPlainText());
    // Written back only if reading changed it, since rewriting would throw the cursor to the end
    // on each keystroke.
    if (typed.text != amountEdit()->toPlainText())
        setEditText(typed.text);

    m_selection.setCount(typed.value);
    m_layout->gain().setEnergy(energyAmount());
    updateConfirmText();
    m_layout->restyleQuickButtons(m_selection);
    m_layout->restyleAmountEdit();
    m_inTextChange = false;
    updateExchangeButtonState();
}

bool EnergyExchangeDialog::exchangeDisabled() const
{
    return m_selection.exchangeOff(amountEdit()->toPlainText().isEmpty());
}

void EnergyExchangeDialog::updateExchangeButtonState()
{
    m_layout->confirmBar()->setExchangeOff(exchangeDisabled());
    m_layout->positionConfirmText();
}

// Differs from selectAmount(0), which would write "0": the edit is left empty here, so that it
// counts as without input.
void EnergyExchangeDialog::resetAmount()
{
    m_selection.setCount(0);
    if (!amountEdit()->toPlainText().isEmpty())
        setEditText({});
    m_layout->restyleAmountEdit();
    m_layout->gain().setEnergy(0);
    updateConfirmText();
    m_layout->positionConfirmText();
    m_layout->restyleQuickButtons(m_selection);
    updateExchangeButtonState();
}

void EnergyExchangeDialog::updateConfirmText()
{
    m_layout->confirmBar()->setSelection(m_selection.count(), m_selection.energy());
}

// The widgets

void EnergyExchangeDialog::buildUi()
{
    m_layout = std::make_unique<EnergyExchangeLayout>(*this);

    connect(m_layout->loadState(), &LoadStateWidget::retryClicked, this,
            &EnergyExchangeDialog::loadPageData);
    connect(m_layout->closeButton(), &QPushButton::clicked, this, [this] { dismiss(); });

    amountEdit()->installEventFilter(this);
    connect(amountEdit(), &QTextEdit::textChanged, this,
            &EnergyExchangeDialog::onAmountTextChanged);

    connect(m_layout->quickBar(), &EnergyQuickBar::picked, this, [this](int amount) {
        m_reports.click(ElementId::QuickSelectBtn, m_reports.quickAmount(amount));
        selectAmount(m_selection.clamped(amount));
    });
    connect(m_layout->quickBar(), &EnergyQuickBar::allPicked, this, [this] {
        // Taking the whole balance is reported as quick amount 0, whatever the balance is.
        m_reports.click(ElementId::QuickSelectBtn, m_reports.quickAmount(0));
        selectAmount(m_selection.balance());
    });
    connect(m_layout->confirmBar(), &EnergyConfirmBar::exchangeRequested, this,
            &EnergyExchangeDialog::onExchangeBtnClicked);

    m_layout->busyOverlay()->installEventFilter(this);
}

void EnergyExchangeDialog::relayout()
{
    const EnergyExchangePage& page = m_flow.page();
    m_layout->relayout({.description = page.hasGoods() && !page.description().isEmpty(),
                        .rules = page.hasRules(),
                        .exchangeOff = exchangeDisabled()},
                       m_selection);
}

// The order

void EnergyExchangeDialog::onExchangeBtnClicked()
{
    // One confirm dialog at a time: further presses are ignored while one is visible over the
    // window.
    if (openOver<ConfirmDialog>(window(), OpenOverRule::Visible, OpenOverReach::Descendants))
        return;
    // A snapshot of the selection. The question, the reports and the order all use it, so a
    // balance change behind the confirm dialog does not alter what the user agreed to.
    const EnergyExchangeFlow::Exchange exchange = m_flow.exchangeOf(m_selection);
    const ReportParams params =
        m_reports.exchange(exchange.goodsId, exchange.count, exchange.energy);
    m_reports.click(ElementId::ExchangeBtn, params);
    amountEdit()->clearFocus();

    auto* confirm = new ConfirmDialog(window());
    confirm->setTexts(QStringLiteral("能量兑换确认"),
                      EnergyExchangeTexts::confirmQuestion(exchange.count, exchange.energy),
                      QStringLiteral("确认"), QStringLiteral("取消"));
    // The confirm dialog lies over the window, not over this dialog, and may outlive it.
    QPointer<EnergyExchangeDialog> self(this);
    confirm->setConfirmHandler([self, exchange, params] {
        if (self)
            self->placeOrder(exchange, params);
    });
    confirm->show();
    confirm->raise();
    m_reports.expose(ElementId::ExchangeWindow, params);
}

void EnergyExchangeDialog::placeOrder(const EnergyExchangeFlow::Exchange& exchange,
                                      ReportParams params)
{
    m_reports.click(ElementId::ExchangeSubmitBtn, params);
    // Shown before submitting, so that a callback that runs within the call finds it. The QPointer
    // covers the case that the window has already destroyed it.
    QPointer<LoadingWidget> loading = LoadingWidget::showOn(window(), QStringLiteral("兑换中..."));
    // The loading cover lies over the window and goes whether or not the dialog is still there.
    m_flow.submit(exchange, std::move(params), [loading] {
        if (loading) {
            loading->close();
            loading->deleteLater();
        }
    });
}

// Events

bool EnergyExchangeDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The checks below reach their widgets through m_layout, so it has to exist first.
    if (!m_layout)
        return OverlayDialog::eventFilter(watched, event);
    if (watched == m_layout->busyOverlay() && event->type() == QEvent::MouseButtonPress) {
        toast(this, QStringLiteral("数据更新中，请稍后再试"));
        return true;
    }
    if (watched == amountEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // True drops the key before the edit sees it. Text that arrives otherwise, such as from a
        // paste, is cleaned up in onAmountTextChanged.
        return EnergyExchangeSelection::refusesKey(key->key(), key->text(),
                                                   key->modifiers() & Qt::ControlModifier);
    }
    return OverlayDialog::eventFilter(watched, event);
}

// Three zones, tested from the outside in: beside the panel closes the dialog, the panel's rim
// only takes the focus from the edit, and the content passes the press on. The areas are compared
// in the dialog's own coordinates.
void EnergyExchangeDialog::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!m_layout->panelArea().contains(at)) {
        dismiss();
        return;
    }
    if (!m_layout->contentArea().contains(at)) {
        amountEdit()->clearFocus();
        event->accept();
        return;
    }
    if (!amountEdit()->underMouse())
        amountEdit()->clearFocus();
    QWidget::mousePressEvent(event);
}

void EnergyExchangeDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    relayout();
}
