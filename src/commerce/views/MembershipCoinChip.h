#pragma once

#include "commerce/CommerceTypes.h"
#include "commerce/views/MembershipAssetChip.h"

#include <map>
#include <string>

/// The coin balance chip. Its bubble carries the server's coin lines; a click only says that
/// top-up is closed for now.
class MembershipCoinChip : public MembershipAssetChip {
    Q_OBJECT

public:
    static constexpr const char* kBadgePath = ":/Lumiaro/resources/icon_membership_coin_badge.png";

    MembershipCoinChip(CommerceService& service, QWidget* popupHost, int scene, int fromId,
                       int pageId, QWidget* parent);

    void setReportContext(int scene, int fromId, int pageId) override;
    void restoreReportContext() override;

    QString badgeIconPath() const override;

protected:
    QWidget* createHoverBubble(QWidget* parent) override;
    void syncHoverBubble(QWidget* bubble) override;
    void onChipClicked() override;

private:
    void onPrivilegeInfosUpdated(const commerce::PrivilegeInfos& infos);
    void reportExposure();
    std::map<std::string, std::string> reportParams() const;

    commerce::PrivilegeInfos m_privilege;
    bool m_hasPrivilege = false;
};
