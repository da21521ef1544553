#include "chat/mainpage/MainSkillCard.h"

#include "account/AgentInfoManager.h"
#include "chat/mainpage/common/CardButton.h"
#include "chat/mainpage/common/MainPageStyle.h"
#include "chat/mainpage/common/PageSession.h"
#include "core/config/UserConfig.h"
#include "sdk/pharox/Events.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"

#include <QLabel>
#include <QPushButton>

#include <array>

namespace lumiaro {

namespace {

constexpr const char* kLogTag = "MainSkillCard";
constexpr QSize kButtonSize{48, 60};
constexpr int kButtonLeft = 11;
constexpr int kButtonTop = 14;
constexpr int kButtonGap = 8;
constexpr int kIconSide = 40;
constexpr int kSpacing = 4;
constexpr int kFontPixels = 16;

const QString kBackground = QStringLiteral(":/Lumiaro/resources/main_skill_bg.png");

struct SkillEntry {
    MainSkillCard::SkillId id;
    const char* caption;
    const char* icon;
    const char* hoverIcon;
    const char* itemId;
};

constexpr std::array<SkillEntry, 2> kEntries{{
    {MainSkillCard::VoiceChanger, "变声", ":/Lumiaro/resources/main_voice_changer.png",
     ":/Lumiaro/resources/main_voice_changer_hover.png", "4"},
    {MainSkillCard::MouthSubstitute, "嘴替", ":/Lumiaro/resources/main_speak.png",
     ":/Lumiaro/resources/main_speak_hover.png", "5"},
}};

}

MainSkillCard::MainSkillCard(AgentInfoManager& agents, QWidget* parent)
    : PictureCard(QStringLiteral("mainSkillCard"), kSize, kBackground, kLogTag, parent)
    , m_agents(agents)
{
    qRegisterMetaType<MainSkillCard::SkillId>("MainSkillCard::SkillId");
    makeBackground()->setGeometry(rect());
    applyBackground();
    buildButtons();
}

void MainSkillCard::applyBackground()
{
    showBackground();
}

void MainSkillCard::placeButton(CardButton* button, int index) const
{
    const DesignScale::Scaler px(this);
    button->setFixedSize(px(kButtonSize));
    button->move(px(kButtonLeft),
                 px(kButtonTop) + index * (px(kButtonGap) + px(kButtonSize.height())));
}

void MainSkillCard::fitCaption(QLabel* caption) const
{
    const DesignScale::Scaler px(this);
    caption->setMinimumHeight(px(kFontPixels) + px(kSpacing));
    caption->setFont(FontManager::font(1, px(kFontPixels)));
}

void MainSkillCard::buildButtons()
{
    static_assert(kEntries.size() == std::tuple_size_v<decltype(m_buttons)>);
    const DesignScale::Scaler px(this);
    for (int i = 0; i < int(kEntries.size()); ++i) {
        const SkillEntry& entry = kEntries[i];
        auto* button = new CardButton(px(kIconSide), px(kSpacing), this);
        button->setObjectName(QStringLiteral("skillBtn_%1").arg(i));
        button->setStyleSheet(MainPageStyle::skillButton());
        button->setProperty("skillId", int(entry.id));
        placeButton(button, i);

        auto* text = new QLabel(QString::fromUtf8(entry.caption), button);
        text->setObjectName(QStringLiteral("textLabel"));
        text->setAlignment(Qt::AlignCenter);
        fitCaption(text);
        text->setStyleSheet(MainPageStyle::skillCaption());
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setCaption(text);

        button->loadPictures(QString::fromUtf8(entry.icon), QString::fromUtf8(entry.hoverIcon));
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this,
                [this, id = entry.id] { emit skillClicked(id); });
        m_buttons[i] = button;
    }
}

QPushButton* MainSkillCard::skillButton(int index) const
{
    return index >= 0 && index < int(m_buttons.size()) ? m_buttons[index] : nullptr;
}

void MainSkillCard::relayout()
{
    const DesignScale::Scaler px(this);
    fitSize();
    applyBackground();
    for (int i = 0; i < int(m_buttons.size()); ++i) {
        placeButton(m_buttons[i], i);
        m_buttons[i]->resizeIcon(px(kIconSide));
        fitCaption(m_buttons[i]->caption());
        m_buttons[i]->rescale(px(kSpacing), true);
    }
}

void MainSkillCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_exposureReported) {
        m_exposureReported = true;
        reportExposure();
    }
}

void MainSkillCard::reportExposure()
{
    const QString agentId = UserConfig::getCurrentAgentId();
    const std::string name = m_agents.getDisplayName(agentId).toStdString();
    const std::string session = chatpage::chatPageSession(parentWidget());
    for (const SkillEntry& entry : kEntries) {
        reportExpose(
            ElementId::FunctionBtn, PageId::BotChatPage, session,
            {{"bot_id", agentId.toStdString()}, {"bot_name", name}, {"item_id", entry.itemId}});
    }
}

}
