/*
 * Runs the page on which a user picks a character. fetchAgentList shows the cached list at once
 * and asks the server for a fresh one; handleAgentListReply replaces m_agents and rebuilds the
 * cards only if something they depend on has changed. Cards report presses by index, which leads
 * either to the preview player or, through checks and perhaps a dialog, to botSelected or
 * goBackRequested. While the opening slide runs, m_animating holds back layout and rebuilding, and
 * onOpenAnimationFinished catches up on both.
 */
#include "onboarding/BotSelectionWindow.h"

#include "account/AgentInfoManager.h"
#include "account/AgentMaterialKeys.h"
#include "audio/playback/FollowDefaultOutput.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "net/RemoteMediaFetch.h"
#include "onboarding/BotFiltrateWidget.h"
#include "onboarding/BotSelectionCard.h"
#include "pet/skin/CurrentSkin.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "sdk/pharox/Events.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/icons/ImagePixmapCache.h"
#include "ui/strips/WindowBackWidget.h"
#include "ui/strips/WindowControlWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/IHostWindow.h"
#include "ui/window/WindowBase.h"

#include <QAudioOutput>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <cmath>
#include <utility>

namespace {

constexpr const char* kTag = "BotSelection";
constexpr const char* kBackground = ":/Lumiaro/resources/bg_bot_selection.jpg";
constexpr const char* kBottom = ":/Lumiaro/resources/icon_bot_selection_bottom.png";
constexpr const char* kTitle = ":/Lumiaro/resources/titlebar_icon_seletion.png";
constexpr const char* kBackHover = ":/Lumiaro/resources/icon_bot_selection_back_hover.png";
constexpr const char* kPreviewIcon = ":/Lumiaro/resources/icon_play_sound.png";
constexpr const char* kDefaultCardBg = ":/Lumiaro/resources/bot_selection_card_bg.png";
// The product's own characters carry their card and avatar in the program, by built-in index.
constexpr const char* kBuiltinCardBg = ":/Lumiaro/resources/bot_selection_card_0%1.png";
constexpr const char* kBuiltinAvatar = ":/Lumiaro/resources/bot_selection_avatar_0%1.png";

// Also the length of kCardLefts. rebuildCards cuts the list to this number, which keeps the index
// in layoutCards within the array.
constexpr int kMaxCards = 4;
// In design pixels; relayout multiplies it by the current scale.
constexpr QPoint kFilterAt{124, 100};
constexpr double kCardWidth = 0.3;
constexpr double kCardAspect = 0.716;
constexpr double kCardTop = 0.1574074074074074;
constexpr double kCardLefts[kMaxCards] = {0.0171875, 0.23489583333333333, 0.45260416666666664,
                                          0.6703125};
constexpr int kOpenAnimationMs = 300;
constexpr int kCornerRadius = 8;

int px(double value)
{
    return DesignScale::roundAway(value);
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString material(const nexo::qz::common::AgentInfo& agent, const char* module, const char* key)
{
    return AgentInfoManager::materialUrlOf(agent, module, key);
}

// Tells whether a new list would give the same cards. Order counts, since agents are compared
// position by position, and a change in a field not compared here does not rebuild the page.
bool sameDisplayedAgents(const std::vector<nexo::qz::common::AgentInfo>& a,
                         const std::vector<nexo::qz::common::AgentInfo>& b)
{
    using namespace AgentMaterialKeys;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].agent_id() != b[i].agent_id() || a[i].name() != b[i].name()
            || a[i].voice_info().example_url() != b[i].voice_info().example_url())
            return false;
        // The home page picture is not drawn on a card, but checkBotIsEnabled uses it to decide
        // whether the card is usable, so a change in it has to count.
        for (const auto& [module, key] :
             {std::pair{BotSelectPage, BotSelectCardBg},
              std::pair{BotSelectPage, BotSelectCardAvatar}, std::pair{HomePage, HomePagePic}})
            if (material(a[i], module, key) != material(b[i], module, key))
                return false;
    }
    return true;
}

ReportParams botParams(const BotCardInfo& info)
{
    return {{"bot_id", utf8(info.agentId)}, {"bot_name", utf8(info.displayName)}};
}

}

