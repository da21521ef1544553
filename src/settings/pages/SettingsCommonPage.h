#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class ToggleSwitch;

namespace lumiaro {

namespace settings {
class SettingsHost;
}

/// The first settings tab: the account (name, gender, profile editing, logout, teenager mode),
/// the system (version and update check, start at log-in, the pet on start, reading replies
/// aloud) and the debugging aids (user id, diagnosis package), with the two agreements below.
class SettingsCommonPage : public QWidget {
    Q_OBJECT
public:
    /// Parentless: the settings dialog takes it. `host` outlives the page.
    explicit SettingsCommonPage(settings::SettingsHost& host);

    /// The program's version, with the build number while the debug page is switched on.
    static QString displayVersionText();

    ToggleSwitch* teenagerSwitch() const { return m_teenagerSwitch; }
    ToggleSwitch* autoStartSwitch() const { return m_systemSwitches.value(0); }
    ToggleSwitch* floatBallSwitch() const { return m_systemSwitches.value(1); }
    ToggleSwitch* autoPlayTtsSwitch() const { return m_systemSwitches.value(2); }
    QLabel* avatarLabel() const { return m_avatar; }
    QLabel* nicknameLabel() const { return m_nickname; }
    QLabel* genderIcon() const { return m_genderIcon; }
    QPushButton* editProfileButton() const { return m_editProfile; }
    QPushButton* logoutButton() const { return m_logout; }
    QPushButton* diagnosisButton() const { return m_diagnosis; }
    QList<QLabel*> agreementLinks() const { return m_links; }

signals:
    void logoutConfirmed();
    void subPageRequested(QWidget* sub, QString title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct SwitchRow {
        QLabel* title;
        QLabel* description;
        ToggleSwitch* toggle;
    };

    void initUI();
    QWidget* makeCard();
    SwitchRow makeSwitchRow(QWidget* card, const QString& title, const QString& description);
    QPushButton* makeButton(QWidget* parent, const QString& text);
    void updateLayout();
    void layoutContent(int contentWidth);
    void refreshAvatar();
    void setDefaultAvatar();
    void refreshGenderIcon();

    void onUserInfoChanged();
    void onEditProfileClicked();
    void onLogoutClicked();
    void onTeenagerSwitchToggled(bool on);
    void onTeenagerStateChanged(bool on);
    void onAutoStartToggled(bool on);
    void onFloatBallToggled(bool on);
    void onAutoPlayTtsToggled(bool on);
    void onCheckUpdateClicked();
    void onCopyUserIdClicked();
    void onDiagnosisLogClicked();

    settings::SettingsHost& m_host;
    QString m_nicknameText;
    QString m_avatarUrl;
    /// Counts the avatar requests: only the latest one's picture is shown.
    quint64 m_avatarRequest = 0;
    QString m_userId;
    int m_gender = 0;
    double m_scale = 1.0;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QList<QLabel*> m_sectionTitles;
    QWidget* m_accountCard = nullptr;
    QLabel* m_avatar = nullptr;
    QLabel* m_nickname = nullptr;
    QLabel* m_genderIcon = nullptr;
    QPushButton* m_editProfile = nullptr;
    QPushButton* m_logout = nullptr;
    QWidget* m_accountDivider = nullptr;
    QLabel* m_teenagerTitle = nullptr;
    QLabel* m_teenagerDescription = nullptr;
    ToggleSwitch* m_teenagerSwitch = nullptr;
    QWidget* m_versionCard = nullptr;
    QLabel* m_versionTitle = nullptr;
    QLabel* m_versionText = nullptr;
    QPushButton* m_checkUpdate = nullptr;
    QWidget* m_systemCard = nullptr;
    QList<SwitchRow> m_systemRows;
    QList<ToggleSwitch*> m_systemSwitches;
    QList<QWidget*> m_separators;
    QWidget* m_userIdCard = nullptr;
    QLabel* m_userIdTitle = nullptr;
    QLabel* m_userIdText = nullptr;
    QPushButton* m_copyUserId = nullptr;
    QWidget* m_diagnosisCard = nullptr;
    QLabel* m_diagnosisTitle = nullptr;
    QPushButton* m_diagnosis = nullptr;
    QList<QLabel*> m_links;
};

}
