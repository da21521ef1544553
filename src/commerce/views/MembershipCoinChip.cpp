/*
 * Shows the user's coin balance and reports when the chip is exposed or clicked. Privilege infos
 * are read from the service at construction if it has them, and again on each update signal; the
 * copy kept here feeds the amount, the bubble and the report parameters. Exposure is reported once
 * at construction and once for each change of the report context.
 */
#include "commerce/views/MembershipCoinChip.h"

#include "commerce/CommerceService.h"
#include "commerce/views/CoinHoverBubbleWidget.h"
#include "commerce/views/CommerceDialogs.h"
#include "core/log/Log.h"
#include "sdk/pharox/Events.h"

MembershipCoinChip::MembershipCoinChip(CommerceService& service, QWidget* popupHost, int scene,
                                       int fromId, int pageId, QWidget* parent)
    : MembershipAssetChip(service, popupHost, scene, fromId, pageId, parent)
{
    connect(&service, &CommerceService::privilegeInfosUpdated, this,
            &MembershipCoinChip::onPrivilegeInfosUpdated);
    // An update sent before the chip existed does not reach it, so what the service already holds
    // is read here. Until something is known the amount reads "--".
    if (service.hasPrivilegeInfos()) {
        m_privilege = service.privilegeInfos();
        m_hasPrivilege = true;
        setAmount(QString::number(m_privilege.coinBalance));
    } else {
        setAmount(QStringLiteral("--"));
    }
    reportExposure();
}

void MembershipCoinChip::setReportContext(int scene, int fromId, int pageId)
{
    // The base class goes first, because the report reads the scene, the source and the page from
    // it.
    MembershipAssetChip::setReportContext(scene, fromId, pageId);
    reportExposure();
}

void MembershipCoinChip::restoreReportContext()
{
    MembershipAssetChip::restoreReportContext();
    reportExposure();
}

QString MembershipCoinChip::badgeIconPath() const
{
    return QString::fromLatin1(kBadgePath);
}

QWidget* MembershipCoinChip::createHoverBubble(QWidget* parent)
{
    return new CoinHoverBubbleWidget(parent);
}

void MembershipCoinChip::syncHoverBubble(QWidget* widget)
{
    auto* bubble = qobject_cast<CoinHoverBubbleWidget*>(widget);
    if (!bubble)
        return;
    // With nothing to say, the bubble keeps the content it was built with, but is still laid out
    // below.
    if (m_hasPrivilege && (!m_privilege.coinItems.empty() || !m_privilege.coinDesc.isEmpty()))
        bubble->setContent(m_privilege.coinItems, m_privilege.coinDesc);
    bubble->updateLayout(this);
}

void MembershipCoinChip::onPrivilegeInfosUpdated(const commerce::PrivilegeInfos& infos)
{
    m_privilege = infos;
    m_hasPrivilege = true;
    setAmount(QString::number(infos.coinBalance));
    writeLog(LogInfo, "Commerce", "MembershipCoinChip: 权益信息更新 coinBalance=%lld",
             static_cast<long long>(infos.coinBalance));
    // There is no bubble before the first hover; the cast then gives null and the content waits
    // for syncHoverBubble.
    if (auto* bubble = qobject_cast<CoinHoverBubbleWidget*>(hoverBubble())) {
        bubble->setContent(infos.coinItems, infos.coinDesc);
        bubble->updateLayout(this);
    }
}

std::map<std::string, std::string> MembershipCoinChip::reportParams() const
{
    auto params = service().buildCommerceReportParams(scene(), fromId(), {});
    // An unknown balance is reported as "0", the same as an empty one.
    params["starcoin_num"] = m_hasPrivilege ? std::to_string(m_privilege.coinBalance) : "0";
    return params;
}

void MembershipCoinChip::reportExposure()
{
    reportExpose(ElementId::StarcoinNumBtn, static_cast<PageId>(pageId()), pageSession(),
                 reportParams());
}

void MembershipCoinChip::onChipClicked()
{
    // Without its host popupHost() would fall back to the chip's window, so the click is dropped,
    // report included.
    if (!hasLivePopupHost())
        return;
    reportClick(ElementId::StarcoinNumBtn, static_cast<PageId>(pageId()), pageSession(),
                reportParams());
    showCoinPurchaseDialog(service(), popupHost(), scene(), fromId(), false);
}