BotSelectionWindow::BotSelectionWindow(AgentInfoManager& agents, QWidget* parent, Mount mount)
    : BaseWidget(parent)
    , m_agentInfo(agents)
    , m_mount(mount)
    , m_content(new QWidget(contentArea()))
    , m_request(new NyoPbRequest(this))
    , m_background(ImagePixmapCache::loadLocal(kBackground))
    , m_loadState(new LoadStateWidget(this))
    , m_bottom(new QLabel(this))
{
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    m_content->setStyleSheet(StyleSheet::clear("QWidget"));
    m_bottom->setStyleSheet(StyleSheet::clear("QLabel"));
    m_bottomSource = ImagePixmapCache::loadLocal(kBottom);
    // The strip shows which characters are offered; the list itself is not filtered.
    m_filter = new BotFiltrateWidget(this);
    m_filter->move(kFilterAt);
    m_filter->raise();
    connect(m_loadState, &LoadStateWidget::retryClicked, this, &BotSelectionWindow::onRetryClicked);
    // The filter strip, the back button and the window buttons must exist before
    // updateSelectBtnText, whose relayout uses all three.
    setupOwnTitleBar();
    updateSelectBtnText();
    // With a cached list this builds the cards before the constructor ends; the server's answer is
    // handled later.
    fetchAgentList();
    writeLog(LogInfo, kTag, "BotSelectionWindow created (host page stack)");
    reportExpose(ElementId{}, PageId::BotChoosePage, pageSession());
}

// The player goes before the audio output and the fetched voice, since it plays through the one
// and may still read from the other. All three are null if no preview was ever played, and
// deleting null does nothing.
BotSelectionWindow::~BotSelectionWindow()
{
    if (m_openAnimation)
        m_openAnimation->stop();
    if (m_player)
        m_player->stop();
    delete m_player;
    delete m_audioOutput;
    delete m_previewFetch;
    writeLog(LogInfo, kTag, "BotSelectionWindow destroyed");
}

PageId BotSelectionWindow::pageId() const
{
    return PageId::BotChoosePage;
}

std::string BotSelectionWindow::pageSession() const
{
    return IHostWindow::pageSessionIn(this, static_cast<int>(PageId::BotChoosePage));
}

// Null when the page is itself the top-level window, so callers test it before acting on a host.
QWidget* BotSelectionWindow::hostWindow() const
{
    QWidget* top = window();
    return top == this ? nullptr : top;
}

void BotSelectionWindow::setupOwnTitleBar()
{
    m_back = new WindowBackWidget(contentArea());
    // After sign-in there is no page behind this one, and going back would leave the user nowhere.
    m_back->setVisible(m_mount == Mount::OverPage && !UserConfig::getCurrentAgentId().isEmpty());
    m_back->setTitleImage(kTitle);
    m_back->setBackHoverIcon(kBackHover);
    m_back->setBackHandler([this] {
        writeLog(LogInfo, kTag, "backClicked: delegating to host goBack navigation");
        emit goBackRequested();
    });
    m_windowButtons = new WindowControlWidget(contentArea());
    // The page may be created inside a window that is already maximized, so the button starts from
    // the window's real state.
    m_windowButtons->setMaximizedState(window()->isMaximized());
    connect(m_windowButtons, &WindowControlWidget::minimizeRequested, this, [this] {
        if (QWidget* host = hostWindow())
            host->showMinimized();
    });
    connect(m_windowButtons, &WindowControlWidget::maximizeRequested, this,
            &BotSelectionWindow::onMaximizeButtonClicked);
    connect(m_windowButtons, &WindowControlWidget::closeRequested, this,
            &BotSelectionWindow::onCloseButtonClicked);
    layoutTitleBar();
}

// Used for the first load and for a retry. The request goes out even when a cached list is shown,
// and the loading state appears only when there is nothing to show meanwhile.
void BotSelectionWindow::fetchAgentList()
{
    writeLog(LogInfo, kTag, "Fetching agent list...");
    auto cached = m_agentInfo.getAllCachedAgents();
    if (cached.empty()) {
        writeLog(LogInfo, kTag, "无缓存数据，等待网络请求后展示");
        m_loadState->setState(LoadStateWidget::State::Loading);
    } else {
        // Logged before the move below, after which the size of `cached` could not be relied on.
        writeLog(LogInfo, kTag, "使用缓存数据预展示 UI, 共 %zu 个 Agent", cached.size());
        m_agents = std::move(cached);
        rebuildCards();
    }
    // The request is a child of this window.
    m_request->getAgentList(
        {}, [this](const nexo::qz::e_connect_server::Reply& reply) { handleAgentListReply(reply); },
        [this](int code, const QString& message) {
            writeLog(LogWarning, kTag, "Failed to get agent list: [%d] %s", code,
                     qUtf8Printable(message));
            showListFailure(QStringLiteral("网络异常，请稍后再试"));
        });
}

