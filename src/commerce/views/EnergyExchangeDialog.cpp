#include "commerce/views/EnergyExchangeDialog.h"

#include "commerce/CommerceService.h"
#include "core/log/Log.h"
#include "sdk/pharox/Events.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/text/MappedImageTextWidget.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/IHostWindow.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <limits>

namespace {

constexpr char kTag[] = "Commerce";
constexpr int kToastMs = 3000;
/// The code with which an order reports that the user closed the pay page.
constexpr int kPayClosedCode = -9001;
/// Typed amounts keep at most this many digits.
constexpr int kMaxAmountDigits = 10;

const QString kConfirmFormat = QStringLiteral("确认用%1 x %2 兑换 %3 x %4");
const QString kConfirmDialogFormat = QStringLiteral("是否确认继续使用%1 x %2 兑换 %3 x %4");

void toast(QWidget* over, const QString& text)
{
    ToastWidget::show(over, text, kToastMs, false);
}

int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

}

EnergyExchangeDialog::EnergyExchangeDialog(QWidget* parent, int scene, int from)
    : OverlayDialog(parent)
    , m_scene(scene)
    , m_from(from)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_StyledBackground, false);
    buildUi();
    for (QWidget* section :
         {m_descBar, m_gradientLine, static_cast<QWidget*>(m_ruleFrame), m_exchangeSection})
        section->hide();
    relayout();
    loadPageData();

    CommerceService* service = CommerceService::instance();
    connect(service, &CommerceService::privilegeInfosUpdated, this,
            [this](const commerce::PrivilegeInfos& infos) { setCoinBalance(infos.coinBalance); });
    if (service->hasPrivilegeInfos())
        setCoinBalance(service->privilegeInfos().coinBalance);
    service->fetchPrivilegeInfos({}, {});
    report(false, int(ElementId::None), reportParams());
}

EnergyExchangeDialog::~EnergyExchangeDialog() = default;

std::map<std::string, std::string> EnergyExchangeDialog::reportParams() const
{
    return CommerceService::buildCommerceReportParams(m_scene, m_from, {});
}

void EnergyExchangeDialog::report(bool click, int element,
                                  std::map<std::string, std::string> params) const
{
    const std::string session = IHostWindow::pageSessionIn(this, int(PageId::ExchangePanel));
    if (click)
        reportClick(ElementId(element), PageId::ExchangePanel, session, std::move(params));
    else
        reportExpose(ElementId(element), PageId::ExchangePanel, session, std::move(params));
}

// Loading

void EnergyExchangeDialog::loadPageData()
{
    writeLog(LogInfo, kTag, "EnergyExchangeDialog: 开始拉取兑换页数据");
    m_loadFailed = false;
    m_goodsLoaded = false;
    m_ratiosLoaded = false;
    m_ratios.clear();
    m_pendingFetches = 2;
    const int epoch = ++m_loadEpoch;

    const bool tryCache = std::exchange(m_tryCacheOnLoad, false);
    if (tryCache && renderFromCache()) {
        showBusyOverlay();
    } else {
        m_loadState->setState(LoadStateWidget::State::Loading);
        showSections(false);
    }

    CommerceService* service = CommerceService::instance();
    QPointer<EnergyExchangeDialog> self(this);
    service->fetchTokenGoods(
        [self, epoch](const commerce::TokenGoodsItem& goods) {
            if (self)
                self->onGoodsAnswered(epoch, &goods, 0, {});
        },
        [self, epoch](int code, const QString& message) {
            if (self)
                self->onGoodsAnswered(epoch, nullptr, code, message);
        });
    service->fetchConsumeRatios(
        {},
        [self, epoch](const std::vector<commerce::ConsumeRatiosInfos>& ratios) {
            if (self)
                self->onRatiosAnswered(epoch, &ratios, 0, {});
        },
        [self, epoch](int code, const QString& message) {
            if (self)
                self->onRatiosAnswered(epoch, nullptr, code, message);
        });
}

