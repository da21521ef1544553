#include "chat/mainpage/ChatMainPage.h"

#include "account/AgentInfoManager.h"
#include "chat/mainpage/BackgroundSection.h"
#include "chat/mainpage/BotSection.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/ChatPageLayout.h"
#include "chat/mainpage/ChatSkinRoom.h"
#include "chat/mainpage/EnergyPrompts.h"
#include "chat/mainpage/InputSection.h"
#include "chat/mainpage/MessageSection.h"
#include "chat/mainpage/PageLogUpload.h"
#include "chat/mainpage/PageReports.h"
#include "chat/mainpage/PlaySection.h"
#include "chat/mainpage/SendSection.h"
#include "chat/mainpage/TopBarSection.h"
#include "chat/mainpage/VoiceBubbles.h"
#include "chat/mainpage/common/PageSession.h"
#include "chat/mainpage/voice/VoiceCallController.h"
#include "chat/model/ChatMessage.h"
#include "chat/model/MessageDescriptions.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/room/RoomVoice.h"
#include "commerce/CommerceService.h"
#include "core/log/Log.h"
#include "net/TimingReport.h"
#include "ui/style/DesignScale.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/IHostWindow.h"

#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

namespace lumiaro {
namespace {

constexpr const char* kTag = "ChatMainPage";

/// Whether a page of this run has timed the start.
bool& startTimingReported()
{
    static bool reported = false;
    return reported;
}

void toast(QWidget* page, const QString& text)
{
    ToastWidget::show(page, text);
}

}

ChatMainPage::ChatMainPage(const nexo::qz::common::ChatRoomInfo& roomInfo, ChatRoomViewModel* room,
                           QWidget* parent)
    : BaseWidget(parent)
    , m_logUpload(std::make_unique<chatpage::PageLogUpload>(this))
    , m_agents(room->agents())
{
    m_voiceBubbles = new chatpage::VoiceBubbles(this, room, [this] { return isCallActive(); });
    writeLog(LogInfo, kTag, "Receive ChatRoomInfo: %s", describeChatRoomInfo(roomInfo).c_str());
    setupViewModel(room);
    m_roomInfo.assign(roomInfo);
    if (QWidget* top = window(); top && top != this)
        top->installEventFilter(this);

    m_background = new chatpage::BackgroundSection(this);

    m_agentId = QString::fromStdString(m_roomInfo.info().agent_id());
    m_reports = new chatpage::PageReports(this, m_agents, m_agentId);
    m_skins =
        new chatpage::ChatSkinRoom(this, m_viewModel->skins(), m_agents, m_viewModel->commerce(),
                                   {.agentId = [this] { return m_agentId; },
                                    .background = [this] { return background(); },
                                    .mainPanel = [this] { return mainPanel(); },
                                    .topBar = [this] { return topBar(); }});
    refreshMainBackground();
    buildMainArea();
    m_skins->syncDesktopWallpaperOnLaunch();
    m_reports->followSpeakerSwitch(m_viewModel->globalVolume());
    connectHomeRedDot();
    connect(m_messages, &chatpage::MessageSection::visibleMessagesChanged, this, [this] {
        if (isAtBottom())
            scrollToBottom();
    });
    connectVoice();
    m_play->followPlay();

    // The start of the first room of a run is timed once, whatever rooms follow.
    if (!std::exchange(startTimingReported(), true)) {
        TimingReport::report(m_agentId, QString::fromStdString(m_roomInfo.info().chat_room_id()),
                             nexo::qz::common::REPORT_SCENE_APP_START, {});
    }
}

void ChatMainPage::resetStartTimingForTests()
{
    startTimingReported() = false;
}

void ChatMainPage::connectVoice()
{
    m_voice =
        new VoiceCallController(this, m_viewModel, m_boundChatInput,
                                {.pageSession = [this] { return chatpage::chatPageSession(this); },
                                 .botId = [this] { return m_agentId; },
                                 .botName = [this] { return m_agents.getDisplayName(m_agentId); }});
    connect(m_voice, &VoiceCallController::ttsPlaybackStarted, this,
            &ChatMainPage::ttsPlaybackStarted);
    connect(m_voice, &VoiceCallController::ttsPlaybackFinished, this,
            &ChatMainPage::ttsPlaybackFinished);
    connect(m_voice, &VoiceCallController::floatWindowVisibilityChangeRequested, this,
            &ChatMainPage::floatWindowVisibilityChangeRequested);
}

void ChatMainPage::stopVoiceCall()
{
    if (m_voice)
        m_voice->stopVoiceCall();
}

void ChatMainPage::startTalkCapture()
{
    if (m_voice)
        m_voice->startTalkCapture();
}

void ChatMainPage::stopTalkCapture()
{
    if (m_voice)
        m_voice->stopTalkCapture();
}

void ChatMainPage::onFloatWindowToggled(bool checked)
{
    if (m_voice)
        m_voice->onFloatWindowToggled(checked);
}

void ChatMainPage::refreshMainBackground()
{
    m_skins->refreshMainBackground();
}

void ChatMainPage::openSkinPage()
{
    m_skins->openSkinPage();
}

ChatMainPage::~ChatMainPage()
{
    m_logUpload->onPageDestroyed();
    if (m_viewModel) {
        disconnect(m_viewModel, nullptr, this, nullptr);
        disconnect(m_viewModel, nullptr, m_voiceBubbles, nullptr);
        if (m_voice)
            disconnect(m_viewModel, nullptr, m_voice, nullptr);
        m_viewModel->voice()->endVoiceCall();
    }
    if (m_messageModel)
        disconnect(m_messageModel, nullptr, this, nullptr);
    m_messageModel = nullptr;
}

ReportParams ChatMainPage::extraParams() const
{
    return m_reports->params();
}

QModelIndex ChatMainPage::toViewIndex(const QModelIndex& index) const
{
    return m_messages ? m_messages->toViewIndex(index) : index;
}

VideoPageBackground* ChatMainPage::background() const
{
    return m_background ? m_background->view() : nullptr;
}

ChatRoomViewModel* ChatMainPage::viewModel() const
{
    return m_viewModel.data();
}

VoiceWaveAnimator& ChatMainPage::voiceWaves() const
{
    return m_voiceBubbles->waves();
}

ChatMessageListView* ChatMainPage::messageList() const
{
    return m_messages ? m_messages->view() : nullptr;
}

chatpage::MessageMenuController* ChatMainPage::messageMenu() const
{
    return m_messages ? m_messages->menu() : nullptr;
}

PlayFlow* ChatMainPage::playFlow() const
{
    return m_play ? m_play->flow() : nullptr;
}

GamePlayAreaView* ChatMainPage::playArea() const
{
    return m_play ? m_play->playArea() : nullptr;
}

PageGames* ChatMainPage::games() const
{
    return m_play ? m_play->games() : nullptr;
}

chatpage::BotPanels* ChatMainPage::botPanels() const
{
    return m_bot ? m_bot->panels() : nullptr;
}

chatpage::PageGuides* ChatMainPage::guides() const
{
    return m_bot ? m_bot->guides() : nullptr;
}

void ChatMainPage::setupViewModel(ChatRoomViewModel* room)
{
    qRegisterMetaType<ChatMessage>("ChatMessage");
    m_viewModel = room;
    m_messageModel = m_viewModel->messageModel();
    connectViewModel();
    buildTopBar();
}

void ChatMainPage::connectViewModel()
{
    ChatRoomViewModel* vm = m_viewModel;
    connect(vm, &ChatRoomViewModel::chatRoomReady, this, &ChatMainPage::onChatRoomReady);
    new chatpage::EnergyPrompts(this, vm, [vm] { vm->commerce().fetchPrivilegeInfos({}, {}); });
    connect(vm, &ChatRoomViewModel::addFriendGuideShouldShow, this, [this](const QString& agentId) {
        if (m_bot)
            m_bot->onAddFriendGuideShouldShow(agentId);
    });
    connect(vm, &ChatRoomViewModel::feedbackUpdated, this,
            &ChatMainPage::onViewModelFeedbackUpdated);
    connect(vm, &ChatRoomViewModel::feedbackRolledBack, this,
            &ChatMainPage::onViewModelFeedbackRolledBack);
    for (auto signal : {&ChatRoomViewModel::sendFailed, &ChatRoomViewModel::lowVolumeHintRequested,
                        &ChatRoomViewModel::voicePlaybackFailed})
        connect(vm, signal, this, [this](const QString& text) { toast(this, text); });
    connect(vm, &ChatRoomViewModel::voiceCallInterruptRequested, this, [this] {
        writeLog(LogInfo, kTag,
                 "voiceCallInterruptRequested 收到: requestCallActive(false), has_chatInput=%d "
                 "inputType=%d",
                 m_boundChatInput ? 1 : 0,
                 m_boundChatInput ? static_cast<int>(m_boundChatInput->inputType()) : -1);
        if (m_boundChatInput)
            m_boundChatInput->setCallActive(false);
        else
            writeLog(LogWarning, kTag, "requestCallActive: m_boundChatInput 为空，已忽略 active=%d",
                     0);
    });
    connect(m_messageModel, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_messages)
            m_messages->clearSizeCache();
    });
    connect(m_messageModel, &QAbstractItemModel::modelReset, this, [this] {
        resetMessageListState();
        if (m_messages)
            m_messages->clearSizeCache();
    });
}

