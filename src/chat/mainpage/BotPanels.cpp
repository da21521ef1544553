/*
 * Builds and drives the controls that lie over the chat page, such as the name row, the ability
 * column, the pet panel and the update tip. `build` makes the name row and the column at once,
 * while the skill card, pet panel and tip are made when first needed. The page is the event filter
 * of the entries and of the skill card, so their hover handling depends on it passing events to
 * `filterEvent`. `relayout` places again what exists by then. Choices that concern other parts of
 * the program leave as signals, and clicks are reported with the page's session and parameters.
 */
#include "chat/mainpage/BotPanels.h"

#include "account/AgentInfoManager.h"
#include "account/AgentMaterialKeys.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/ChatSkinRoom.h"
#include "chat/mainpage/ChatTopBar.h"
#include "chat/mainpage/MainSkillCard.h"
#include "chat/mainpage/common/MainPageStyle.h"
#include "chat/mainpage/common/PageSession.h"
#include "core/log/Log.h"
#include "pet/views/MainPetContainer.h"
#include "pet/views/MainPetPanel.h"
#include "sdk/pharox/EventIds.h"
#include "sdk/pharox/Events.h"
#include "ui/controls/BotHoverButton.h"
#include "ui/hint/HoverHintBubble.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/strips/WindowBackWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/text/DuotoneTextLabel.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/IHostWindow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace lumiaro::chatpage {

namespace {

constexpr char kTag[] = "ChatMainPage";

/// The panels' places, in design pixels of a window 1920 wide.
namespace design {
constexpr int kNameLeft = 22;
constexpr int kNameTop = 110;
constexpr int kNameWidth = 235;
constexpr int kNameHeight = 60;
constexpr int kNameTextLeft = 62;
constexpr int kNameTextTop = 5;
constexpr int kNameFontPixels = 32;
constexpr int kNameLayerX = 8;
constexpr int kNameLayerY = 4;
constexpr int kNameShadow = 4;
constexpr int kFriendSide = 46;
constexpr int kSwitchSide = 48;
constexpr int kRowGap = 10;
constexpr int kFriendDrop = 2;
// The intimate button shares the name row's corner: it spans 102 to 170 from the top and the row
// 110 to 170, so the two would overlap if both were shown.
constexpr int kIntimateLeft = 22;
constexpr int kIntimateTop = 102;
constexpr int kIntimateWidth = 190;
constexpr int kIntimateHeight = 68;

constexpr int kSkillCardLeft = 126;
constexpr int kSkillCardTop = 440;
constexpr int kColumnLeft = 46;
constexpr int kColumnTop = 280;
constexpr int kColumnWidth = 78;
// Three entries at a pitch of 102 fill the 306 exactly, so a fourth entry needs a taller column.
constexpr int kColumnHeight = 306;
// 5 on the left, 68 for the entry and 5 on the right make up the column's 78.
constexpr int kEntryLeft = 5;
constexpr int kEntryPitch = 102;
constexpr int kEntryWidth = 68;
constexpr int kEntryHeight = 102;
constexpr int kEntryIconSide = 64;
constexpr int kEntryTextWidth = 64;
constexpr int kEntryTextHeight = 26;
constexpr int kEntryTextPixels = 18;
constexpr int kEntryMarginSide = 2;
constexpr int kEntryMarginTop = 4;
// Top margin, icon, caption and bottom margin add up to the entry's height: 4 + 64 + 26 + 8 = 102.
// Changing one of them means changing another.
constexpr int kEntryMarginBottom = 8;
constexpr int kEntryShadowOffset = 2;
constexpr int kEntryShadowBlur = 4;

constexpr int kPetCloseLeft = 426;
constexpr int kPetCloseIcon = 50;

constexpr double kTipScaleCap = 0.667;
constexpr int kTipWidth = 486;
constexpr int kTipHeight = 70;
constexpr int kTipMarginLeft = 28;
constexpr int kTipMarginTop = 22;
constexpr int kTipMarginRight = 24;
// The margins leave 70 - 22 - 16 = 32 for the content, which is the height of the buttons.
constexpr int kTipMarginBottom = 16;
constexpr int kTipRowHeight = 30;
constexpr int kTipRowSpacing = 6;
constexpr int kTipIcon = 18;
constexpr int kTipFontPixels = 18;
// The sum of both buttons and the space between them: 36 + 20 + 100.
constexpr int kTipButtonsWidth = 156;
constexpr int kTipButtonsHeight = 32;
constexpr int kTipButtonsSpacing = 20;
constexpr int kTipLaterWidth = 36;
constexpr int kTipInstallWidth = 100;
constexpr int kTipInstallRadius = 6;
/// Logical pixels, not scaled.
constexpr int kTipRightInset = 506;
constexpr int kTipTop = 50;
}

// One row of the ability column. `name` is the caption and also the base of the object names and
// of the style sheet's selector, so a new caption changes those as well. `id` selects the action
// on a click and is reported as the item.
struct AbilityEntry {
    const char* name;
    const char* normal;
    const char* hover;
    int id;
};

// The rows must stand in the order of their ids, starting with the id 1, because `abilityEntry`
// takes the id less one as the index.
constexpr AbilityEntry kEntries[] = {
    {"时刻", ":/Lumiaro/resources/main_clothes.png", ":/Lumiaro/resources/main_clothes_hover.png",
     BotPanels::Moments},
    {"桌宠", ":/Lumiaro/resources/main_pet.png", ":/Lumiaro/resources/main_pet_hover.png",
     BotPanels::DesktopPet},
    {"技能", ":/Lumiaro/resources/main_skill.png", ":/Lumiaro/resources/main_skill_hover.png",
     BotPanels::Skills},
};

constexpr char kNameBackground[] = ":/Lumiaro/resources/main_name_bg.png";
constexpr char kFriendIcon[] = ":/Lumiaro/resources/main_bot_friend.png";
constexpr char kFriendHover[] = ":/Lumiaro/resources/main_bot_friend_hover.png";
constexpr char kSwitchIcon[] = ":/Lumiaro/resources/main_bot_switch.png";
constexpr char kSwitchHover[] = ":/Lumiaro/resources/main_bot_switch_hover.png";
constexpr char kIntimateIcon[] = ":/Lumiaro/resources/main_intimate.png";
constexpr char kIntimateHover[] = ":/Lumiaro/resources/main_intimate_hover.png";
constexpr int kAgentAlphaBack = 51;
constexpr int kNameShadowAlpha = 76;
constexpr int kEntryShadowAlpha = 89;

// Latin-1 is enough for plain ASCII paths and keys. The Chinese captions would be garbled by it
// and go through `fromUtf8` instead.
QString res(const char* path)
{
    return QString::fromLatin1(path);
}

}