bool EnergyExchangeDialog::renderFromCache()
{
    commerce::TokenGoodsItem goods;
    if (!CommerceService::loadEnergyExchangeGoodsCache(goods) || goods.goodsInfos.isEmpty())
        return false;
    std::vector<commerce::ConsumeRatiosInfos> ratios;
    const bool ratiosUsable =
        CommerceService::loadEnergyExchangeRatiosCache(ratios) && !ratios.empty();

    m_spuDesc = goods.spuDesc;
    m_goodsInfos = goods.goodsInfos;
    m_goodsLoaded = true;
    m_ratios = ratiosUsable ? std::move(ratios) : std::vector<commerce::ConsumeRatiosInfos>{};
    m_ratiosLoaded = ratiosUsable;
    applyPageData();
    writeLog(LogInfo, kTag, "EnergyExchangeDialog: 已用缓存渲染兑换页，后台刷新中");
    return true;
}

void EnergyExchangeDialog::showBusyOverlay()
{
    m_busyOverlay->setGeometry(m_content->rect());
    m_busyOverlay->show();
    m_busyOverlay->raise();
    m_closeButton->raise();
    m_amountEdit->clearFocus();
}

void EnergyExchangeDialog::onGoodsAnswered(int epoch, const commerce::TokenGoodsItem* goods,
                                           int code, const QString& message)
{
    if (epoch != m_loadEpoch)
        return;
    if (goods && !goods->goodsInfos.isEmpty()) {
        m_goodsLoaded = true;
        m_spuDesc = goods->spuDesc;
        m_goodsInfos = goods->goodsInfos;
        writeLog(LogInfo, kTag, "fetchTokenGoods 成功: goods=%d", int(m_goodsInfos.size()));
    } else if (goods) {
        m_goodsLoaded = false;
        m_loadFailed = true;
        writeLog(LogWarning, kTag, "fetchTokenGoods 返回空数据");
    } else {
        m_goodsLoaded = false;
        m_loadFailed = true;
        writeLog(LogWarning, kTag, "fetchTokenGoods 失败: code=%d msg=%s", code,
                 qUtf8Printable(message));
    }
    countDown(epoch);
}

void EnergyExchangeDialog::onRatiosAnswered(int epoch,
                                            const std::vector<commerce::ConsumeRatiosInfos>* ratios,
                                            int code, const QString& message)
{
    if (epoch != m_loadEpoch)
        return;
    if (ratios && !ratios->empty()) {
        m_ratiosLoaded = true;
        m_ratios = *ratios;
        writeLog(LogInfo, kTag, "fetchConsumeRatios 成功: ratios=%d", int(m_ratios.size()));
    } else {
        m_ratiosLoaded = false;
        m_ratios.clear();
        if (ratios)
            writeLog(LogWarning, kTag, "fetchConsumeRatios 返回空数据");
        else
            writeLog(LogWarning, kTag, "fetchConsumeRatios 失败: code=%d msg=%s", code,
                     qUtf8Printable(message));
    }
    countDown(epoch);
}

void EnergyExchangeDialog::countDown(int epoch)
{
    if (epoch != m_loadEpoch)
        return;
    if (--m_pendingFetches < 1)
        applyPageData();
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
    if (m_loadFailed) {
        m_loadState->setState(LoadStateWidget::State::Failed);
        showSections(false);
        return;
    }
    m_loadState->setState(LoadStateWidget::State::Hidden);

    if (m_goodsLoaded) {
        m_exchangeSection->show();
        report(false, int(ElementId::ExchangePanel), reportParams());
        const bool hasDesc = !m_spuDesc.isEmpty();
        if (hasDesc)
            m_descLabel->setText(m_spuDesc);
        m_descBar->setVisible(hasDesc);
        m_gradientLine->setVisible(hasDesc);
        const commerce::TokenGoodsInfo& first = m_goodsInfos.first();
        m_validity->setText(first.validity);
        m_validity->setVisible(!first.validity.isEmpty());
        m_minExchangeCount = std::max(first.minExchangeNum, 0);
        m_energyPerCoin = first.exchangeRatio >= 2 ? first.exchangeRatio : 1;
        m_placeholderText = first.minExchangePlacehold;
        m_placeholder->setText(m_placeholderText);
        rebuildQuickButtons();
    }

    rebuildRuleItems();
    if (m_ratiosLoaded && !m_ratios.empty()) {
        m_ruleFrame->show();
        report(false, int(ElementId::ConsumeRulePanel), reportParams());
    } else {
        m_ruleFrame->hide();
    }
    m_appliedScale = -1.0;
    relayout();
}