// A failed refresh stays silent while there is a list to show; only an empty page gets the toast
// and the failed state with its retry.
void BotSelectionWindow::showListFailure(const QString& toast)
{
    if (!m_agents.empty())
        return;
    ToastWidget::show(this, toast);
    m_loadState->setState(LoadStateWidget::State::Failed);
}

void BotSelectionWindow::handleAgentListReply(const nexo::qz::e_connect_server::Reply& reply)
{
    if (reply.fun_ret() != 0) {
        writeLog(LogWarning, kTag, "GetAgentList reply error: fun_ret=%d msg=%s", reply.fun_ret(),
                 reply.err_msg().c_str());
        showListFailure(QStringLiteral("网络异常，请稍后再试"));
        return;
    }
    nexo::qz::e_proxy::GetAgentListRsp response;
    if (!response.ParseFromString(reply.buffer())) {
        writeLog(LogWarning, kTag, "Failed to parse GetAgentListRsp");
        showListFailure(QStringLiteral("数据解析失败，请稍后再试"));
        return;
    }
    using namespace AgentMaterialKeys;
    // The server sends agents in groups; they are joined into one list in the order received, and
    // that order decides which of them get a card.
    std::vector<AgentInfo> agents;
    for (int tag = 0; tag < response.agent_list_size(); ++tag) {
        const auto& group = response.agent_list(tag);
        writeLog(LogInfo, kTag, "  tag[%d]: %d agents", tag, group.agent_info_list_size());
        for (int i = 0; i < group.agent_info_list_size(); ++i) {
            const auto& agent = group.agent_info_list(i);
            writeLog(LogInfo, kTag, "  agent[%d][%d] id=%s name=%s 卡片背景: %s, 人物立绘: %s", tag,
                     i, agent.agent_id().c_str(), agent.name().c_str(),
                     qUtf8Printable(material(agent, BotSelectPage, BotSelectCardBg)),
                     qUtf8Printable(material(agent, BotSelectPage, BotSelectCardAvatar)));
            agents.push_back(agent);
        }
    }
    writeLog(LogInfo, kTag, "Got %d agents from server", static_cast<int>(agents.size()));
    // An empty answer falls back to the current agent if the cache knows it. Failing that, an
    // empty page reports the failure, while a page with cards goes on with the empty list: sizes
    // such as 0 and 3 differ, so rebuildCards removes the cards and shows the failure itself.
    if (agents.empty()) {
        const QString current = UserConfig::getCurrentAgentId();
        if (auto agent = m_agentInfo.find(current)) {
            writeLog(LogInfo, kTag, "使用当前选择的Bot用于兜底展示, agentId = %s",
                     qUtf8Printable(current));
            agents.push_back(*agent);
        } else if (m_agents.empty()) {
            writeLog(LogInfo, kTag, "fetchAgentList 没有可展示的Bot列表");
            showListFailure(QStringLiteral("暂无可用Bot,请稍后再试"));
            return;
        }
    }
    // Has to be compared before the move, which replaces the list on display and empties the new
    // one of any reliable content.
    const bool same = sameDisplayedAgents(agents, m_agents);
    m_agents = std::move(agents);
    // Done even when the cards stay as they are, because fields that sameDisplayedAgents does not
    // compare may have changed.
    m_agentInfo.updateCacheWithOrder(m_agents);
    if (same)
        return;
    // Leaves the rebuild to onOpenAnimationFinished, so cards are not replaced in the middle of
    // the slide.
    if (m_animating) {
        m_rebuildPending = true;
        return;
    }
    writeLog(LogInfo, kTag, "刷新 UI: 卡片数=%d",
             static_cast<int>(std::min<size_t>(m_agents.size(), kMaxCards)));
    rebuildCards();
}

void BotSelectionWindow::onRetryClicked()
{
    writeLog(LogInfo, kTag, "重试按钮点击：重新拉取 Agent 列表");
    m_loadState->setState(LoadStateWidget::State::Loading);
    fetchAgentList();
}