// Only keeps the page. The widgets come from `build`, which has to be called once the page can
// answer for its agents and its current agent.
BotPanels::BotPanels(ChatMainPage* page)
    : QObject(page)
    , m_page(page)
{
}

void BotPanels::build()
{
    buildNamePanel();
    buildAbilityColumn();
    // Needs the column built above, since it looks its button up among the entries.
    watchSkillEntry();
    setupPetContainer();
    connect(&m_page->agents(), &AgentInfoManager::agentInfoUpdated, this,
            [this](const QString& agentId) {
                // The signal tells of any agent's update, so those for characters other than the
                // page's current one are dropped.
                if (agentId != m_page->agentId())
                    return;
                writeLog(LogInfo, kTag, "onAgentInfoUpdated: agentId=%s",
                         agentId.toUtf8().constData());
                const QString name = m_page->agents().getDisplayName(agentId);
                if (!name.isEmpty())
                    setBotName(name);
                followHomeMaterials(agentId);
            });
}

// Takes over the room's background from the agent's home page materials. Having either a video or
// a picture is enough to go on; with neither, the page keeps what it shows.
void BotPanels::followHomeMaterials(const QString& agentId)
{
    AgentInfoManager& agents = m_page->agents();
    const QString page = res(AgentMaterialKeys::HomePage);
    const QString video =
        agents.getAgentMaterialUrl(agentId, page, res(AgentMaterialKeys::HomePageVideo));
    const QString picture =
        agents.getAgentMaterialUrl(agentId, page, res(AgentMaterialKeys::HomePagePic));
    writeLog(LogInfo, kTag, "onAgentInfoUpdated: homeVideoUrl=%s, homePicUrl=%s",
             video.toUtf8().constData(), picture.toUtf8().constData());
    if (video.isEmpty() && picture.isEmpty())
        return;
    // Comes before the test for a stored skin, so the page gets the new picture's address even
    // when the refresh below is skipped.
    m_page->adoptRoomBackground(picture);
    ChatSkinRoom* skins = m_page->skins();
    if (!skins)
        return;
    // A skin the user applied today stays on the page until it expires.
    if (skins->hasStoredSkinMedia()) {
        writeLog(LogInfo, kTag,
                 "onAgentInfoUpdated: skip ChatMainPage bg override (local random skin active)");
        return;
    }
    skins->refreshMainBackground();
}

