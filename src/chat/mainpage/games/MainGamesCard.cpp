/*
 * Shows the first few known games as tiles, with a retry button for a failed fetch, a button for
 * more games and a play area handed in from outside. The game list manager drives the content: its
 * update signal rebuilds the tiles and its failure signal decides between keeping them and
 * offering a retry. Clicks leave the card as signals, and the play state is only read, for event
 * reports. relayout() applies the current scale to existing widgets, while buildGameButtons()
 * replaces the tiles only when a key made from their content has changed.
 */
#include "chat/mainpage/games/MainGamesCard.h"

#include "account/AgentInfoManager.h"
#include "chat/mainpage/common/CardButton.h"
#include "chat/mainpage/common/PageSession.h"
#include "chat/mainpage/games/GamesStyle.h"
#include "chat/mainpage/play/GamePlayAreaView.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/GameListManager.h"
#include "sdk/pharox/Events.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/text/ElideLabel.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace lumiaro {

namespace {

constexpr const char* kLogTag = "MainGamesCard";
constexpr QRect kPlayArea{0, 0, 400, 76};
constexpr int kPlayAreaBand = 40;
// The system permission tab of the settings page.
constexpr int kPermissionTab = 1;
// Three tiles and two gaps fill this width exactly: 3 * 100 + 2 * 10 = 320. The container starts
// where the play area ends, at 76, and ends at 206, 6 above the button for more games.
constexpr QSize kContainerSize{320, 130};
constexpr int kContainerTop = 76;
constexpr QSize kRetrySize{156, 86};
constexpr int kRetryTop = 86;
constexpr QSize kMoreSize{320, 32};
constexpr int kMoreTop = 212;
constexpr QSize kMoreContentSize{96, 24};
constexpr QRect kMoreLabel{4, 0, 68, 24};
constexpr int kMoreIconSize = 18;
constexpr int kMoreFontSize = 16;
constexpr QSize kButtonSize{100, 130};
constexpr int kIconSize = 100;
constexpr int kButtonSpacing = 10;
constexpr int kNameSpacing = 4;
constexpr int kNameFontSize = 16;
// The text box of the "更多游戏" gradient: the font's height is this share of it, and its top lies
// this share of it below the ascent.
constexpr qreal kGradientTextShare = 0.6224;
constexpr qreal kGradientTopShift = 0.0724;

const QString kBackground = QStringLiteral(":/Lumiaro/resources/main_game_bg.png");
const QString kRetryIcon = QStringLiteral(":/Lumiaro/resources/main_game_retry.png");
const QString kMoreIcon = QStringLiteral(":/Lumiaro/resources/main_game_more_icon.png");
const QString kMoreBackground = QStringLiteral(":/Lumiaro/resources/main_game_more_bg.png");
const QString kMoreBackgroundHover =
    QStringLiteral(":/Lumiaro/resources/main_game_more_bg_hover.png");

// Despite the x in its name it also serves vertical positions: content 24 high in a button 32 high
// starts at 4.
int centredX(int outer, int inner)
{
    return (outer - inner) / 2;
}

/// "更多游戏" in a vertical gradient that spans the glyphs rather than the label, centred on the
/// label's middle.
class MoreGamesText : public QLabel {
public:
    MoreGamesText(const QString& text, QWidget* parent, QColor top, QColor bottom)
        : QLabel(text, parent)
        , m_top(std::move(top))
        , m_bottom(std::move(bottom))
    {
    }

protected:
    // Centres ascent plus descent on the label's height. With ascent 15, descent 5 and height 24,
    // the baseline is (15 + 24 - 5) / 2 = 17 and the glyph box runs from 2 to 22. The gradient box
    // is 20 / 0.6224 = 32.1 high and starts at 17 - 15 + 0.0724 * 32.1 = 4.3; above that the top
    // colour simply continues.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setFont(font());
        const QFontMetricsF metrics(font());
        const qreal ascent = metrics.ascent();
        const qreal descent = metrics.descent();
        const qreal baseline = (ascent + height() - descent) * 0.5;
        const qreal box = (ascent + descent) / kGradientTextShare;
        const qreal top = baseline - ascent + kGradientTopShift * box;
        QLinearGradient gradient(0, top, 0, top + box);
        gradient.setColorAt(0, m_top);
        gradient.setColorAt(1, m_bottom);
        painter.setPen(QPen(QBrush(gradient), 1));
        // Draws from a baseline point, so the label's alignment setting has no effect.
        painter.drawText(QPointF((width() - metrics.horizontalAdvance(text())) * 0.5, baseline),
                         text());
    }

private:
    QColor m_top;
    QColor m_bottom;
};