// Gathers what a card shows. The name known to the agent manager comes before the one in the list,
// and an agent with a built-in index takes its pictures from the program instead of its material.
BotCardInfo BotSelectionWindow::cardInfoOf(const AgentInfo& agent) const
{
    using namespace AgentMaterialKeys;
    AgentInfoManager& agents = m_agentInfo;
    BotCardInfo info;
    info.agentId = QString::fromStdString(agent.agent_id());
    info.displayName = agents.getDisplayName(info.agentId);
    if (info.displayName.isEmpty())
        info.displayName = QString::fromStdString(agent.name());
    info.previewAudioUrl = QString::fromStdString(agent.voice_info().example_url());
    // Only an index above 0 counts as built in; index 2, for example, gives
    // bot_selection_card_02.png.
    if (const int builtin = lumiaro::botskin::builtinAgentBackgroundIndex(info.agentId);
        builtin > 0) {
        info.cardBgImage = QString::fromLatin1(kBuiltinCardBg).arg(builtin);
        info.botAvatarImage = QString::fromLatin1(kBuiltinAvatar).arg(builtin);
    } else {
        info.cardBgImage = material(agent, BotSelectPage, BotSelectCardBg);
        info.botAvatarImage = material(agent, BotSelectPage, BotSelectCardAvatar);
    }
    // Only the card background has a default; a missing avatar stays empty.
    if (info.cardBgImage.isEmpty())
        info.cardBgImage = kDefaultCardBg;
    info.previewIcon = kPreviewIcon;
    info.detailBg = material(agent, BotDetailPage, BotDetailBg);
    return info;
}

// A character counts as enabled when it has a home page picture. rebuildCards uses the answer for
// the look of the button, and onCardUseBotClicked asks again when it is pressed.
bool BotSelectionWindow::checkBotIsEnabled(int cardIndex) const
{
    using namespace AgentMaterialKeys;
    if (cardIndex < 0 || cardIndex >= static_cast<int>(m_agents.size())) {
        writeLog(
            LogWarning, kTag,
            "checkBotIsEnabled: cardIndex错误, 当前选择的cardIndex=%d, 后台配置的Bot列表长度为=%d",
            cardIndex, static_cast<int>(m_agents.size()));
        return false;
    }
    const auto& agent = m_agents[cardIndex];
    const QString url = material(agent, HomePage, HomePagePic);
    if (url.isEmpty()) {
        writeLog(LogInfo, kTag, "Bot[%d] %s 没有配置图片 (moduleKey=%s, key=%s)", cardIndex,
                 agent.name().c_str(), HomePage, HomePagePic);
        return false;
    }
    writeLog(LogInfo, kTag, "Bot[%d] %s 已配置 (moduleKey=%s, key=%s, url=%s)", cardIndex,
             agent.name().c_str(), HomePage, HomePagePic, qUtf8Printable(url));
    return true;
}

// Replaces all cards with new ones made from the first kMaxCards agents. m_cards and m_cardInfos
// are cleared and filled together and share one index, which is also the index each card sends in
// its signals; a change to one list needs the same change in the other.
void BotSelectionWindow::rebuildCards()
{
    m_loadState->setState(LoadStateWidget::State::Hidden);
    // Deletes the cards at once, so this must not be called from within a signal of a card.
    qDeleteAll(m_cards);
    m_cards.clear();
    m_cardInfos.clear();
    const int count = static_cast<int>(std::min<size_t>(m_agents.size(), kMaxCards));
    for (int i = 0; i < count; ++i) {
        const BotCardInfo info = cardInfoOf(m_agents[i]);
        writeLog(LogInfo, kTag, "========== Agent[%d] Info ==========", i);
        writeLog(LogInfo, kTag, "  agent_id: %s", qUtf8Printable(info.agentId));
        writeLog(LogInfo, kTag, "  name: %s", qUtf8Printable(info.displayName));
        writeLog(LogInfo, kTag, "  cardBgImage: %s", qUtf8Printable(info.cardBgImage));
        writeLog(LogInfo, kTag, "  botAvatarImage: %s", qUtf8Printable(info.botAvatarImage));
        writeLog(LogInfo, kTag, "  detailBg: %s", qUtf8Printable(info.detailBg));
        writeLog(LogInfo, kTag, "========== End of Agent[%d] Info ==========", i);

        auto* card = new BotSelectionCard(i, m_content);
        card->setCardImages(info.cardBgImage, info.botAvatarImage, info.previewIcon,
                            info.nameMaskImage);
        card->setName(info.displayName);
        card->setPreviewVisible(!info.previewAudioUrl.isEmpty());
        card->setUsable(checkBotIsEnabled(i));
        // A child added to a parent that is already visible stays hidden until it is shown.
        card->show();
        connect(card, &BotSelectionCard::previewClicked, this,
                &BotSelectionWindow::onCardPreviewClicked);
        connect(card, &BotSelectionCard::useBotClicked, this,
                &BotSelectionWindow::onCardUseBotClicked);
        m_cards.append(card);
        m_cardInfos.append(info);
    }
    layoutCards();
    // New cards start unselected, so the current character has to be marked again.
    updateSelectBtnText();
    // A list of nothing that took the cards away would leave a page with nothing to press.
    if (m_agents.empty()) {
        writeLog(LogInfo, kTag, "fetchAgentList 没有可展示的Bot列表");
        showListFailure(QStringLiteral("暂无可用Bot,请稍后再试"));
    }
}

