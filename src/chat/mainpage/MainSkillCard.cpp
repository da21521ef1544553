#include "chat/mainpage/MainSkillCard.h"

#include "account/AgentInfoManager.h"
#include "chat/mainpage/common/CardPictures.h"
#include "chat/mainpage/common/MainPageStyle.h"
#include "chat/mainpage/common/PageSession.h"
#include "core/config/UserConfig.h"
#include "sdk/pharox/Events.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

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

const std::array<SkillEntry, 2> kEntries{{
    {MainSkillCard::VoiceChanger, "变声", ":/Lumiaro/resources/main_voice_changer.png",
     ":/Lumiaro/resources/main_voice_changer_hover.png", "4"},
    {MainSkillCard::MouthSubstitute, "嘴替", ":/Lumiaro/resources/main_speak.png",
     ":/Lumiaro/resources/main_speak_hover.png", "5"},
}};

}

MainSkillCard::MainSkillCard(AgentInfoManager& agents, QWidget* parent)
    : QWidget(parent)
    , m_agents(agents)
{
    qRegisterMetaType<MainSkillCard::SkillId>("MainSkillCard::SkillId");
    setObjectName(QStringLiteral("mainSkillCard"));
    setFixedSize(DesignScale::Scaler(this)(kSize));
    m_backgroundLabel = cardpictures::makeBackground(this);
    m_backgroundLabel->setGeometry(rect());
    applyBackground();
    buildButtons();
}

void MainSkillCard::applyBackground()
{
    cardpictures::showBackground(m_backgroundLabel, kBackground, kLogTag);
}

void MainSkillCard::placeButton(QPushButton* button, int index) const
{
    const DesignScale::Scaler px(this);
    button->setFixedSize(px(kButtonSize));
    button->move(px(kButtonLeft),
                 px(kButtonTop) + index * (px(kButtonGap) + px(kButtonSize.height())));
}

void MainSkillCard::buildButtons()
{
    const DesignScale::Scaler px(this);
    for (int i = 0; i < int(kEntries.size()); ++i) {
        const SkillEntry& entry = kEntries[i];
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("skillBtn_%1").arg(i));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(MainPageStyle::skillButton());
        button->setProperty("skillId", int(entry.id));
        placeButton(button, i);

        auto* layout = new QVBoxLayout(button);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(px(kSpacing));
        layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

        QLabel* icon = cardpictures::addIcon(button, px(kIconSide));
        layout->addWidget(icon, 0, Qt::AlignHCenter);

        auto* text = new QLabel(QString::fromUtf8(entry.caption), button);
        text->setObjectName(QStringLiteral("textLabel"));
        text->setAlignment(Qt::AlignCenter);
        text->setMinimumHeight(px(kFontPixels) + px(kSpacing));
        text->setFont(FontManager::font(1, px(kFontPixels)));
        text->setStyleSheet(MainPageStyle::skillCaption());
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(text, 0, Qt::AlignHCenter);

        cardpictures::loadPictures(button, icon, QString::fromUtf8(entry.icon),
                                   QString::fromUtf8(entry.hoverIcon));
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this,
                [this, id = entry.id] { emit skillClicked(id); });
    }
}

QPushButton* MainSkillCard::skillButton(int index) const
{
    return findChild<QPushButton*>(QStringLiteral("skillBtn_%1").arg(index),
                                   Qt::FindDirectChildrenOnly);
}

void MainSkillCard::relayout()
{
    const DesignScale::Scaler px(this);
    setFixedSize(px(kSize));
    applyBackground();
    static const QRegularExpression pattern(QStringLiteral("^skillBtn_(\\d+)$"));
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const QRegularExpressionMatch match = pattern.match(button->objectName());
        if (!match.hasMatch())
            continue;
        placeButton(button, match.captured(1).toInt());
        if (auto* icon = button->findChild<QLabel*>(QStringLiteral("iconLabel"))) {
            icon->setFixedSize(px(kIconSide), px(kIconSide));
            cardpictures::showButtonIcon(button, button->underMouse());
        }
        if (auto* text = button->findChild<QLabel*>(QStringLiteral("textLabel"))) {
            text->setMinimumHeight(px(kFontPixels) + px(kSpacing));
            text->setFont(FontManager::font(1, px(kFontPixels)));
        }
        if (QLayout* layout = button->layout()) {
            layout->setSpacing(px(kSpacing));
            layout->setGeometry(button->rect());
            layout->invalidate();
            layout->activate();
        }
    }
}

bool MainSkillCard::eventFilter(QObject* watched, QEvent* event)
{
    cardpictures::followPointer(watched, event);
    return QWidget::eventFilter(watched, event);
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