// The balance and the selection

void EnergyExchangeDialog::setCoinBalance(qint64 coins)
{
    // The wallet is 64-bit; a selection is a count of coins in one order, which is an int.
    m_coinBalance = clampToInt(coins);
    m_balanceNumber->setText(QString::number(m_coinBalance));
    m_maxExchangeCount = m_coinBalance;
    if (m_maxExchangeCount < m_exchangeCount)
        selectAmount(m_maxExchangeCount);
    if (m_goodsLoaded) {
        rebuildQuickButtons();
        m_appliedScale = -1.0;
        relayout();
    }
}

void EnergyExchangeDialog::rebuildQuickButtons()
{
    qDeleteAll(m_quickButtons);
    m_quickButtons.clear();
    const QList<int> amounts =
        m_goodsInfos.isEmpty() ? QList<int>{} : m_goodsInfos.first().recommend;
    for (int amount : amounts) {
        auto* button = new QPushButton(QString::number(amount), m_quickBar);
        button->setProperty("_amt", amount);
        button->show();
        if (m_coinBalance < amount) {
            button->setEnabled(false);
            button->setStyleSheet(QStringLiteral("opacity: 0.5;"));
            auto* effect = new QGraphicsOpacityEffect(button);
            effect->setOpacity(0.5);
            button->setGraphicsEffect(effect);
        } else {
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QPushButton::clicked, this, [this, amount] {
                auto params = reportParams();
                params[paramKeyName(ReportParamKey::StarcoinNum)] = std::to_string(amount);
                report(true, int(ElementId::QuickSelectBtn), std::move(params));
                selectAmount(std::min(amount, m_maxExchangeCount));
            });
        }
        m_quickButtons.append(button);
    }
    auto* all = new QPushButton(QStringLiteral("全部"), m_quickBar);
    all->setCursor(Qt::PointingHandCursor);
    all->setProperty("_amt", m_coinBalance);
    all->show();
    connect(all, &QPushButton::clicked, this, [this] {
        auto params = reportParams();
        params[paramKeyName(ReportParamKey::StarcoinNum)] = "0";
        report(true, int(ElementId::QuickSelectBtn), std::move(params));
        selectAmount(m_coinBalance);
    });
    m_quickButtons.append(all);
}

void EnergyExchangeDialog::setEditText(const QString& text)
{
    const QSignalBlocker blocker(m_amountEdit);
    m_amountEdit->setPlainText(text);
    m_amountEdit->moveCursor(QTextCursor::End);
}

void EnergyExchangeDialog::selectAmount(int amount)
{
    const int count = std::min(amount, m_maxExchangeCount);
    const QString text = QString::number(count);
    if (count == m_exchangeCount && m_amountEdit->toPlainText() == text)
        return;
    m_exchangeCount = count;
    if (m_amountEdit->toPlainText() != text)
        setEditText(text);
    restyleAmountEdit();
    m_energyAmount->setText(QString::number(energyAmount()));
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

    QString digits;
    for (QChar c : m_amountEdit->toPlainText()) {
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
    }
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    digits.truncate(kMaxAmountDigits);

    // Ten digits outgrow an int: the value is read at 64 bits before it is cut to the balance.
    int value = 0;
    QString normalised;
    if (!digits.isEmpty()) {
        value = int(std::min<qint64>(digits.toLongLong(), m_maxExchangeCount));
        normalised = QString::number(value);
    }
    if (normalised != m_amountEdit->toPlainText())
        setEditText(normalised);

    m_exchangeCount = value;
    m_energyAmount->setText(QString::number(energyAmount()));
    updateConfirmText();
    restyleQuickButtons();
    restyleAmountEdit();
    m_inTextChange = false;
    updateExchangeButtonState();
}