// Marks the card of the current character, then lays out the page. It also works with no cards, as
// in the constructor, where it serves only for the layout.
void BotSelectionWindow::updateSelectBtnText()
{
    const QString current = UserConfig::getCurrentAgentId();
    writeLog(LogInfo, kTag, "updateSelectBtnText: currentAgentId=%s", qUtf8Printable(current));
    for (int i = 0; i < m_cards.size(); ++i) {
        const QString& id = m_cardInfos[i].agentId;
        // Before the first choice the current id is empty, and an agent without an id would
        // otherwise match it and look selected.
        const bool selected = !id.isEmpty() && id == current;
        m_cards[i]->setSelected(selected);
        writeLog(LogInfo, kTag, "  Card %d: agentId=%s selected=%d", i, qUtf8Printable(id),
                 selected ? 1 : 0);
    }
    relayout();
    if (!m_animating)
        layoutTitleBar();
}

void BotSelectionWindow::onCardPreviewClicked(int cardIndex)
{
    if (cardIndex < 0 || cardIndex >= m_cards.size())
        return;
    const BotCardInfo& info = m_cardInfos[cardIndex];
    writeLog(LogInfo, kTag, "Card %d preview clicked, url: %s", cardIndex,
             qUtf8Printable(info.previewAudioUrl));
    // The press is reported even when the character has no voice to play.
    reportClick(ElementId::AudioPreviewBtn, PageId::BotChoosePage, pageSession(), botParams(info));
    if (info.previewAudioUrl.isEmpty())
        return;
    // Loading until the player starts or gives up; the player's answer clears every card.
    playPreviewAudio(info.previewAudioUrl, m_cards[cardIndex]);
}

// One player serves all cards, so a new preview replaces the one before. The steps run in a fixed
// order: stop, drop an unreadable source, let go of the fetched voice, and only then show the
// spinner and load the new address.
void BotSelectionWindow::playPreviewAudio(const QString& url, BotSelectionCard* waiting)
{
    writeLog(LogInfo, kTag, "Playing preview audio: %s", qUtf8Printable(url));
    // Player and output are made on the first preview and then kept, so the signals are connected
    // once.
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_audioOutput = new QAudioOutput(this);
        followDefaultOutput(m_audioOutput);
        m_player->setAudioOutput(m_audioOutput);
        connect(m_player, &QMediaPlayer::playbackStateChanged, this,
                &BotSelectionWindow::onPreviewPlaybackStateChanged);
        // A voice that cannot be read never plays, nor stops: the spinner goes with the error.
        connect(m_player, &QMediaPlayer::errorOccurred, this, &BotSelectionWindow::onPreviewError);
    }
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->stop();
    // The player keeps a source it could not read and does not read the same one again: a voice
    // that failed is loaded anew, or the second press would wait on it for good.
    if (m_player->mediaStatus() == QMediaPlayer::InvalidMedia)
        m_player->setSource(QUrl());
    // A fetched voice goes only once the player has let go of it.
    if (m_previewFetch) {
        m_player->setSource(QUrl());
        // The member is already null when the old fetch goes, so a late signal from it fails the
        // comparison in fetchPreviewAudio.
        std::exchange(m_previewFetch, nullptr)->deleteLater();
    }
    // Comes after the stop above, whose state change would clear the spinner of every card, this
    // one included.
    if (waiting)
        waiting->setLoading(true);
    m_audioOutput->setVolume(1.0);
    const QUrl address(url);
    if (RemoteMediaFetch::isRemote(address)) {
        // Playing starts when the voice has arrived; a local address is played directly below.
        fetchPreviewAudio(address);
        return;
    }
    m_player->setSource(address);
    m_player->play();
}

// Loads a remote voice and starts the player once it is there. The fetch stays in m_previewFetch
// afterwards, because the player reads from its device until the next preview or the end of the
// window.
void BotSelectionWindow::fetchPreviewAudio(const QUrl& url)
{
    // The player's own TLS would check no certificate: it plays the voice our network fetched.
    auto* fetch = new RemoteMediaFetch(url, this);
    m_previewFetch = fetch;
    connect(fetch, &RemoteMediaFetch::fetched, this, [this, fetch] {
        // If a second voice is requested before the first arrives, m_previewFetch points to the
        // second, and the first is ignored when it reports.
        if (fetch != m_previewFetch)
            return;
        m_player->setSourceDevice(fetch->device(), fetch->url());
        m_player->play();
    });
    connect(fetch, &RemoteMediaFetch::failed, this, [this, fetch](const QString& message) {
        // A failed fetch never reaches the player, so its error is passed on by hand to end the
        // spinner in the same way.
        if (fetch == m_previewFetch)
            onPreviewError(QMediaPlayer::ResourceError, message);
    });
}