// The widget takes ownership of the effect and deletes the one it had, so calling this on every
// relayout does not pile up shadows. Offset and blur are used as given, without scaling.
void addShadow(QWidget* widget, QPointF offset, qreal blur, const QColor& colour)
{
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setOffset(offset);
    shadow->setBlurRadius(blur);
    shadow->setColor(colour);
    widget->setGraphicsEffect(shadow);
}

}

// Reads the current agent at each call, so an event reported after a switch names the new
// character. Callers get their own map and may add fields to it.
std::map<std::string, std::string> currentAgentReportParams(AgentInfoManager& agents)
{
    const QString agentId = UserConfig::getCurrentAgentId();
    return {{"bot_id", agentId.toStdString()},
            {"bot_name", agents.getDisplayName(agentId).toStdString()}};
}

// The widgets must exist before the first list update, which shows games the manager already holds
// without waiting for a signal. The two exposure events are reported once per card, the second
// with the play state at this moment.
MainGamesCard::MainGamesCard(const buddy::BuddyPlayStatus& play, game::GameListManager& games,
                             AgentInfoManager& agents, QWidget* parent)
    : PictureCard(QStringLiteral("mainGamesCard"), kSize, kBackground, kLogTag, parent)
    , m_play(play)
    , m_games(games)
    , m_agents(agents)
{
    buildUi();
    loadBackground();
    onGameListUpdated();
    connect(&m_games, &game::GameListManager::gameListUpdated, this,
            &MainGamesCard::onGameListUpdated);
    connect(&m_games, &game::GameListManager::gameListFetchFailed, this,
            &MainGamesCard::onGameListFetchFailed);
    const std::string session = chatpage::chatPageSession(parent);
    reportExpose(ElementId::GameCard, PageId::BotChatPage, session,
                 currentAgentReportParams(m_agents));
    auto withGame = currentAgentReportParams(m_agents);
    withGame["btn_status"] = m_play.playing() ? "on" : "off";
    reportExpose(ElementId::WithGameBtn, PageId::BotChatPage, session, withGame);
}

// Creates the widgets without positions; relayout() at the end sets the geometry and therefore
// needs all of them to exist. There are no tiles yet at that point, so its tile step returns
// early.
void MainGamesCard::buildUi()
{
    const DesignScale::Scaler px(this);
    m_gameBtnContainer = new QWidget(this);
    m_gameBtnContainer->setObjectName(QStringLiteral("gameBtnContainer"));
    m_gameBtnContainer->setStyleSheet(GamesStyle::cardButtons());

    m_retryBtn = new QPushButton(this);
    m_retryBtn->setObjectName(QStringLiteral("retryBtn"));
    m_retryBtn->setStyleSheet(GamesStyle::cardRetry());
    m_retryBtn->setIcon(QIcon(kRetryIcon));
    m_retryBtn->setCursor(Qt::PointingHandCursor);
    m_retryBtn->hide();
    connect(m_retryBtn, &QPushButton::clicked, this, &MainGamesCard::onRetryClicked);

    m_moreGamesBtn = new QPushButton(this);
    m_moreGamesBtn->setObjectName(QStringLiteral("moreGamesBtn"));
    m_moreGamesBtn->setCursor(Qt::PointingHandCursor);
    connect(m_moreGamesBtn, &QPushButton::clicked, this, &MainGamesCard::moreGamesClicked);
    m_moreGamesContent = new QWidget(m_moreGamesBtn);
    m_moreGamesContent->setObjectName(QStringLiteral("moreGamesContent"));
    // The content lies on top of the button, so it and its children let the mouse through;
    // otherwise clicks on the caption would not reach the button.
    m_moreGamesContent->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_moreGamesContent->setStyleSheet(GamesStyle::cardMoreContent());
    m_moreGamesLabel = new MoreGamesText(QStringLiteral("更多游戏"), m_moreGamesContent,
                                         Palette::kChatMoreGamesTop, Palette::kChatMoreGamesBottom);
    m_moreGamesLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_moreGamesLabel->setStyleSheet(GamesStyle::cardMoreCaption());
    m_moreGamesIcon = new QLabel(m_moreGamesContent);
    m_moreGamesIcon->setObjectName(QStringLiteral("moreGamesIcon"));
    m_moreGamesIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_moreGamesIcon->setAlignment(Qt::AlignCenter);
    m_moreGamesIcon->setStyleSheet(GamesStyle::cardMoreIcon());
    // The unscaled picture is kept as a property of the label, so each layout scales from the
    // original and repeated scale changes do not blur it.
    const QPixmap icon = uiutils::LegacyImageLoader::loadLocalCached(kMoreIcon);
    if (icon.isNull())
        writeLog(LogWarning, kLogTag, "更多游戏装饰图标加载失败: %s", qUtf8Printable(kMoreIcon));
    else
        m_moreGamesIcon->setProperty("srcIcon", icon);
    relayout();
}