bool EnergyExchangeDialog::exchangeDisabled() const
{
    if (m_amountEdit->toPlainText().isEmpty())
        return true;
    if (m_minExchangeCount == 0)
        return m_exchangeCount == 0;
    return m_exchangeCount < m_minExchangeCount;
}

void EnergyExchangeDialog::updateExchangeButtonState()
{
    const bool disabled = exchangeDisabled();
    if (disabled != m_exchangeButton->property("_disabled").toBool()) {
        m_exchangeButton->setProperty("_disabled", disabled);
        showExchangeButtonImage(false);
    }
    positionConfirmText();
}

void EnergyExchangeDialog::resetAmount()
{
    m_exchangeCount = 0;
    if (!m_amountEdit->toPlainText().isEmpty())
        setEditText({});
    restyleAmountEdit();
    m_energyAmount->setText(QStringLiteral("0"));
    updateConfirmText();
    positionConfirmText();
    restyleQuickButtons();
    updateExchangeButtonState();
}

void EnergyExchangeDialog::updateConfirmText()
{
    const QString text = kConfirmFormat.arg(coinBadgeToken(), QString::number(m_exchangeCount),
                                            tokenBadgeToken(), QString::number(energyAmount()));
    if (text != m_confirmText->text())
        m_confirmText->setText(text);
}

void EnergyExchangeDialog::rebuildRuleItems()
{
    for (const RuleItem& item : std::as_const(m_ruleItems)) {
        delete item.icon;
        delete item.name;
        delete item.value;
        delete item.separator;
    }
    m_ruleItems.clear();

    for (std::size_t i = 0; i < m_ratios.size(); ++i) {
        const commerce::ConsumeRatiosInfos& ratio = m_ratios[i];
        RuleItem item;
        item.icon = new QLabel(m_ruleFrame);
        if (!ratio.sceneIcon.isEmpty()) {
            item.icon->setProperty("_hasIcon", true);
            QPointer<QLabel> icon(item.icon);
            loadPixmap(ImageRequest::fromSource(ratio.sceneIcon), item.icon,
                       [icon](const QPixmap& pixmap, const ImageResult&) {
                           if (icon && !pixmap.isNull())
                               icon->setPixmap(pixmap);
                       });
        }
        item.name = new QLabel(ratio.sceneName, m_ruleFrame);
        QString value;
        if (ratio.consumeNum > 0 && !ratio.consumeUnit.isEmpty())
            value += QStringLiteral("%1 %2").arg(ratio.consumeNum).arg(ratio.consumeUnit);
        if (!ratio.sceneUnit.isEmpty()) {
            value += ratio.sceneAmount < 2
                         ? QStringLiteral(" / %1").arg(ratio.sceneUnit)
                         : QStringLiteral(" / %1 %2").arg(ratio.sceneAmount).arg(ratio.sceneUnit);
        }
        item.value = new QLabel(value, m_ruleFrame);
        if (i + 1 < m_ratios.size()) {
            item.separator = new QWidget(m_ruleFrame);
            item.separator->setAttribute(Qt::WA_StyledBackground);
            item.separator->setStyleSheet(
                "background: " + StyleSheet::colour(Palette::kShopEnergySeparator) + ";");
        }
        for (QWidget* part : {static_cast<QWidget*>(item.icon), static_cast<QWidget*>(item.name),
                              static_cast<QWidget*>(item.value), item.separator}) {
            if (!part)
                continue;
            if (part != item.separator)
                part->setStyleSheet(QStringLiteral("background: transparent;"));
            part->show();
        }
        m_ruleItems.append(item);
    }
}

// The order