void BotSelectionWindow::onPreviewPlaybackStateChanged(QMediaPlayer::PlaybackState state)
{
    // Playing and stopped both mean that the wait is over; a pause says nothing about loading.
    if (state == QMediaPlayer::PausedState)
        return;
    clearPreviewLoading();
}

void BotSelectionWindow::onPreviewError(QMediaPlayer::Error error, const QString& message)
{
    writeLog(LogWarning, kTag, "Preview audio failed: error=%d %s", int(error),
             qUtf8Printable(message));
    clearPreviewLoading();
}

void BotSelectionWindow::clearPreviewLoading()
{
    for (BotSelectionCard* card : m_cards)
        card->setLoading(false);
}

// Unusable cards can still be pressed, so they are turned away here with a toast. A usable one
// without an id is only logged, since there would be nothing to select.
void BotSelectionWindow::onCardUseBotClicked(int cardIndex)
{
    if (cardIndex < 0 || cardIndex >= m_cards.size())
        return;
    const BotCardInfo& info = m_cardInfos[cardIndex];
    writeLog(LogInfo, kTag, "onCardUseBotClicked: cardIndex=%d agentId=%s botName=%s", cardIndex,
             qUtf8Printable(info.agentId), qUtf8Printable(info.displayName));
    if (!checkBotIsEnabled(cardIndex)) {
        writeLog(LogWarning, kTag, "%s 没有配置首页背景图, agentId=%s",
                 qUtf8Printable(info.displayName), qUtf8Printable(info.agentId));
        ToastWidget::show(this, QStringLiteral("连接中，敬请期待"));
        return;
    }
    if (info.agentId.isEmpty()) {
        writeLog(LogInfo, kTag, "Card %d select clicked, but agentId is empty", cardIndex);
        return;
    }
    showBotConfirmDialog(info.agentId, info.displayName,
                         QStringLiteral("Card%1").arg(cardIndex + 1));
}

// Ends in one of three ways. With no current character the choice is taken at once; the current
// one again opens its room or goes back, depending on the mount; a different one needs the user's
// consent first. The page does not change the current agent id itself but leaves that to whoever
// receives botSelected.
void BotSelectionWindow::showBotConfirmDialog(const QString& agentId, const QString& botName,
                                              const QString& source)
{
    // Kept as bytes and captured by value below, so the text is still there when the dialog is
    // confirmed later. For card index 0 it is "Card1".
    const QByteArray from = source.toUtf8();
    writeLog(LogInfo, kTag, "%s agent selected: %s", from.constData(), qUtf8Printable(agentId));
    reportClick(ElementId::ChooseBtn, PageId::BotChoosePage, pageSession(),
                {{"bot_id", utf8(agentId)}, {"bot_name", utf8(botName)}});
    const QString current = UserConfig::getCurrentAgentId();
    if (current.isEmpty()) {
        writeLog(LogInfo, kTag, "%s agent first select", from.constData());
        emit botSelected(agentId);
        return;
    }
    if (current == agentId) {
        if (m_mount == Mount::OnlyPage) {
            // Nothing lies behind this page: choosing the current character opens its room.
            writeLog(LogInfo, kTag, "%s agent already selected, open it", from.constData());
            emit botSelected(agentId);
            return;
        }
        writeLog(LogInfo, kTag, "%s agent already selected, go back", from.constData());
        emit goBackRequested();
        return;
    }
    writeLog(LogInfo, kTag, "Current agentId=%s differs, showing confirm dialog",
             qUtf8Printable(current));
    auto* dialog = new ConfirmDialog(this);
    dialog->setTexts(QStringLiteral("切换角色"),
                     QStringLiteral("各角色的聊天记录和记忆互相独立，确定要切换角色吗？"),
                     QStringLiteral("确认"), QStringLiteral("取消"));
    // The id is copied into the handler, because the card list it came from may have been rebuilt
    // while the dialog was open. If the user cancels, botSelected is not emitted.
    dialog->setConfirmHandler([this, agentId, from] {
        writeLog(LogInfo, kTag, "%s agent confirmed: %s", from.constData(),
                 qUtf8Printable(agentId));
        emit botSelected(agentId);
    });
    dialog->show();
    dialog->raise();
}