// Applies the current scale to everything on the card. fitSize() comes first because the centring
// below reads the card's width.
void MainGamesCard::relayout()
{
    const DesignScale::Scaler px(this);
    fitSize();
    layoutPlayArea();
    if (m_playArea)
        m_playArea->relayout();
    // The first layout, while the card is built, runs before the first load of the background.
    if (hasBackground())
        loadBackground();
    m_gameBtnContainer->setFixedSize(px(kContainerSize));
    m_gameBtnContainer->move(centredX(width(), m_gameBtnContainer->width()), px(kContainerTop));
    m_retryBtn->setFixedSize(px(kRetrySize));
    m_retryBtn->setIconSize(px(kRetrySize));
    m_retryBtn->move(centredX(width(), m_retryBtn->width()), px(kRetryTop));
    layoutMoreGamesButton();
    relayoutGameButtons();
}

void MainGamesCard::loadBackground()
{
    showBackground();
}

// Resizes the existing tiles in place, without loading the list again. Nothing happens before the
// first tiles are built, when the container has no layout.
void MainGamesCard::relayoutGameButtons()
{
    QLayout* row = m_gameBtnContainer->layout();
    if (!row)
        return;
    const DesignScale::Scaler px(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(kButtonSpacing));
    row->setGeometry(m_gameBtnContainer->rect());
    row->activate();
    for (CardButton* button : m_gameButtons) {
        button->setFixedSize(px(kButtonSize));
        button->resizeIcon(px(kIconSize));
        fitName(button->caption(), px(kNameFontSize));
        button->rescale(px(kNameSpacing), false);
    }
    // Runs again because the tiles' fixed sizes have changed since the first pass, and their
    // positions follow from them.
    row->activate();
}

// Replaces the play area; null only detaches the current one. The previous view loses its
// connections to this card but is neither hidden nor deleted here.
void MainGamesCard::setPlayArea(GamePlayAreaView* playArea)
{
    if (m_playArea)
        disconnect(m_playArea, nullptr, this, nullptr);
    m_playArea = playArea;
    if (!m_playArea)
        return;
    // setParent() hides a widget, which is why show() is needed below. From here on the card owns
    // the view as its child.
    m_playArea->setParent(this);
    connect(m_playArea, &GamePlayAreaView::playToggleRequested, this,
            &MainGamesCard::onPlayToggleClicked);
    connect(m_playArea, &GamePlayAreaView::infoOptionClicked, this, [this] {
        emit settingsRequested(kPermissionTab);
        writeLog(LogInfo, kLogTag, "陪玩区点击：打开设置页并选中系统权限 tab(%d)", kPermissionTab);
    });
    layoutPlayArea();
    m_playArea->relayout();
    m_playArea->show();
    m_playArea->raise();
}

// The signal goes out before the state is read, so btn_status tells the state after directly
// connected receivers have acted: if one starts play at once, a click on a stopped session reports
// "on".
void MainGamesCard::onPlayToggleClicked()
{
    emit playToggleRequested();
    auto params = currentAgentReportParams(m_agents);
    params["btn_status"] = m_play.playing() ? "on" : "off";
    reportClick(ElementId::WithGameBtn, PageId::BotChatPage,
                chatpage::chatPageSession(parentWidget()), params);
}

