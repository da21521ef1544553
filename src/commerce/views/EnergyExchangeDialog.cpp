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
    for (QWidget* section :
         {m_descBar, m_gradientLine, static_cast<QWidget*>(m_ruleFrame), m_exchangeSection})
        section->hide();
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
    if (fromCache) {
        showBusyOverlay();
    } else {
        m_loadState->setState(LoadStateWidget::State::Loading);
        showSections(false);
    }
}

void EnergyExchangeDialog::showBusyOverlay()
{
    m_busyOverlay->setGeometry(m_content->rect());
    m_busyOverlay->show();
    m_busyOverlay->raise();
    m_closeButton->raise();
    m_amountEdit->clearFocus();
}

void EnergyExchangeDialog::showSections(bool shown)
{
    for (QWidget* section :
         {m_descBar, m_gradientLine, static_cast<QWidget*>(m_ruleFrame), m_exchangeSection})
        section->setVisible(shown);
}

void EnergyExchangeDialog::applyPageData()
{
    m_busyOverlay->hide();
    if (m_flow.page().failed()) {
        m_loadState->setState(LoadStateWidget::State::Failed);
        showSections(false);
        return;
    }
    m_loadState->setState(LoadStateWidget::State::Hidden);

    if (m_flow.page().hasGoods()) {
        m_exchangeSection->show();
        m_reports.expose(ElementId::ExchangePanel, m_reports.params());
        const bool hasDesc = !m_flow.page().description().isEmpty();
        if (hasDesc)
            m_descLabel->setText(m_flow.page().description());
        m_descBar->setVisible(hasDesc);
        m_gradientLine->setVisible(hasDesc);
        const commerce::TokenGoodsInfo& first = m_flow.page().goods().first();
        m_gain->setValidity(first.validity);
        m_selection.setGoods(first);
        m_pay->setPlaceholder(first.minExchangePlacehold);
        rebuildQuickButtons();
    }

    m_ruleFrame->setRules(m_flow.page().rules());
    if (m_flow.page().hasRules()) {
        m_ruleFrame->show();
        m_reports.expose(ElementId::ConsumeRulePanel, m_reports.params());
    } else {
        m_ruleFrame->hide();
    }
    m_appliedScale = -1.0;
    relayout();
}

// The balance and the selection

void EnergyExchangeDialog::setCoinBalance(qint64 coins)
{
    m_selection.setBalance(coins);
    m_pay->setBalance(m_selection.balance());
    if (m_selection.balance() < m_selection.count())
        selectAmount(m_selection.balance());
    if (m_flow.page().hasGoods()) {
        rebuildQuickButtons();
        m_appliedScale = -1.0;
        relayout();
    }
}

void EnergyExchangeDialog::rebuildQuickButtons()
{
    m_quickBar->setAmounts(
        m_flow.page().goods().isEmpty() ? QList<int>{} : m_flow.page().goods().first().recommend,
        m_selection);
}

void EnergyExchangeDialog::setEditText(const QString& text)
{
    const QSignalBlocker blocker(m_amountEdit);
    m_amountEdit->setPlainText(text);
    m_amountEdit->moveCursor(QTextCursor::End);
}

void EnergyExchangeDialog::selectAmount(int amount)
{
    const int count = m_selection.clamped(amount);
    const QString text = QString::number(count);
    if (count == m_selection.count() && m_amountEdit->toPlainText() == text)
        return;
    m_selection.setCount(count);
    if (m_amountEdit->toPlainText() != text)
        setEditText(text);
    restyleAmountEdit();
    m_gain->setEnergy(energyAmount());
    updateConfirmText();
    positionConfirmText();
    restyleQuickButtons();
    updateExchangeButtonState();
}

void EnergyExchangeDialog::onAmountTextChanged()
{
    if (m_inTextChange)
        return;
    m_inTextChange = true;

    const EnergyExchangeSelection::Typed typed = m_selection.read(m_amountEdit->toPlainText());
    if (typed.text != m_amountEdit->toPlainText())
        setEditText(typed.text);

    m_selection.setCount(typed.value);
    m_gain->setEnergy(energyAmount());
    updateConfirmText();
    restyleQuickButtons();
    restyleAmountEdit();
    m_inTextChange = false;
    updateExchangeButtonState();
}

bool EnergyExchangeDialog::exchangeDisabled() const
{
    return m_selection.exchangeOff(m_amountEdit->toPlainText().isEmpty());
}

void EnergyExchangeDialog::updateExchangeButtonState()
{
    m_confirmBar->setExchangeOff(exchangeDisabled());
    positionConfirmText();
}

void EnergyExchangeDialog::resetAmount()
{
    m_selection.setCount(0);
    if (!m_amountEdit->toPlainText().isEmpty())
        setEditText({});
    restyleAmountEdit();
    m_gain->setEnergy(0);
    updateConfirmText();
    positionConfirmText();
    restyleQuickButtons();
    updateExchangeButtonState();
}

void EnergyExchangeDialog::updateConfirmText()
{
    m_confirmBar->setSelection(m_selection.count(), m_selection.energy());
}

// The order

void EnergyExchangeDialog::onExchangeBtnClicked()
{
    if (openOver<ConfirmDialog>(window(), OpenOverRule::Visible, OpenOverReach::Descendants))
        return;
    const EnergyExchangeFlow::Exchange exchange = m_flow.exchangeOf(m_selection);
    const ReportParams params =
        m_reports.exchange(exchange.goodsId, exchange.count, exchange.energy);
    m_reports.click(ElementId::ExchangeBtn, params);
    m_amountEdit->clearFocus();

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
    if (watched == m_busyOverlay && event->type() == QEvent::MouseButtonPress) {
        toast(this, QStringLiteral("数据更新中，请稍后再试"));
        return true;
    }
    if (watched == m_amountEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        return EnergyExchangeSelection::refusesKey(key->key(), key->text(),
                                                   key->modifiers() & Qt::ControlModifier);
    }
    return OverlayDialog::eventFilter(watched, event);
}

void EnergyExchangeDialog::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (!m_panel->geometry().contains(at)) {
        dismiss();
        return;
    }
    const QRect content(m_panel->mapTo(this, m_content->pos()), m_content->size());
    if (!content.contains(at)) {
        m_amountEdit->clearFocus();
        event->accept();
        return;
    }
    if (!m_amountEdit->underMouse())
        m_amountEdit->clearFocus();
    QWidget::mousePressEvent(event);
}

void EnergyExchangeDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    relayout();
}