void ChatMainPage::buildTopBar()
{
    m_top = new chatpage::TopBarSection(this, m_viewModel->redDots(), m_agents,
                                        m_viewModel->commerce());
    connect(m_top, &chatpage::TopBarSection::homeClicked, this, &ChatMainPage::roomSceneRequested);
    connect(m_top, &chatpage::TopBarSection::homeRedDotChanged, this,
            &ChatMainPage::homeMsgRedDotChanged);
}

chatpage::ChatTopBar* ChatMainPage::topBar() const
{
    return m_top ? m_top->bar() : nullptr;
}

QList<QWidget*> ChatMainPage::mainPanel() const
{
    // What the wardrobe takes the place of.
    QList<QWidget*> panel{messageList()};
    if (m_input)
        panel << m_input->widgets();
    if (m_bot)
        panel << m_bot->mainPanel();
    if (m_play)
        panel << m_play->card();
    return panel;
}

void ChatMainPage::buildMainArea()
{
    m_messages = new chatpage::MessageSection(this, m_viewModel, *m_voiceBubbles, m_agents);
    connect(m_messages, &chatpage::MessageSection::videoPreviewRequested, this,
            &ChatMainPage::videoPreviewRequested);
    connect(this, &ChatMainPage::videoPreviewRequested, m_messages,
            [this](qlonglong, const QString& videoUrl) { m_messages->openVideoPreview(videoUrl); });
    QTimer::singleShot(0, this, &ChatMainPage::scrollToBottom);

    m_input = new chatpage::InputSection(this, *m_viewModel,
                                         [this](ChatInputWidget* input) { bindChatInput(input); });
    connect(m_input->input(), &ChatInputWidget::sendMessage, this, &ChatMainPage::onSendClicked);
    m_play = new chatpage::PlaySection(this, m_viewModel, m_agents);
    connect(m_play, &chatpage::PlaySection::settingsRequested, this,
            &ChatMainPage::settingsRequested);
    m_play->setAgentId(m_agentId);

    m_bot = new chatpage::BotSection(this);
    m_bot->build(m_play->card());
}