void MainGamesCard::layoutPlayArea()
{
    if (!m_playArea)
        return;
    const DesignScale::Scaler px(this);
    m_playArea->setGeometry(px(kPlayArea.x()), px(kPlayArea.y()), px(kPlayArea.width()),
                            px(kPlayArea.height()));
    // The band is passed in design units and the factor separately, unlike the geometry, which is
    // already scaled.
    m_playArea->setAlignBand(kPlayAreaBand, kPlayAreaBand);
    m_playArea->setScaleOverride(px.factor());
}

// Places the button, then the caption and icon inside it. Called on every relayout, so each step
// has to replace its earlier result.
void MainGamesCard::layoutMoreGamesButton()
{
    const DesignScale::Scaler px(this);
    m_moreGamesBtn->setFixedSize(px(kMoreSize));
    m_moreGamesBtn->move(centredX(width(), m_moreGamesBtn->width()), px(kMoreTop));
    HiDpiIcon::ApplyAutoSized(m_moreGamesBtn, kMoreBackground, kMoreBackgroundHover);
    m_moreGamesContent->setFixedSize(px(kMoreContentSize));
    m_moreGamesContent->move(centredX(m_moreGamesBtn->width(), m_moreGamesContent->width()),
                             centredX(m_moreGamesBtn->height(), m_moreGamesContent->height()));
    m_moreGamesLabel->setFont(FontManager::font(FontManager::Medium, px(kMoreFontSize)));
    m_moreGamesLabel->setGeometry(px(kMoreLabel.x()), px(kMoreLabel.y()), px(kMoreLabel.width()),
                                  px(kMoreLabel.height()));
    addShadow(m_moreGamesLabel, {0, 1}, 5, Palette::kChatMoreGamesShadow);
    const int iconSide = px(kMoreIconSize);
    // The icon follows the caption directly: at scale 1 it starts at 4 + 68 = 72 and ends at 90 of
    // 96. Vertically it is centred and then moved down by 2, so (24 - 18) / 2 + 2 = 5.
    m_moreGamesIcon->setGeometry(px(kMoreLabel.x()) + px(kMoreLabel.width()) + px(0),
                                 (px(kMoreContentSize.height()) - iconSide) / 2 + px(2), iconSide,
                                 iconSide);
    const QPixmap icon = m_moreGamesIcon->property("srcIcon").value<QPixmap>();
    if (!icon.isNull())
        m_moreGamesIcon->setPixmap(
            HiDpiIcon::ScaleToLogical(icon, iconSide, iconSide, devicePixelRatioF()));
}

// Shared by building and relayout, so a tile's caption gets the same width, font and shadow either
// way; only the height is the caller's choice.
void MainGamesCard::fitName(QLabel* name, int height) const
{
    const DesignScale::Scaler px(this);
    name->setFixedSize(px(kButtonSize.width()), height);
    name->setFont(FontManager::font(FontManager::Bold, px(kNameFontSize)));
    addShadow(name, {0, 2}, 8, Palette::kChatCardCaptionShadow);
}

// Copies the tiles, in display order, into a list of the base type. The pointers are valid only
// until the next rebuild, which deletes the tiles.
QList<QPushButton*> MainGamesCard::gameButtons() const
{
    return {m_gameButtons.begin(), m_gameButtons.end()};
}

void MainGamesCard::onGameListUpdated()
{
    buildGameButtons();
}