void BotSelectionWindow::onCloseButtonClicked()
{
    writeLog(LogInfo, kTag, "onCloseButtonClicked: hiding host window");
    // Emitted before the host closes, so receivers hear of it while the window is still open.
    emit userClosed();
    if (QWidget* host = hostWindow())
        host->close();
}

void BotSelectionWindow::onMaximizeButtonClicked()
{
    if (auto* base = qobject_cast<lumiaro::WindowBase*>(window()))
        base->toggleMaximized();
    // Read back from the window rather than assumed, so the button is right even if the top-level
    // window is no WindowBase and nothing was toggled.
    m_windowButtons->setMaximizedState(window()->isMaximized());
}

void BotSelectionWindow::onHostWindowStateChanged()
{
    m_windowButtons->setMaximizedState(window()->isMaximized());
}

// Places everything except the title bar, which has its own layout method. Later raise calls end
// up on top, so the filter, the load state and the window buttons stay above the cards.
void BotSelectionWindow::relayout()
{
    // The slide animates the geometry of m_content, and setting it here would fight with that. The
    // flag makes onOpenAnimationFinished repeat the call.
    if (m_animating) {
        m_relayoutPending = true;
        return;
    }
    m_content->setGeometry(0, 0, width(), height());
    layoutCards();
    layoutBottomDecoration();
    m_filter->move(px(kFilterAt.x() * DesignScale::scale(this)),
                   px(kFilterAt.y() * DesignScale::scale(this)));
    m_filter->relayoutFilter();
    m_filter->raise();
    // Sized first, because the centring below uses the resulting width and height.
    m_loadState->resize(m_loadState->sizeHint());
    m_loadState->move((width() - m_loadState->width()) / 2, (height() - m_loadState->height()) / 2);
    m_loadState->raise();
    if (m_back->isVisible())
        m_back->raise();
    m_windowButtons->raise();
}

// Sizes depend on the page's width and only the top on its height. At 1920 x 1080 a card is 576 x
// 804 at y = 170, with left edges at 33, 451, 869 and 1287.
void BotSelectionWindow::layoutCards()
{
    const int w = width();
    const int h = height();
    const int cardWidth = px(kCardWidth * w);
    const int cardHeight = px(cardWidth / kCardAspect);
    const int top = px(kCardTop * h);
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setGeometry(px(kCardLefts[i] * w), top, cardWidth, cardHeight);
    // Neighbours overlap, by 158 at a width of 1920. Raising from last to first puts each card
    // above the one to its right.
    for (int i = static_cast<int>(m_cards.size()) - 1; i >= 0; --i)
        m_cards[i]->raise();
}

void BotSelectionWindow::layoutBottomDecoration()
{
    if (m_bottomSource.isNull())
        return;
    const double s = DesignScale::scale(this);
    const QSize size(px(232 * s), px(28 * s));
    const double dpr = devicePixelRatioF();
    // Smooth scaling is costly, so it is repeated only when the logical size or the pixel ratio
    // changes. At scale 1 and ratio 2 the picture has 464 x 56 pixels and still covers 232 x 28.
    if (size != m_bottomSize || dpr != m_bottomDpr) {
        m_bottomSize = size;
        m_bottomDpr = dpr;
        m_bottomScaled =
            m_bottomSource.scaled(size * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_bottomScaled.setDevicePixelRatio(dpr);
        m_bottom->setPixmap(m_bottomScaled);
    }
    m_bottom->setFixedSize(size);
    // Centred, with a gap of 42 design pixels below: at 1920 x 1080 and scale 1 it stands at 844,
    // 1010.
    m_bottom->move((width() - size.width()) / 2, height() - px(42 * s) - size.height());
    m_bottom->raise();
}

void BotSelectionWindow::layoutTitleBar()
{
    const double s = DesignScale::scale(this);
    const QSize buttons(px(190 * s), px(62 * s));
    // Measured from the right edge: at a width of 1920 and scale 1 the buttons start at x = 1920 -
    // 18 - 190 = 1712.
    m_windowButtons->setGeometry(width() - px(18 * s) - buttons.width(), px(13 * s),
                                 buttons.width(), buttons.height());
    m_windowButtons->raise();
    // Scale and inner layout are brought up to date before preferredSize is asked for.
    m_back->setScale(s);
    m_back->updateLayout();
    m_back->setGeometry(QRect(QPoint(px(22 * s), px(22 * s)), m_back->preferredSize()));
    m_back->raise();
}

void BotSelectionWindow::updateScaledBackground()
{
    const double dpr = devicePixelRatioF();
    // Rounded up so that a fraction of a pixel is still covered: 1001 at a ratio of 1.5 gives
    // 1502.
    const QSize target(static_cast<int>(std::ceil(width() * dpr)),
                       static_cast<int>(std::ceil(height() * dpr)));
    if (target.width() <= 0 || target.height() <= 0 || m_background.isNull()
        || target == m_scaledBackground.size())
        return;
    m_scaledBackground =
        m_background.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    m_scaledBackground.setDevicePixelRatio(dpr);
}

// Draws the background centred, with round corners when the page lies in a WindowBase that is
// neither maximized nor full screen.
void BotSelectionWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const auto* base = qobject_cast<const lumiaro::WindowBase*>(window());
    if (base && !base->isMaximized() && !base->isFullScreen()) {
        QPainterPath rounded;
        rounded.addRoundedRect(rect(), kCornerRadius, kCornerRadius);
        QPainterPath outside;
        outside.addRect(rect());
        // Source mode replaces what is there. With the usual blending, painting a transparent
        // colour would change nothing and the corners would stay filled. The mode has to be set
        // back before the picture is drawn.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillPath(outside.subtracted(rounded), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipPath(rounded);
    } else {
        painter.setClipRect(rect());
    }
    const double dpr = m_scaledBackground.devicePixelRatio();
    // Positions are in logical pixels, so the pixel size is divided by the ratio first. A picture
    // 1422 wide on a page 1000 wide starts at -211 and loses the same amount on both sides.
    const QSizeF size = QSizeF(m_scaledBackground.size()) / dpr;
    painter.drawPixmap(QPointF((width() - size.width()) * 0.5, (height() - size.height()) * 0.5),
                       m_scaledBackground);
}

