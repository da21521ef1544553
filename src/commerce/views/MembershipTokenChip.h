/*
 * Declares a chip that adds a balance, its badge and a detail popup to the general asset chip. The
 * base class supplies the report context, popup host and hover bubble, and the overrides here fill
 * them with energy data.
 */
#pragma once

#include "commerce/CommerceTypes.h"
#include "commerce/views/MembershipAssetChip.h"
#include "commerce/views/MembershipTokenDetailPopupWidget.h"

#include <map>
#include <string>

/// The energy balance chip. Its bubble lists the energy batches and leads to the energy detail;
/// a click leads to the energy exchange.
class MembershipTokenChip : public MembershipAssetChip {
    Q_OBJECT

public:
    // Handed to the exchange dialog in place of the chip's own fromId().
    static constexpr int kClickFromId = 8;
    static constexpr const char* kBadgePath = ":/Lumiaro/resources/icon_membership_token_badge.png";
    static constexpr const char* kWarnBadgePath =
        ":/Lumiaro/resources/icon_membership_token_warn_badge.png";

    MembershipTokenChip(CommerceService& service, QWidget* popupHost, int scene, int fromId,
                        int pageId, QWidget* parent);

    void setReportContext(int scene, int fromId, int pageId) override;
    void restoreReportContext() override;

    void showTokenDetailPopup();
    // Null until the popup is first shown, and again once its host has been destroyed.
    MembershipTokenDetailPopupWidget* detailPopup() const { return m_detailPopup; }

    QString badgeIconPath() const override;

protected:
    QWidget* createHoverBubble(QWidget* parent) override;
    void syncHoverBubble(QWidget* bubble) override;
    void onChipClicked() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onPrivilegeInfosUpdated(const commerce::PrivilegeInfos& infos);
    void reportExposure();
    std::map<std::string, std::string> reportParams() const;

    // The popup belongs to its host, which may delete it first; the QPointer then turns null by
    // itself.
    QPointer<MembershipTokenDetailPopupWidget> m_detailPopup;
    // The widget that carries this chip's event filter for outside presses, or null.
    QPointer<QWidget> m_watchedHost;
    commerce::PrivilegeInfos m_privilege;
    // False until the first data arrives; until then m_privilege must not be taken for a real
    // balance.
    bool m_hasPrivilege = false;
};