void ChatMainPage::bindChatInput(ChatInputWidget* input)
{
    m_boundChatInput = input;
    m_sender = new chatpage::SendSection(this, input, m_viewModel);
    if (input) {
        // The button goes by the text the change carries, not by another look at the input.
        connect(input, &ChatInputWidget::inputTextChanged, m_sender,
                qOverload<const QString&>(&chatpage::SendSection::updateSendButtonState));
        connect(input, &ChatInputWidget::callToggled, this, &ChatMainPage::callActiveChanged);
        connect(input, &ChatInputWidget::inputTypeChanged, this, &ChatMainPage::inputModeChanged);
    }
    connect(m_viewModel, &ChatRoomViewModel::pendingImagesChanged, this, [this] {
        if (m_messages)
            m_messages->preloadPendingImages(m_viewModel->pendingImages());
        updateSendButtonState();
    });
    // The button follows the connection, not only the text.
    m_sender->followConnection(this, [this] { updateSendButtonState(); });
    updateSendButtonState();
}

void ChatMainPage::updateSendButtonState()
{
    if (m_sender)
        m_sender->updateSendButtonState();
}

static ChatMainPage::DebugCommandHandler& debugCommandHandler()
{
    static ChatMainPage::DebugCommandHandler handler;
    return handler;
}