void BotSelectionWindow::resizeEvent(QResizeEvent* event)
{
    BaseWidget::resizeEvent(event);
    // The content area follows the page before anything inside it is laid out.
    contentArea()->setGeometry(0, 0, width(), height());
    updateScaledBackground();
    relayout();
    if (!m_animating)
        layoutTitleBar();
}

void BotSelectionWindow::showEvent(QShowEvent* event)
{
    updateScaledBackground();
    BaseWidget::showEvent(event);
    // The filter goes in on a show, when the page has its host; the flag keeps later shows from
    // repeating it. The opening slide plays on every show.
    if (!m_filterInstalled) {
        if (QWidget* host = hostWindow()) {
            host->installEventFilter(this);
            m_filterInstalled = true;
        }
    }
    playOpenAnimation();
}

bool BotSelectionWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the page as large as its parent or host. setGeometry leads to resizeEvent and so to a
    // new layout.
    if (event->type() == QEvent::Resize && (watched == parentWidget() || watched == hostWindow())) {
        auto* widget = static_cast<QWidget*>(watched);
        setGeometry(0, 0, widget->width(), widget->height());
        m_filter->raise();
        m_bottom->raise();
    }
    return BaseWidget::eventFilter(watched, event);
}

void BotSelectionWindow::playOpenAnimation()
{
    if (m_openAnimation && m_animating)
        m_openAnimation->stop();
    else
        relayout();
    // Must be false before the relayout below, which would otherwise only note that it is pending.
    m_animating = false;
    if (m_content->width() < width() / 2 || m_content->height() < height() / 2) {
        writeLog(LogWarning, "BotSelectionDpi",
                 "playOpenAnimation: container %dx%d too small for page %dx%d, force relayout",
                 m_content->width(), m_content->height(), width(), height());
        relayout();
    }
    const QRect end = m_content->geometry();
    // A page without a size has nowhere to slide, so it stays as it is and m_animating remains
    // false.
    if (!end.isValid())
        return;
    if (!m_openAnimation) {
        m_openAnimation = new QPropertyAnimation(m_content, "geometry", this);
        connect(m_openAnimation, &QPropertyAnimation::finished, this,
                &BotSelectionWindow::onOpenAnimationFinished);
    }
    m_openAnimation->setDuration(kOpenAnimationMs);
    m_openAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Starts one full width to the right and slides into place, at a width of 1920 from x = 1920
    // to 0.
    m_openAnimation->setStartValue(end.translated(end.width(), 0));
    m_openAnimation->setEndValue(end);
    m_animating = true;
    m_relayoutPending = false;
    m_openAnimation->start();
}

void BotSelectionWindow::onOpenAnimationFinished()
{
    // Cleared first, because relayout would otherwise postpone itself again.
    m_animating = false;
    // Each flag is reset as it is read, so postponed work runs once, however often it was asked
    // for during the slide.
    if (std::exchange(m_relayoutPending, false))
        relayout();
    if (std::exchange(m_rebuildPending, false))
        rebuildCards();
}