// Three outcomes: an empty list removes the tiles and hides the row and the button for more games,
// unchanged content only makes the existing row visible again, and anything else rebuilds the row.
void MainGamesCard::buildGameButtons()
{
    const QList<game::GameCardData> games = m_games.getAllCardData();
    if (games.isEmpty()) {
        clearGameButtons();
        m_gameBtnContainer->hide();
        m_moreGamesBtn->hide();
        return;
    }
    const DesignScale::Scaler px(this);
    const auto shown = games.mid(0, kMostButtons);
    // The key starts with the scale in percent, 125 for a factor of 1.25, and the number of all
    // games, so a change in either forces a rebuild even when the shown games are the same.
    QStringList key{QString::number(qRound(100 * px.factor())), QString::number(games.size())};
    for (const game::GameCardData& card : shown) {
        key.append(QStringLiteral("%1|%2|%3|%4")
                       .arg(card.gameId, card.displayName, card.iconPath, card.iconPathHover));
    }
    if (key == m_builtContentKey && m_gameBtnContainer->layout()) {
        writeLog(LogInfo, kLogTag, "buildGameButtons: 内容未变（%d 项），跳过重建",
                 int(shown.size()));
        // Visibility is restored even without a rebuild, because a click on retry hides the
        // container.
        m_retryBtn->hide();
        m_gameBtnContainer->show();
        m_moreGamesBtn->show();
        return;
    }
    // The order matters: clearGameButtons() also empties the key, so the new key may only be
    // stored after it. It deletes the old layout too, and a widget takes a new layout only when it
    // has none.
    clearGameButtons();
    m_builtContentKey = key;

    auto* row = new QHBoxLayout(m_gameBtnContainer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(kButtonSpacing));
    row->setAlignment(Qt::AlignCenter);
    for (int index = 0; index < shown.size(); ++index) {
        const game::GameCardData& card = shown[index];
        auto* button = new CardButton(px(kIconSize), px(kNameSpacing), m_gameBtnContainer);
        button->setObjectName(QStringLiteral("gameBtn_%1").arg(index));
        button->setFixedSize(px(kButtonSize));
        button->setStyleSheet(GamesStyle::cardGameButton());

        // A name wider than the tile ends in an ellipsis rather than losing both its ends.
        auto* nameLabel = new ElideLabel(button);
        nameLabel->setObjectName(QStringLiteral("nameLabel"));
        nameLabel->setElideMode(Qt::ElideRight);
        nameLabel->setFullText(card.displayName);
        nameLabel->setAlignment(Qt::AlignCenter);
        fitName(nameLabel, px(kNameFontSize) + px(kNameSpacing));
        nameLabel->setStyleSheet(GamesStyle::cardGameName());
        button->setCaption(nameLabel);
        nameLabel->raise();

        button->loadPictures(card.iconPath, card.iconPathHover);
        button->installEventFilter(this);
        // Copied for the click handler below, since `card` refers to a list that ends with this
        // function.
        const QString gameId = card.gameId;
        const QString name = card.displayName;
        connect(button, &QPushButton::clicked, this,
                [this, gameId, name] { emit gameButtonClicked(gameId, name); });
        row->addWidget(button);
        m_gameButtons.append(button);
    }
    m_retryBtn->hide();
    m_gameBtnContainer->show();
    m_moreGamesBtn->show();
    m_moreGamesBtn->raise();
}

// Forgets the key and the pointers before deleting the tiles, so no member refers to a deleted
// button and the next update cannot skip its rebuild.
void MainGamesCard::clearGameButtons()
{
    m_builtContentKey.clear();
    m_gameButtons.clear();
    QLayout* layout = m_gameBtnContainer->layout();
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the tile is deleted separately,
        // and at once, leaving no old tile visible beside the new ones.
        delete item->widget();
        delete item;
    }
    delete layout;
}

// A failed fetch matters only when the manager holds no games. With games at hand the card stays
// as it is and the failure is just logged; otherwise the retry button takes the place of the
// tiles.
void MainGamesCard::onGameListFetchFailed(const QString& reason)
{
    const int cached = int(m_games.getAllCardData().size());
    if (cached > 0) {
        writeLog(LogWarning, kLogTag, "后台游戏配置拉取失败，沿用本地缓存展示 %d 个游戏: %s",
                 cached, qUtf8Printable(reason));
        return;
    }
    writeLog(LogWarning, kLogTag, "后台游戏配置拉取失败且无本地缓存，展示重试入口: %s",
             qUtf8Printable(reason));
    clearGameButtons();
    m_gameBtnContainer->hide();
    m_retryBtn->show();
    m_moreGamesBtn->hide();
}

// Only starts the fetch and hides the row. The outcome comes back through the manager's signals
// connected in the constructor, whose handlers decide what is shown next.
void MainGamesCard::onRetryClicked()
{
    writeLog(LogInfo, kLogTag, "点击重试，重新拉取游戏列表");
    m_games.fetchAndUpdate();
    m_retryBtn->hide();
    m_gameBtnContainer->hide();
}

}
