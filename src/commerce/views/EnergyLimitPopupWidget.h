#pragma once

#include "commerce/EnergyLimitPopupData.h"

#include <QWidget>

#include <map>
#include <string>

class CommerceService;

class ClickableLabel;
class QLabel;
class QPushButton;

/// The energy-limit prompt over a page: a capsule with the energy icon, the server's text and a
/// recharge button. A click anywhere else on the page asks to dismiss it.
class EnergyLimitPopupWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kCapsuleImage = ":/Lumiaro/resources/bg_no_energy_dialog.png";
    static constexpr const char* kButtonImage = ":/Lumiaro/resources/btn_go_pay.png";
    static constexpr const char* kButtonHoverImage = ":/Lumiaro/resources/btn_go_pay_hover.png";
    static constexpr const char* kIconImage = ":/Lumiaro/resources/icon_no_energy_dialog.png";

    /// Reports through `service`, which outlives the prompt.
    EnergyLimitPopupWidget(const CommerceService& service, QWidget* host);

    void setData(const EnergyLimitPopupData& data);
    void applyIcon(const QString& url);
    void applyScale();

    QWidget* container() const { return m_container; }
    QWidget* capsule() const { return m_capsule; }
    QLabel* textLabel() const { return m_textLabel; }
    QLabel* iconLabel() const;
    QPushButton* rechargeButton() const { return m_rechargeButton; }
    int consumeScene() const { return m_consumeScene; }

signals:
    void rechargeClicked();
    void iconClicked();
    void dismissRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupUi();
    void onRechargeClicked();
    void showIcon(const QPixmap& picture);
    QSize iconTargetSize() const;

    const CommerceService& m_service;
    QWidget* m_container = nullptr;
    QWidget* m_capsule = nullptr;
    QWidget* m_iconSpacer = nullptr;
    ClickableLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_rechargeButton = nullptr;
    double m_appliedScale = 0;
    QString m_iconUrl;
    int m_consumeScene = 0;
};

/// Shows the prompt over `host`, made once per host and reused; null without a host.
EnergyLimitPopupWidget* openEnergyLimitPopup(const CommerceService& service, QWidget* host,
                                             const EnergyLimitPopupData& data);

/// The analytics parameters of the prompt, for its exposure and its click.
std::map<std::string, std::string> energyLimitReportParams(const CommerceService& service,
                                                           int consumeScene);
