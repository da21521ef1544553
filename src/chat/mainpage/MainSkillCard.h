#pragma once

#include "chat/mainpage/common/PictureCard.h"

#include <array>

class AgentInfoManager;
class QLabel;
class QPushButton;

namespace lumiaro {

class CardButton;

/// The small card that drops out of the skills entry: the voice changer and the mouth substitute,
/// each an icon over a caption that swaps to its hover picture under the pointer. It only tells
/// which skill was clicked; both buttons are reported as seen on the card's first show.
class MainSkillCard : public PictureCard {
    Q_OBJECT

public:
    enum SkillId : int { VoiceChanger = 0, MouthSubstitute = 1 };
    Q_ENUM(SkillId)

    static constexpr QSize kSize{68, 160};

    /// `agents` name the character in its events and outlive the card.
    MainSkillCard(AgentInfoManager& agents, QWidget* parent);

    void relayout();
    QPushButton* skillButton(int index) const;

signals:
    void skillClicked(lumiaro::MainSkillCard::SkillId id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyBackground();
    void buildButtons();
    void placeButton(CardButton* button, int index) const;
    void fitCaption(QLabel* caption) const;
    void reportExposure();

    AgentInfoManager& m_agents;
    std::array<CardButton*, 2> m_buttons{};
    bool m_exposureReported = false;
};

}