// Builds the name row and its buttons at the page's present scale. `relayout` repeats the sizes
// and places later, so a change to a measure here has to be made there too.
void BotPanels::buildNamePanel()
{
    const DesignScale::Scaler px(m_page);
    m_nameContainer = new QWidget(m_page);
    m_nameContainer->setObjectName(QStringLiteral("botNameContainer"));
    m_nameContainer->setStyleSheet(MainPageStyle::nameContainer());
    m_nameContainer->setFixedSize(px(design::kNameWidth), px(design::kNameHeight));
    m_nameContainer->move(px(design::kNameLeft), px(design::kNameTop));

    m_nameBackground = new QLabel(m_nameContainer);
    m_nameBackground->setObjectName(QStringLiteral("botNameBgLabel"));
    m_nameBackground->setGeometry(QRect(QPoint(), m_nameContainer->size()));
    m_nameBackground->setPixmap(
        HiDpiIcon::LoadPixmap(res(kNameBackground), m_nameContainer->width(),
                              m_nameContainer->height(), m_page->devicePixelRatioF()));

    m_nameLabel = new DuotoneTextLabel(m_nameContainer);
    m_nameLabel->setObjectName(QStringLiteral("botNameLabel"));
    m_nameLabel->setFrontColor(Palette::kChatNameFront);
    m_nameLabel->setBackColor(Palette::withAlpha(Palette::kWhite, kAgentAlphaBack));
    m_nameLabel->setLayerOffset(px(design::kNameLayerX), px(design::kNameLayerY));
    m_nameLabel->setBackLayerEnabled(false);

    m_friendButton = new QPushButton(m_nameContainer);
    m_friendButton->setObjectName(QStringLiteral("botFriendBtn"));
    m_friendButton->setCursor(Qt::PointingHandCursor);
    m_friendButton->setFixedSize(px(design::kFriendSide), px(design::kFriendSide));
    HiDpiIcon::Apply(m_friendButton, res(kFriendIcon), res(kFriendHover), m_friendButton->width(),
                     m_friendButton->height(), m_page->devicePixelRatioF());

    m_switchButton = new QPushButton(m_nameContainer);
    m_switchButton->setObjectName(QStringLiteral("botSwitchBtn"));
    m_switchButton->setCursor(Qt::PointingHandCursor);
    m_switchButton->setFixedSize(px(design::kSwitchSide), px(design::kSwitchSide));
    HiDpiIcon::Apply(m_switchButton, res(kSwitchIcon), res(kSwitchHover), m_switchButton->width(),
                     m_switchButton->height(), m_page->devicePixelRatioF());
    connect(m_switchButton, &QPushButton::clicked, this, [this] {
        writeLog(LogInfo, kTag, "切换Bot按钮被点击");
        // Reported before the signal, so that nothing a directly connected listener does can
        // change the session the click is reported with.
        reportClick(ElementId::BotChangeBtn, PageId::BotChatPage, chatPageSession(m_page),
                    m_page->extraParams());
        emit botSelectionRequested();
    });
    m_switchHint = new HoverHintBubble(m_page);
    m_switchHint->attach(m_switchButton, QStringLiteral("切换角色"), {}, false,
                         HoverHintBubble::Alignment::BottomCenter);
    // Runs once both buttons exist, because it places them as well as the name.
    layoutBotNameRow();
    connect(m_friendButton, &QPushButton::clicked, this, [this] {
        writeLog(LogInfo, kTag, "添加Bot为YQ好友按钮被点击");
        // The name is asked for at the click and not captured, so the request names the character
        // the page has by then.
        emit addFriendRequested(m_page->agents().getDisplayName(m_page->agentId()));
    });

    // A child of the page and not of the name container: it starts 8 design pixels above the
    // container, which would clip it.
    m_intimateButton = new QPushButton(m_nameContainer->parentWidget());
    m_intimateButton->setObjectName(QStringLiteral("intimateBtn"));
    m_intimateButton->setCursor(Qt::PointingHandCursor);
    m_intimateButton->setFixedSize(px(design::kIntimateWidth), px(design::kIntimateHeight));
    m_intimateButton->move(px(design::kIntimateLeft), px(design::kIntimateTop));
    HiDpiIcon::Apply(m_intimateButton, res(kIntimateIcon), res(kIntimateHover),
                     m_intimateButton->width(), m_intimateButton->height(),
                     m_page->devicePixelRatioF());
    m_intimateButton->hide();
    connect(m_intimateButton, &QPushButton::clicked, this, [this] {
        writeLog(LogInfo, kTag, "亲密空间被点击");
        emit botSelectionRequested();
    });
}

// Fits the name into the container and hangs the friend button on the end of the text. It runs
// after a new name as well as after a new scale, since both change the text's width.
void BotPanels::layoutBotNameRow()
{
    if (!m_nameContainer || !m_nameLabel)
        return;
    const DesignScale::Scaler px(m_page);
    const int x0 = px(design::kNameTextLeft);
    const int y0 = px(design::kNameTextTop);
    m_nameLabel->setFont(FontManager::font(7, px(design::kNameFontPixels)));
    m_nameLabel->setLayerOffset(px(design::kNameLayerX), px(design::kNameLayerY));
    if (QGraphicsDropShadowEffect* shadow = m_nameLabel->shadow()) {
        shadow->setOffset(0, px(design::kNameShadow));
        shadow->setBlurRadius(px(design::kNameShadow));
        shadow->setColor(Palette::withAlpha(Palette::kBlack, kNameShadowAlpha));
    }
    // At scale 1 the text gets 235 - 62 = 173, or 117 once the friend button and its gap are taken
    // off.
    int maxWidth = m_nameContainer->width() - x0;
    // `isHidden` is true only after an explicit hide. `isVisible` would also be false while the
    // page itself is not shown yet, and the button's room would then be left out.
    if (m_friendButton && !m_friendButton->isHidden())
        maxWidth -= px(design::kFriendSide) + px(design::kRowGap);
    m_nameLabel->setMaxTextWidth(std::max(1, maxWidth));
    m_nameLabel->move(x0, y0);
    m_nameLabel->adjustSize();
    if (!m_friendButton)
        return;
    const int f = px(design::kFriendSide);
    const int h = QFontMetrics(m_nameLabel->font()).height();
    const int y = y0 + px(design::kFriendDrop) + (h - f) / 2;
    m_friendButton->setFixedSize(f, f);
    // Reads the text's width after the limit was set above. A name at the full 117 puts the button
    // at 62 + 10 + 117 = 189, so it ends at 235, the container's edge.
    m_friendButton->move(x0 + px(design::kRowGap) + m_nameLabel->textWidth(), y);
    if (m_switchButton) {
        const int j = px(design::kSwitchSide);
        m_switchButton->setFixedSize(j, j);
        // The switch button stands left of the text, from 10 to 58 at scale 1, where the text
        // starts at 62. Being 2 larger than the friend button it starts 1 higher to share its
        // centre, and then 1 more: with y = 5 it lands at 3.
        m_switchButton->move(px(design::kRowGap), (f - j) / 2 + y - 1);
    }
}