void EnergyExchangeDialog::onExchangeBtnClicked()
{
    for (ConfirmDialog* open : window()->findChildren<ConfirmDialog*>()) {
        if (open->isVisible())
            return;
    }
    const QString goodsId = m_goodsInfos.isEmpty() ? QString() : m_goodsInfos.first().goodsId;
    const int count = m_exchangeCount;
    const qint64 energy = energyAmount();
    auto params = reportParams();
    params[paramKeyName(ReportParamKey::SkuId)] = goodsId.toStdString();
    params[paramKeyName(ReportParamKey::StarcoinNum)] = std::to_string(count);
    params[paramKeyName(ReportParamKey::EnergyNum)] = std::to_string(energy);
    report(true, int(ElementId::ExchangeBtn), params);
    m_amountEdit->clearFocus();

    auto* confirm = new ConfirmDialog(window());
    confirm->setTexts(QStringLiteral("能量兑换确认"),
                      kConfirmDialogFormat.arg(coinBadgeToken(), QString::number(count),
                                               tokenBadgeToken(), QString::number(energy)),
                      QStringLiteral("确认"), QStringLiteral("取消"));
    // The confirm dialog lies over the window, not over this dialog, and may outlive it.
    QPointer<EnergyExchangeDialog> self(this);
    confirm->setConfirmHandler([self, goodsId, count, params] {
        if (self)
            self->placeOrder(goodsId, count, params);
    });
    confirm->show();
    confirm->raise();
    report(false, int(ElementId::ExchangeWindow), params);
}

void EnergyExchangeDialog::placeOrder(const QString& goodsId, int count,
                                      std::map<std::string, std::string> params)
{
    report(true, int(ElementId::ExchangeSubmitBtn), params);
    QPointer<LoadingWidget> loading = LoadingWidget::showOn(window(), QStringLiteral("兑换中..."));
    const auto closeLoading = [](const QPointer<LoadingWidget>& widget) {
        if (widget) {
            widget->close();
            widget->deleteLater();
        }
    };
    if (goodsId.isEmpty()) {
        closeLoading(loading);
        writeLog(LogWarning, kTag, "兑换下单失败: goodsId 为空");
        toast(this, QStringLiteral("兑换失败，请稍后再试"));
        return;
    }
    const std::string traceId = CommerceService::buildOrderAttach();
    auto eventParams = params;
    eventParams[paramKeyName(ReportParamKey::TraceId)] = traceId;
    reportPharoxEvent("energy_exchange", pageName(PageId::ExchangePanel), "",
                      std::move(eventParams));
    writeLog(LogInfo, kTag, "开始兑换下单 goodsId=%s num=%d", qUtf8Printable(goodsId), count);

    QPointer<EnergyExchangeDialog> self(this);
    CommerceService::instance()->createOrder(
        goodsId, count, std::to_string(m_from), traceId,
        [self, loading, goodsId, count, closeLoading] {
            closeLoading(loading);
            if (!self) {
                writeLog(LogInfo, kTag, "兑换下单成功但弹窗已销毁 goodsId=%s num=%d",
                         qUtf8Printable(goodsId), count);
                return;
            }
            writeLog(LogInfo, kTag, "兑换下单成功 goodsId=%s num=%d", qUtf8Printable(goodsId),
                     count);
            toast(self, QStringLiteral("兑换成功"));
            self->resetAmount();
            CommerceService::instance()->fetchPrivilegeInfos({}, {});
        },
        [self, loading, goodsId, count, closeLoading](int code, const QString& message) {
            closeLoading(loading);
            if (!self)
                return;
            writeLog(LogWarning, kTag, "兑换下单失败 goodsId=%s num=%d code=%d msg=%s",
                     qUtf8Printable(goodsId), count, code, qUtf8Printable(message));
            if (code != kPayClosedCode)
                toast(self, QStringLiteral("兑换失败，请稍后再试"));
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
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
        const QString text = key->text();
        if (!(key->modifiers() & Qt::ControlModifier) && text.size() == 1 && text[0].isPrint()
            && !text[0].isDigit())
            return true;
        return false;
    }
    if (watched == m_exchangeButton) {
        const bool disabled = m_exchangeButton->property("_disabled").toBool();
        switch (event->type()) {
        case QEvent::Enter:
            if (!disabled)
                showExchangeButtonImage(true);
            return true;
        case QEvent::Leave:
            showExchangeButtonImage(false);
            return true;
        case QEvent::MouseButtonPress:
            if (!disabled)
                onExchangeBtnClicked();
            return true;
        default:
            break;
        }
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
