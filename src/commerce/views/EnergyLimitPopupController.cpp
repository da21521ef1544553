/*
 * Opens the energy-limit prompt over a page and decides where its recharge button leads. A request
 * opens or refreshes the prompt and connects the button; the click then disables the button, hides
 * the prompt and picks a dialog or a toast from the service's cached privilege data. Page and
 * prompt are held by QPointer, so either may be destroyed first. The request and click handlers
 * swallow exceptions, which must not escape into Qt's event loop.
 */
#include "commerce/views/EnergyLimitPopupController.h"

#include "commerce/CommerceService.h"
#include "commerce/views/CommerceDialogs.h"
#include "commerce/views/EnergyExchangeOpener.h"
#include "commerce/views/EnergyLimitPopupWidget.h"
#include "core/log/Log.h"
#include "ui/toast/ToastWidget.h"

#include <QEvent>
#include <QPushButton>
#include <QWidget>

namespace {

constexpr char kTag[] = "EnergyLimitPopup";
constexpr char kPurchasesClosed[] = "内部测试中，暂不开放充值功能";

}

EnergyLimitPopupController::EnergyLimitPopupController(CommerceService& service, QWidget* host)
    : QObject(host)
    , m_service(service)
    , m_host(host)
{
    if (host)
        host->installEventFilter(this);
}

bool EnergyLimitPopupController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && m_popup) {
        // The explicit hide() keeps the prompt away when the page is shown again; a child hidden
        // only along with its parent would come back.
        if (event->type() == QEvent::Resize)
            m_popup->setGeometry(m_host->rect());
        else if (event->type() == QEvent::Hide)
            m_popup->hide();
    }
    return QObject::eventFilter(watched, event);
}

void EnergyLimitPopupController::onEnergyLimitPopupRequested(const EnergyLimitPopupData& data)
{
    try {
        if (!m_host) {
            writeLog(LogInfo, kTag, "能量限制弹窗: 非当前聊天宿主，门控拦截");
            return;
        }
        showEnergyLimitPopup(data);
    } catch (...) {
        writeLog(LogWarning, kTag, "onEnergyLimitPopupRequested 异常，已忽略");
    }
}

void EnergyLimitPopupController::showEnergyLimitPopup(const EnergyLimitPopupData& data)
{
    try {
        m_popup = openEnergyLimitPopup(m_service, m_host, data);
        // The prompt is reused for the same host, so this runs again on the same object; without
        // UniqueConnection one click would be handled several times.
        if (m_popup)
            connect(m_popup, &EnergyLimitPopupWidget::rechargeClicked, this,
                    &EnergyLimitPopupController::openEnergyExchangeFromEnergyPopup,
                    Qt::UniqueConnection);
    } catch (...) {
        writeLog(LogWarning, kTag, "showEnergyLimitPopup 异常，已忽略");
    }
}

void EnergyLimitPopupController::openEnergyExchangeFromEnergyPopup()
{
    try {
        if (m_popup) {
            // A disabled button means a click was already taken. openEnergyLimitPopup() enables it
            // again at the next showing.
            if (!m_popup->rechargeButton()->isEnabled()) {
                writeLog(LogInfo, kTag, "能量限制弹窗: 跳转已在处理中，忽略重复点击");
                return;
            }
            m_popup->rechargeButton()->setEnabled(false);
            m_popup->hide();
        }
        QWidget* window = m_host ? m_host->window() : nullptr;
        if (!m_service.hasPrivilegeInfos()) {
            writeLog(LogInfo, kTag, "能量限制弹窗: 会员缓存缺失，按非会员打开会员中心");
            ToastWidget::show(window, QString::fromUtf8(kPurchasesClosed),
                              ToastWidget::kDefaultDurationMs, false);
            // This click does not wait for the answer; it ends with the toast.
            m_service.fetchPrivilegeInfos({}, {});
            return;
        }
        const commerce::PrivilegeInfos& infos = m_service.privilegeInfos();
        // A member with 1 coin gets the exchange, a member with 0 the coin purchase; a non-member
        // gets the toast whatever the coins.
        if (infos.isVip && infos.coinBalance >= 1) {
            writeLog(LogInfo, kTag, "能量限制弹窗: 会员且有星币，打开能量兑换弹窗");
            showEnergyExchangeDialog(m_service, window, kScene, kFromId);
        } else if (infos.isVip) {
            writeLog(LogInfo, kTag, "能量限制弹窗: 会员但星币耗尽，打开星币购买弹窗");
            showCoinPurchaseDialog(m_service, window, kScene, kFromId, false);
        } else {
            writeLog(LogInfo, kTag, "能量限制弹窗: 非会员，打开会员中心");
            // The membership page's opener with purchases switched off shows only this toast.
            ToastWidget::show(window, QString::fromUtf8(kPurchasesClosed),
                              ToastWidget::kDefaultDurationMs, false);
        }
    } catch (...) {
        writeLog(LogWarning, kTag, "openEnergyExchangeFromEnergyPopup 异常，已忽略");
    }
}