// Shows a new name and tells listeners. An empty or unchanged name changes nothing and sends no
// signal, so repeated updates of the agent stay quiet.
void BotPanels::setBotName(const QString& name)
{
    if (!m_nameLabel || name.isEmpty() || m_nameLabel->text() == name)
        return;
    m_nameLabel->setText(name);
    layoutBotNameRow();
    updateFriendButtonHint(name);
    writeLog(LogInfo, kTag, "Bot 名字已更新: %s", name.toUtf8().constData());
    // Sent last, so that a listener asking for `botName` gets the new name and finds the row laid
    // out.
    emit botNameChanged(name);
}

QString BotPanels::botName() const
{
    return m_nameLabel ? m_nameLabel->text() : QString();
}

// The bubble is made with the first name, as its text needs one. Later names only replace the
// text, so one bubble serves the button throughout.
void BotPanels::updateFriendButtonHint(const QString& name)
{
    if (!m_friendButton || name.isEmpty())
        return;
    const QString text = QStringLiteral("添加%1好友，在手机上也能聊天").arg(name);
    if (m_friendHint) {
        m_friendHint->setHintText(m_friendButton, text);
        return;
    }
    m_friendHint = new HoverHintBubble(m_page);
    m_friendHint->attach(m_friendButton, text, {}, false, HoverHintBubble::Alignment::BottomCenter);
}

// Builds one button for each row of the table, with an icon and a caption as child labels. What
// `filterEvent` and `relayoutAbilityEntry` need later is kept in dynamic properties, so the button
// alone leads to its labels and pictures.
void BotPanels::buildAbilityColumn()
{
    const DesignScale::Scaler px(m_page);
    reportExpose(ElementId::FunctionCard, PageId::BotChatPage, chatPageSession(m_page),
                 m_page->extraParams());
    m_abilityColumn = new QWidget(m_page);
    m_abilityColumn->setObjectName(QStringLiteral("botAbilityContainer"));
    m_abilityColumn->setStyleSheet(MainPageStyle::abilityColumn());
    m_abilityColumn->setFixedSize(px(design::kColumnWidth), px(design::kColumnHeight));
    m_abilityColumn->move(px(design::kColumnLeft), px(design::kColumnTop));
    for (int i = 0; i < int(std::size(kEntries)); ++i) {
        const AbilityEntry& entry = kEntries[i];
        const QString name = QString::fromUtf8(entry.name);
        auto* button = new QPushButton(m_abilityColumn);
        button->setObjectName(name);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("abilityId", entry.id);
        button->setStyleSheet(MainPageStyle::entryButton(name));
        auto* icon = new QLabel(button);
        icon->setObjectName(name + QStringLiteral("Icon"));
        // The keys end in `Res` for paths; `relayoutAbilityEntry` stores the scaled pictures
        // beside them under keys ending in `Pix`.
        icon->setProperty("normalRes", res(entry.normal));
        icon->setProperty("hoverRes", res(entry.hover));
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(MainPageStyle::entryIcon());
        // The labels cover most of the button. Letting the mouse through keeps the clicks going to
        // the button.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* text = new QLabel(name, button);
        text->setObjectName(name + QStringLiteral("Text"));
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(MainPageStyle::entryCaption());
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* shadow = new QGraphicsDropShadowEffect(text);
        shadow->setColor(Palette::withAlpha(Palette::kBlack, kEntryShadowAlpha));
        // The label takes ownership of the effect, and `relayoutAbilityEntry` finds it again
        // through the label.
        text->setGraphicsEffect(shadow);
        auto* layout = new QVBoxLayout(button);
        layout->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        layout->addWidget(text, 0, Qt::AlignHCenter);
        // Without this attribute Qt sends no hover events to the button, and the icon swap in
        // `filterEvent` reacts to those alone.
        button->setAttribute(Qt::WA_Hover);
        button->installEventFilter(m_page);
        // Stored as `QObject*` and read back as exactly that type before the cast to a label. Both
        // properties must be set before the entry is laid out below.
        button->setProperty("abilityIcon", QVariant::fromValue<QObject*>(icon));
        button->setProperty("abilityText", QVariant::fromValue<QObject*>(text));
        connect(button, &QPushButton::clicked, this,
                [this, id = entry.id] { onAbilityClicked(id); });
        // Appended first, because the layout call finds the button by its index in the list.
        m_entries.append(button);
        relayoutAbilityEntry(i);
    }
}

QPushButton* BotPanels::abilityEntry(Ability ability) const
{
    // Id 1 is index 0. An id outside the list, or a call before the column is built, gives null,
    // so callers have to check.
    const int index = int(ability) - 1;
    return index >= 0 && index < m_entries.size() ? m_entries[index] : nullptr;
}