void ChatMainPage::setDebugCommandHandler(DebugCommandHandler handler)
{
    debugCommandHandler() = std::move(handler);
}

bool ChatMainPage::tryHandleDebugCommand(const QString& text)
{
    return debugCommandHandler() && debugCommandHandler()(this, text);
}

void ChatMainPage::onSendClicked(const QString& text)
{
    if (!m_boundChatInput || !m_sender)
        return;
    // A command is taken out of the input; a message is, once sent.
    if (tryHandleDebugCommand(text.trimmed())) {
        m_sender->clearDraft();
        return;
    }
    m_sender->send(text);
}

void ChatMainPage::scrollToBottom()
{
    if (m_messages)
        m_messages->scrollToBottom();
}

void ChatMainPage::scrollToBottomDeferred()
{
    if (m_messages)
        m_messages->scrollToBottomDeferred();
}

void ChatMainPage::resetMessageListState()
{
    if (m_messages)
        m_messages->reset();
}

bool ChatMainPage::isAtBottom() const
{
    return !m_messages || m_messages->isAtBottom();
}

bool ChatMainPage::isCallActive() const
{
    return m_boundChatInput && m_boundChatInput->isCallActive();
}

void ChatMainPage::handleMessageListClick(QPoint pos)
{
    if (m_messages)
        m_messages->handleClick(pos);
}

void ChatMainPage::onViewModelFeedbackUpdated(qlonglong, int newRating)
{
    if (m_messages)
        m_messages->onRatingChanged(newRating);
}

void ChatMainPage::onViewModelFeedbackRolledBack(qlonglong, int oldRating)
{
    if (m_messages)
        m_messages->onRatingChanged(oldRating);
}

void ChatMainPage::connectHomeRedDot()
{
    m_top->followHomeDot();
}

void ChatMainPage::adoptRoomBackground(const QString& picture)
{
    m_roomInfo.adoptBackground(picture);
}

void ChatMainPage::onChatRoomReady(const nexo::qz::common::ChatRoomInfo& roomInfo)
{
    m_roomInfo.ready(roomInfo, m_agentId);
    refreshMainBackground();
    if (!qobject_cast<IHostWindow*>(window())) {
        writeLog(LogWarning, kTag,
                 "initProcessMonitor: host window is not MainWindow, process monitor not started");
    }
    m_agents.fetchAndUpdate(QString::fromStdString(roomInfo.agent_id()));
}

bool ChatMainPage::event(QEvent* event)
{
    m_logUpload->onPageEvent(*event);
    return BaseWidget::event(event);
}

bool ChatMainPage::eventFilter(QObject* watched, QEvent* event)
{
    if (m_bot)
        m_bot->filterEvent(watched, event);
    return BaseWidget::eventFilter(watched, event);
}

void ChatMainPage::resizeEvent(QResizeEvent* event)
{
    const bool settling = isHostSettling();
    if (m_messages && !settling)
        m_messages->clearSizeCache();
    BaseWidget::resizeEvent(event);
    if (m_top)
        m_top->layout();
    if (m_background && !settling)
        m_background->fill();
    m_skins->relayout();
    logResize(event->oldSize(), event->size());
    if (!settling)
        relayout();
}

