#pragma once

#include "core/config/UserConfig.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>

class DuotoneTextLabel;
class HoverHintBubble;
class QLabel;
class QPushButton;
class QTimer;
class WindowBackWidget;

namespace lumiaro {

class ChatMainPage;
class MainPetContainer;
class MainSkillCard;
class MainPetPanel;

namespace chatpage {

/// The character's panels over the chat page's background: the name plate with the switch and
/// add-friend buttons, the ability column (moments, desktop pet, skills), the pet panel that the
/// desktop-pet entry opens, and the update tip bar. The skills entry's card and the games card
/// have their places here and come with their own features.
class BotPanels : public QObject {
    Q_OBJECT
public:
    /// Ability ids, as the entries carry and report them.
    enum Ability : int { Moments = 1, DesktopPet = 2, Skills = 3 };

    explicit BotPanels(ChatMainPage* page);

    /// Builds the name plate and the ability column in the page's main area; the pet panel and the
    /// skill card, hidden at first, come on their first use.
    void build();
    void relayout();

    void setBotName(const QString& name);
    QString botName() const;
    void updateFriendButtonHint(const QString& name);

    void openPetPanel();
    void closePetPanel();
    /// The pet panel, hidden until the desktop-pet entry opens it, is built on its first use.
    MainPetPanel* petPanel();
    /// The panel's float switch, built or not; it starts as the user last left it.
    void setPetSwitchChecked(bool checked);
    QWidget* abilityColumn() const { return m_abilityColumn; }
    QPushButton* abilityEntry(Ability ability) const;
    QWidget* nameContainer() const { return m_nameContainer; }
    /// Drops out of the skills entry while the pointer is on the entry or on the card; built on
    /// the pointer's first visit to the entry, or here.
    MainSkillCard* skillCard();
    static constexpr int kSkillCardHideMs = 180;
    /// The pointer left the entry and the card, and the card waits for its hide.
    bool skillCardHidePending() const;
    QPushButton* friendButton() const { return m_friendButton; }
    HoverHintBubble* friendHint() const { return m_friendHint; }
    /// The games card, when the games feature has given the page one; hidden with the name plate.
    void setGamesCard(QWidget* card) { m_gamesCard = card; }

    void showUpdateTip(std::function<void()> onLater, std::function<void()> onInstall);
    void hideUpdateTip();
    QWidget* updateTip() const { return m_updateTip; }

    /// Hover of the ability entries; the page forwards its event filter's events here.
    bool filterEvent(QObject* watched, QEvent* event);

signals:
    void botNameChanged(QString name);
    void botSelectionRequested();
    void addFriendRequested(QString displayName);
    void skinPageRequested();
    void petSwitchToggled(bool checked);
    void petStyleSelected(UserConfig::PetStyle style);

private:
    void buildNamePanel();
    void layoutBotNameRow();
    void buildAbilityColumn();
    void relayoutAbilityEntry(int index);
    void onAbilityClicked(int ability);
    void watchSkillEntry();
    void buildSkillCard();
    void onSkillClicked(int skill);
    void filterSkillCardHover(QObject* watched, QEvent::Type type);
    void setupPetContainer();
    void buildPetPanel();
    /// A change of the character's home page media shows on the page unless a skin of today holds
    /// it.
    void followHomeMaterials(const QString& agentId);
    void relayoutPetCloseWidget();
    void onOutsideClick(QPoint globalPos);
    QWidget* homeButton() const;

    ChatMainPage* m_page;
    QWidget* m_nameContainer = nullptr;
    QLabel* m_nameBackground = nullptr;
    DuotoneTextLabel* m_nameLabel = nullptr;
    QPushButton* m_switchButton = nullptr;
    QPushButton* m_friendButton = nullptr;
    QPushButton* m_intimateButton = nullptr;
    HoverHintBubble* m_switchHint = nullptr;
    HoverHintBubble* m_friendHint = nullptr;
    QWidget* m_abilityColumn = nullptr;
    QList<QPushButton*> m_entries;
    MainPetPanel* m_petPanel = nullptr;
    bool m_petSwitchChecked = false;
    /// The pet's pictures that the panel shows, as the character's materials named them at build.
    QString m_petCartoon;
    QString m_petComic;
    WindowBackWidget* m_petClose = nullptr;
    MainSkillCard* m_skillCard = nullptr;
    QTimer* m_skillCardHideTimer = nullptr;
    QPointer<QWidget> m_gamesCard;
    QWidget* m_updateTip = nullptr;
};

}

}