// Sizes one entry for the present scale and renders both of its pictures again. An index without a
// button is ignored.
void BotPanels::relayoutAbilityEntry(int index)
{
    QPushButton* button = m_entries.value(index);
    if (!button)
        return;
    const DesignScale::Scaler px(m_page);
    button->setFixedSize(px(design::kEntryWidth), px(design::kEntryHeight));
    // The product is scaled as a whole, so rounding does not add up from entry to entry. At scale
    // 0.67 the third entry lies at 136.68 before rounding, while twice a rounded pitch of 68 would
    // give 136.
    button->move(px(design::kEntryLeft), px(index * design::kEntryPitch));
    auto* icon = qobject_cast<QLabel*>(button->property("abilityIcon").value<QObject*>());
    auto* text = qobject_cast<QLabel*>(button->property("abilityText").value<QObject*>());
    if (icon) {
        const int side = px(design::kEntryIconSide);
        icon->setFixedSize(side, side);
        const double ratio = icon->devicePixelRatioF();
        for (const char* kind : {"normal", "hover"}) {
            // The property's name is put together from the kind, so `hover` reads `hoverRes` and
            // below writes `hoverPix`.
            const QString path = icon->property((QByteArray(kind) + "Res").constData()).toString();
            if (!path.isEmpty()) {
                icon->setProperty((QByteArray(kind) + "Pix").constData(),
                                  HiDpiIcon::LoadPixmap(path, side, side, ratio));
            }
        }
        // An entry under the pointer keeps its hover picture through a relayout; otherwise it
        // would show the normal one until the pointer left and came back.
        const QPixmap shown =
            icon->property(button->underMouse() ? "hoverPix" : "normalPix").value<QPixmap>();
        if (!shown.isNull())
            icon->setPixmap(shown);
    }
    if (text) {
        text->setFixedSize(px(design::kEntryTextWidth), px(design::kEntryTextHeight));
        text->setFont(FontManager::font(1, px(design::kEntryTextPixels)));
        if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(text->graphicsEffect())) {
            shadow->setOffset(0, px(design::kEntryShadowOffset));
            shadow->setBlurRadius(px(design::kEntryShadowBlur));
        }
    }
    if (auto* layout = qobject_cast<QVBoxLayout*>(button->layout())) {
        layout->setContentsMargins(px(design::kEntryMarginSide), px(design::kEntryMarginTop),
                                   px(design::kEntryMarginSide), px(design::kEntryMarginBottom));
        layout->setSpacing(0);
        // Margins and child sizes have changed, so the cached layout is dropped and applied at
        // once instead of with a later event.
        layout->invalidate();
        layout->activate();
    }
}

void BotPanels::watchSkillEntry()
{
    if (QPushButton* entry = abilityEntry(Skills))
        entry->setAttribute(Qt::WA_Hover);
}

// Makes the card on the first call and returns the same one afterwards. A fresh card is hidden.
MainSkillCard* BotPanels::skillCard()
{
    if (!m_skillCard)
        buildSkillCard();
    return m_skillCard;
}

void BotPanels::buildSkillCard()
{
    const DesignScale::Scaler px(m_page);
    m_skillCard = new MainSkillCard(m_page->agents(), m_page);
    m_skillCard->move(px(design::kSkillCardLeft), px(design::kSkillCardTop));
    m_skillCard->hide();
    m_skillCard->setAttribute(Qt::WA_Hover);
    m_skillCard->installEventFilter(m_page);
    connect(m_skillCard, &MainSkillCard::skillClicked, this,
            [this](MainSkillCard::SkillId id) { onSkillClicked(int(id)); });
    // The card is hidden after a delay, not at once, because the pointer has to cross a gap: at
    // scale 1 the entry ends at 46 + 5 + 68 = 119 and the card starts at 126. Reaching the card in
    // time stops the timer.
    m_skillCardHideTimer = new QTimer(this);
    m_skillCardHideTimer->setSingleShot(true);
    m_skillCardHideTimer->setInterval(kSkillCardHideMs);
    connect(m_skillCardHideTimer, &QTimer::timeout, m_skillCard, &QWidget::hide);
}

// Reports the chosen skill and shows a notice that the function is still being prepared. A skill
// other than the two named here is reported with an empty item.
void BotPanels::onSkillClicked(int skill)
{
    ReportParams params = m_page->extraParams();
    params["item_id"] = skill == MainSkillCard::VoiceChanger      ? "4"
                        : skill == MainSkillCard::MouthSubstitute ? "5"
                                                                  : "";
    reportClick(ElementId::FunctionBtn, PageId::BotChatPage, chatPageSession(m_page), params);
    ToastWidget::show(m_page, QStringLiteral("功能准备中，敬请期待"), 3000);
}

bool BotPanels::skillCardHidePending() const
{
    // True only between the pointer's leaving and the timer's end. Before the card is first made
    // there is no timer, which counts as not pending.
    return m_skillCardHideTimer && m_skillCardHideTimer->isActive();
}

// Shows the skill card while the pointer is on its entry or on the card itself, and starts the
// delayed hiding when it leaves either. Hover and plain enter or leave events are treated alike;
// getting both for one move merely starts or stops the timer again.
void BotPanels::filterSkillCardHover(QObject* watched, QEvent::Type type)
{
    const bool enter = type == QEvent::HoverEnter || type == QEvent::Enter;
    const bool leave = type == QEvent::HoverLeave || type == QEvent::Leave;
    if (!enter && !leave)
        return;
    const bool onEntry = watched == abilityEntry(Skills);
    // Events of other watched widgets, such as the other two entries, end here.
    if (!onEntry && (!m_skillCard || watched != m_skillCard))
        return;
    // The card comes with the pointer's first visit to its entry.
    if (!m_skillCard && leave)
        return;
    // From here on both the card and its timer exist, so neither needs a check.
    skillCard();
    if (leave) {
        m_skillCardHideTimer->start();
        return;
    }
    // Cancels a hiding begun when the pointer left the entry for the card, or the card for the
    // entry.
    m_skillCardHideTimer->stop();
    if (onEntry) {
        const DesignScale::Scaler px(m_page);
        m_skillCard->move(px(design::kSkillCardLeft), px(design::kSkillCardTop));
    }
    m_skillCard->show();
    m_skillCard->raise();
}