void ChatMainPage::showEvent(QShowEvent* event)
{
    writeLog(LogInfo, kTag, "showEvent: this=%p, m_agentId=%s", static_cast<void*>(this),
             qUtf8Printable(m_agentId));
    BaseWidget::showEvent(event);
    const QString current = QString::fromStdString(m_viewModel->roomInfo().chat_room_id());
    writeLog(LogInfo, kTag, "startChatSession: agentId=%s, chatRoomId=%s, currentChatRoomId=%s",
             m_roomInfo.info().agent_id().c_str(), m_roomInfo.info().chat_room_id().c_str(),
             qUtf8Printable(current));
    updateSendButtonState();
    if (!current.isEmpty())
        writeLog(LogInfo, kTag, "startChatSession: 会话已启动，跳过重复启动");
    else
        m_viewModel->startChat(m_roomInfo.info());
    m_reports->exposePage();
    if (m_messages)
        m_messages->refreshInlineEmoticons();
    relayout();
    QTimer::singleShot(0, this, &ChatMainPage::scrollToBottom);
    m_bot->onPageShown();
}

void ChatMainPage::hideEvent(QHideEvent* event)
{
    BaseWidget::hideEvent(event);
    writeLog(LogInfo, kTag, "hideEvent: this=%p, m_agentId=%s", static_cast<void*>(this),
             qUtf8Printable(m_agentId));
}

void ChatMainPage::onHostWindowStateChanged()
{
    const QWidget* top = window();
    if (m_top && top)
        m_top->setMaximizedState(top->isMaximized());
    if (m_background)
        m_background->followWindowState();
}

void ChatMainPage::onHostGeometrySettled()
{
    if (m_messages)
        m_messages->clearSizeCache();
    relayout();
    if (m_top)
        m_top->refreshHomeButton();
    if (m_background)
        m_background->fill();
    m_skins->relayout();
}

void ChatMainPage::onPageVisibilityChanged(bool visible)
{
    if (m_background)
        m_background->setShown(visible);
}

void ChatMainPage::relayout()
{
    relayoutMessageList();
    relayoutInputBar();
    if (m_play)
        m_play->relayout();
    if (m_bot)
        m_bot->relayout();
}

void ChatMainPage::relayoutMessageList()
{
    if (!m_messages)
        return;
    const double scale = DesignScale::scale(this);
    m_messages->place(chatpage::chatPageGeometry(size(), scale).messageList, scale);
}

void ChatMainPage::relayoutInputBar()
{
    if (!m_input)
        return;
    const double scale = DesignScale::scale(this);
    const chatpage::ChatPageGeometry geometry = chatpage::chatPageGeometry(size(), scale);
    m_input->place(geometry);
    writeLog(LogDebug, "LayoutTrace",
             "ChatMainPage inputBar relayout: win=%dx%d scale=%.3f input=%dx%d+%d+%d", width(),
             height(), scale, geometry.input.width(), geometry.input.height(), geometry.input.x(),
             geometry.input.y());
}

void ChatMainPage::logResize(QSize oldSize, QSize newSize) const
{
    const QScreen* display = screen();
    const QRect available = display ? display->availableGeometry() : QRect(0, 0, -1, -1);
    const QRect geo = geometry();
    const QRect frame = frameGeometry();
    const QRect content = contentsRect();
    writeLog(LogDebug, "LayoutTrace",
             "ChatMainPage resizeEvent: old=%dx%d new=%dx%d win=%dx%d geo=%dx%d+%d+%d "
             "frame=%dx%d+%d+%d content=%dx%d+%d+%d scale=%.3f dpr=%.3f screen='%s' "
             "screenDpr=%.3f avail=%dx%d+%d+%d",
             oldSize.width(), oldSize.height(), newSize.width(), newSize.height(), width(),
             height(), geo.width(), geo.height(), geo.x(), geo.y(), frame.width(), frame.height(),
             frame.x(), frame.y(), content.width(), content.height(), content.x(), content.y(),
             DesignScale::scale(this), devicePixelRatioF(),
             display ? qUtf8Printable(display->name()) : "",
             display ? display->devicePixelRatio() : -1.0, available.width(), available.height(),
             available.x(), available.y());
}

bool ChatMainPage::isHostSettling() const
{
    return isHostInSizeMove(this);
}

}