// Handles the hover events of the widgets filtered by the page. The result is false on every path,
// so the widget still gets the event itself.
bool BotPanels::filterEvent(QObject* watched, QEvent* event)
{
    filterSkillCardHover(watched, event->type());
    if (event->type() != QEvent::HoverEnter && event->type() != QEvent::HoverLeave)
        return false;
    // A widget without this property, such as the skill card, yields null here and has no icon to
    // swap.
    auto* icon = qobject_cast<QLabel*>(watched->property("abilityIcon").value<QObject*>());
    if (!icon)
        return false;
    const QPixmap pixmap =
        icon->property(event->type() == QEvent::HoverEnter ? "hoverPix" : "normalPix")
            .value<QPixmap>();
    // A picture that could not be loaded leaves the present one in place instead of blanking the
    // entry.
    if (!pixmap.isNull())
        icon->setPixmap(pixmap);
    return false;
}

// Acts on a click on an entry and reports it with the id as text. The pet entry toggles its panel,
// while the skills entry does nothing but log, as its card follows the pointer.
void BotPanels::onAbilityClicked(int ability)
{
    switch (ability) {
    case Moments:
        writeLog(LogInfo, kTag, "时刻控件被点击");
        emit skinPageRequested();
        break;
    case DesktopPet:
        writeLog(LogInfo, kTag, "桌宠控件被点击");
        if (m_petPanel && m_petPanel->isVisible())
            closePetPanel();
        else
            openPetPanel();
        break;
    case Skills:
        writeLog(LogInfo, kTag, "技能控件被点击");
        break;
    default:
        break;
    }
    ReportParams params = m_page->extraParams();
    params["item_id"] = std::to_string(ability);
    reportClick(ElementId::FunctionBtn, PageId::BotChatPage, chatPageSession(m_page), params);
}

// Reads the pet switch's state and the current agent's two pet pictures. No widget is made here:
// `buildPetPanel` uses these values when the panel is first asked for, so this has to run before
// that.
void BotPanels::setupPetContainer()
{
    m_petSwitchChecked = UserConfig::isFloatWindowVisible();
    AgentInfoManager& agents = m_page->agents();
    const QString agent = m_page->agentId();
    m_petCartoon = agents.getAgentMaterialUrl(agent, QStringLiteral("float_page"),
                                              QStringLiteral("float_live2d_first_frame"));
    m_petComic = agents.getAgentMaterialUrl(agent, QStringLiteral("float_page"),
                                            QStringLiteral("float_max"));
    writeLog(LogInfo, kTag, "当前Bot: %s 的桌宠形象, 卡通 = %s, 漫画 = %s",
             agents.getDisplayName(agent).toUtf8().constData(), m_petCartoon.toUtf8().constData(),
             m_petComic.toUtf8().constData());
}

MainPetPanel* BotPanels::petPanel()
{
    if (!m_petPanel)
        buildPetPanel();
    return m_petPanel;
}

void BotPanels::setPetSwitchChecked(bool checked)
{
    // Kept even without a panel, so that one built later starts in the right state.
    m_petSwitchChecked = checked;
    if (m_petPanel)
        m_petPanel->setPetSwitchChecked(checked);
}

void BotPanels::buildPetPanel()
{
    m_petPanel = new MainPetPanel(m_page);
    m_petPanel->setObjectName(QStringLiteral("petPanel"));
    m_petPanel->relayout();
    m_petPanel->hide();
    // Set before the connection below, so that taking over the stored state cannot go out as a
    // toggle by the user.
    m_petPanel->setPetSwitchChecked(m_petSwitchChecked);
    connect(m_petPanel, &MainPetPanel::petSwitchToggled, this, &BotPanels::petSwitchToggled);

    if (!m_petPanel->styleContainer()) {
        auto* container = new MainPetContainer(m_petCartoon, m_petComic, m_petPanel);
        container->setObjectName(QStringLiteral("petContainer"));
        // The functions are kept by the container and may run later. The guarded pointers become
        // null once the page is destroyed, and the answer is then an empty session or empty
        // parameters.
        container->setReportContext({[page = QPointer<ChatMainPage>(m_page)] {
                                         return page ? chatPageSession(page) : std::string();
                                     },
                                     [page = QPointer<ChatMainPage>(m_page)] {
                                         return page ? page->extraParams() : ReportParams{};
                                     }});
        m_petPanel->setStyleContainer(container);
    }
    connect(m_petPanel, &MainPetPanel::styleSelected, this, &BotPanels::petStyleSelected);
    connect(m_petPanel, &MainPetPanel::outsideClicked, this, &BotPanels::onOutsideClick);

    // A child of the page, not of the pet panel, so it does not appear, vanish or move with the
    // panel. Opening, closing and relayout each have to handle it separately.
    m_petClose = new WindowBackWidget(m_page);
    m_petClose->setObjectName(QStringLiteral("petCloseWidget"));
    m_petClose->setBackIcon(QStringLiteral(":/Lumiaro/resources/main_back_icon.png"));
    m_petClose->setCursor(Qt::PointingHandCursor);
    if (BotHoverButton* button = m_petClose->backButton()) {
        button->setScaleOnHover(false);
        button->setStyleSheet(MainPageStyle::petCloseButton());
    }
    m_petClose->setHoverBackground(false);
    m_petClose->setBackHoverIcon(QStringLiteral(":/Lumiaro/resources/main_back_icon_hover.png"));
    m_petClose->setBackIconSize(design::kPetCloseIcon);
    connect(m_petClose, &WindowBackWidget::backClicked, this, &BotPanels::closePetPanel);
    m_petClose->hide();
    relayoutPetCloseWidget();
}

void BotPanels::relayoutPetCloseWidget()
{
    if (!m_petClose)
        return;
    const double scale = DesignScale::scale(m_page);
    m_petClose->setScale(scale);
    m_petClose->updateLayout();
    // The preferred size is read only after the scale and the layout are updated, and the vertical
    // centring below relies on the size set here. A widget 50 high on a page of 1080 goes to 515.
    m_petClose->setFixedSize(m_petClose->preferredSize());
    m_petClose->move(DesignScale::Scaler(scale)(design::kPetCloseLeft),
                     (m_page->height() - m_petClose->height()) / 2);
}

QWidget* BotPanels::homeButton() const
{
    ChatTopBar* top = m_page->topBar();
    // Null when the page has no top bar; the loops that use the result skip null widgets.
    return top ? top->homeButton() : nullptr;
}

// Shows the pet panel in place of the usual controls, building it on first use. It is laid out and
// raised before the others are hidden.
void BotPanels::openPetPanel()
{
    petPanel();
    reportExpose(ElementId::DesktopPetWindow, PageId::BotChatPage, chatPageSession(m_page),
                 m_page->extraParams());
    m_petPanel->relayout();
    m_petPanel->show();
    m_petPanel->raise();
    // The widgets that give way to the panel. `closePetPanel` shows the same list again, so a
    // widget added here must be added there or it stays hidden.
    for (QWidget* widget : {m_nameContainer, m_abilityColumn, m_gamesCard.data(), homeButton()}) {
        if (widget)
            widget->hide();
    }
    if (m_petClose) {
        m_petClose->show();
        // Raised after the panel, which would otherwise lie above it.
        m_petClose->raise();
    }
}

void BotPanels::closePetPanel()
{
    if (m_petPanel)
        m_petPanel->hide();
    for (QWidget* widget : {m_nameContainer, m_abilityColumn, m_gamesCard.data(), homeButton()}) {
        if (widget)
            widget->show();
    }
    if (m_petClose)
        m_petClose->hide();
}

void BotPanels::onOutsideClick(QPoint globalPos)
{
    if (QPushButton* entry = abilityEntry(DesktopPet)) {
        // A click within the pet entry's rectangle does not close the panel here. That entry
        // toggles the panel itself, and if it were closed first the toggle would open it again.
        if (QRect(entry->mapToGlobal(QPoint()), entry->size()).contains(globalPos))
            return;
    }
    closePetPanel();
}

// Brings the panels to the page's present scale and size. Those made on demand are skipped until
// they exist, as they take the scale of their time when built.
void BotPanels::relayout()
{
    const DesignScale::Scaler px(m_page);
    if (m_nameContainer) {
        m_nameContainer->setFixedSize(px(design::kNameWidth), px(design::kNameHeight));
        m_nameContainer->move(px(design::kNameLeft), px(design::kNameTop));
        m_nameBackground->setGeometry(QRect(QPoint(), m_nameContainer->size()));
        m_nameBackground->setPixmap(
            HiDpiIcon::LoadPixmap(res(kNameBackground), m_nameContainer->width(),
                                  m_nameContainer->height(), m_page->devicePixelRatioF()));
        layoutBotNameRow();
        // Follows `layoutBotNameRow`, which has just given both buttons the sizes these icons are
        // fitted to.
        HiDpiIcon::ApplyAutoSized(m_friendButton, res(kFriendIcon), res(kFriendHover));
        HiDpiIcon::ApplyAutoSized(m_switchButton, res(kSwitchIcon), res(kSwitchHover));
    }
    if (m_abilityColumn) {
        m_abilityColumn->setFixedSize(px(design::kColumnWidth), px(design::kColumnHeight));
        m_abilityColumn->move(px(design::kColumnLeft), px(design::kColumnTop));
    }
    for (int i = 0; i < m_entries.size(); ++i)
        relayoutAbilityEntry(i);
    if (m_skillCard) {
        m_skillCard->relayout();
        m_skillCard->move(px(design::kSkillCardLeft), px(design::kSkillCardTop));
    }
    if (m_petPanel)
        m_petPanel->relayout();
    relayoutPetCloseWidget();
}

// Shows the tip about an available update and reports it. While the tip is visible a further call
// does nothing, not even report. The two functions are bound when the widget is built, and
// `hideUpdateTip` drops that widget, so the next call after it binds its own.
void BotPanels::showUpdateTip(std::function<void()> onLater, std::function<void()> onInstall)
{
    if (m_updateTip && m_updateTip->isVisible())
        return;
    const int updatePage = static_cast<int>(PageId::AppUpdate);
    reportExpose(ElementId::OptionalUpdateToast, PageId::AppUpdate,
                 IHostWindow::pageSessionIn(m_page, updatePage));
    // The tip follows the page's scale only up to the cap: a page at scale 1 still gets a tip of
    // about 486 * 0.667 = 324 wide, while one at 0.5 gets 243.
    const DesignScale::Scaler px(std::min(DesignScale::scale(m_page), design::kTipScaleCap));
    if (!m_updateTip) {
        auto* tip = new QWidget(m_page);
        tip->setFixedSize(px(design::kTipWidth), px(design::kTipHeight));
        tip->setAttribute(Qt::WA_TranslucentBackground);
        tip->setAutoFillBackground(false);
        auto* background = new QLabel(tip);
        background->setGeometry(QRect(QPoint(), tip->size()));
        const double ratio = background->devicePixelRatioF();
        // Scaled to physical pixels and then marked with the ratio, so the picture covers the
        // tip's logical size and stays sharp on a dense display.
        QPixmap picture =
            QPixmap(QStringLiteral(":/Lumiaro/resources/update_tip_bg.png"))
                .scaled(tip->size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
        background->setPixmap(picture);
        background->lower();
        tip->setContentsMargins(px(design::kTipMarginLeft), px(design::kTipMarginTop),
                                px(design::kTipMarginRight), px(design::kTipMarginBottom));
        auto* outer = new QHBoxLayout(tip);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);

        auto* left = new QWidget(tip);
        left->setFixedHeight(px(design::kTipRowHeight));
        auto* leftLayout = new QHBoxLayout(left);
        leftLayout->setContentsMargins(0, 0, 0, 0);
        leftLayout->setSpacing(px(design::kTipRowSpacing));
        auto* icon = new QLabel(left);
        icon->setFixedSize(px(design::kTipIcon), px(design::kTipIcon));
        QPixmap iconPicture =
            QPixmap(QStringLiteral(":/Lumiaro/resources/update_download_icon.png"))
                .scaled(icon->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        iconPicture.setDevicePixelRatio(ratio);
        icon->setPixmap(iconPicture);
        auto* text = new QLabel(QStringLiteral("有新的更新可用"), left);
        text->setStyleSheet(MainPageStyle::updateTipText(px(design::kTipFontPixels)));
        leftLayout->addWidget(icon);
        leftLayout->addWidget(text);
        leftLayout->addStretch();
        outer->addWidget(left);
        // The stretch takes the spare width, which keeps the text at the left and the buttons at
        // the right.
        outer->addStretch();

        auto* buttons = new QWidget(tip);
        buttons->setFixedSize(px(design::kTipButtonsWidth), px(design::kTipButtonsHeight));
        auto* buttonLayout = new QHBoxLayout(buttons);
        buttonLayout->setContentsMargins(0, 0, 0, 0);
        buttonLayout->setSpacing(px(design::kTipButtonsSpacing));
        auto* later = new QPushButton(QStringLiteral("稍后"), buttons);
        later->setObjectName(QStringLiteral("updateTipLaterBtn"));
        later->setFixedSize(px(design::kTipLaterWidth), px(design::kTipButtonsHeight));
        later->setStyleSheet(MainPageStyle::updateTipLater(px(design::kTipFontPixels)));
        auto* install = new QPushButton(QStringLiteral("立即安装"), buttons);
        install->setObjectName(QStringLiteral("updateTipInstallBtn"));
        install->setFixedSize(px(design::kTipInstallWidth), px(design::kTipButtonsHeight));
        install->setStyleSheet(MainPageStyle::updateTipInstall(px(design::kTipFontPixels),
                                                               px(design::kTipInstallRadius)));
        buttonLayout->addWidget(later);
        buttonLayout->addWidget(install);
        outer->addWidget(buttons);

        const QPointer<ChatMainPage> page(m_page);
        // Wraps a callback for a button. Without a callback the click is neither reported nor
        // acted on. Everything is captured by value because the click comes long after this call,
        // and the page is held by a guarded pointer in case it is gone by then.
        auto action = [page, updatePage](std::function<void()> callable, ElementId element) {
            return [page, updatePage, callable, element] {
                if (!callable)
                    return;
                reportClick(element, PageId::AppUpdate,
                            page ? IHostWindow::pageSessionIn(page, updatePage) : std::string());
                // Called after the report, since the callback may hide the tip or leave the page.
                callable();
            };
        };
        // With the tip as context, the connection ends when the tip is destroyed.
        connect(later, &QPushButton::clicked, tip,
                action(std::move(onLater), ElementId::OptionalUpdateToastCancelBtn));
        connect(install, &QPushButton::clicked, tip,
                action(std::move(onInstall), ElementId::OptionalUpdateToastInstallBtn));
        m_updateTip = tip;
    }
    // The inset runs from the page's right edge to the tip's left edge: on a page 1920 wide the
    // tip starts at 1414. The place is worked out on each showing, so a tip shown again fits the
    // page's new width.
    m_updateTip->move(m_page->width() - design::kTipRightInset, design::kTipTop);
    m_updateTip->show();
    m_updateTip->raise();
    writeLog(LogInfo, kTag, "版本升级提示窗口被展示");
}

void BotPanels::hideUpdateTip()
{
    if (!m_updateTip)
        return;
    m_updateTip->hide();
    // Deletion waits for the event loop because this may be called from the tip's own button,
    // whose click handler is still running. The pointer is cleared at once, so a call to show the
    // tip in the meantime builds a new one.
    m_updateTip->deleteLater();
    m_updateTip = nullptr;
    writeLog(LogInfo, kTag, "版本升级提示窗口隐藏");
}

}
