/*
 * Assembles the chat page from its sections (top bar, background, messages, input, play, character
 * panels, voice, skins) and passes events and signals between them. The constructor creates them
 * in a fixed order, since later sections take what earlier ones made, such as the agent id, the
 * bound input or the games card. Until its turn comes a section's pointer is null, which is why
 * many accessors and slots test it first. Text goes from the input through the debug command check
 * to the sender. Size changes and shows lead to relayout(), while window, display and visibility
 * changes lead to syncBackgroundVideoPlayback().
 */
#include "chat/mainpage/ChatMainPage.h"

#include "chat/mainpage/BackgroundSection.h"
#include "chat/mainpage/BotSection.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/ChatSkinRoom.h"
#include "chat/mainpage/ChatTopBar.h"
#include "chat/mainpage/InputSection.h"
#include "chat/mainpage/LayoutTrace.h"
#include "chat/mainpage/MessageSection.h"
#include "chat/mainpage/PageLogUpload.h"
#include "chat/mainpage/PageReports.h"
#include "chat/mainpage/PlaySection.h"
#include "chat/mainpage/RoomNotices.h"
#include "chat/mainpage/RoomStart.h"
#include "chat/mainpage/SendSection.h"
#include "chat/mainpage/TopBarSection.h"
#include "chat/mainpage/VoiceBubbles.h"
#include "chat/mainpage/VoiceSection.h"
#include "chat/mainpage/play/PlayFlow.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "core/log/Log.h"
#include "ui/strips/WindowBackWidget.h"
#include "ui/style/DesignScale.h"

#include <QResizeEvent>
#include <QTimer>

namespace lumiaro {
namespace {

constexpr const char* kTag = "ChatMainPage";

/// Whether the user or the character has said anything in the list, beyond notices and dividers.
bool holdsConversation(const MessageListModel& messages)
{
    // Stops at the first row from either side. An empty list, or one with just a divider and a
    // notice, gives false.
    for (int row = 0; row < messages.rowCount(); ++row) {
        const ChatMessageSender sender = messages.messageAt(row).sender;
        if (sender == ChatMessageSender::User || sender == ChatMessageSender::Bot)
            return true;
    }
    return false;
}

}

ChatMainPage::ChatMainPage(const nexo::qz::common::ChatRoomInfo& roomInfo, ChatRoomViewModel* room,
                           QWidget* parent)
    : BaseWidget(parent)
    , m_logUpload(std::make_unique<chatpage::PageLogUpload>(this))
    , m_agents(room->agents())
    , m_trace(std::make_unique<chatpage::LayoutTrace>(*this))
{
    // Made before the message section, which takes it by reference. The call state is asked
    // through a lambda because no input is bound yet; until one is, isCallActive() answers false.
    m_voiceBubbles = new chatpage::VoiceBubbles(this, room, [this] { return isCallActive(); });
    m_start = std::make_unique<chatpage::RoomStart>(*room, m_agents, roomInfo);
    // Has to be set before the reports, play and voice sections are built, as each is handed the
    // id.
    m_agentId = m_start->agentId();
    setupViewModel(room);
    // A page without a parent is its own window() and needs no filter on itself. showEvent()
    // repeats this for the window the page ends up in; Qt keeps one entry per filter object, so
    // installing it twice on the same window does not double the events.
    if (QWidget* top = window(); top && top != this)
        top->installEventFilter(this);

    m_background = new chatpage::BackgroundSection(this);

    m_reports = new chatpage::PageReports(this, m_agents, m_agentId);
    // The skin room gets functions instead of values, because the message list, input and panels
    // that mainPanel() collects are created further down. Each call sees the page as it is at that
    // moment.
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
    // New messages pull the list along only when the reader is already at its end; someone who has
    // scrolled up keeps their place.
    connect(m_messages, &chatpage::MessageSection::visibleMessagesChanged, this, [this] {
        if (isAtBottom())
            scrollToBottom();
    });
    // Needs buildMainArea() to have run, since the voice section is handed m_boundChatInput, which
    // bindChatInput() sets.
    connectVoice();
    m_play->followPlay();
    m_start->reportFirstStart();
    // Last: the daily skin manager may put today's skin on the background straight away, and
    // nothing after it may paint over that.
    m_skins->registerWithDailySkins();
}

void ChatMainPage::resetStartTimingForTests()
{
    chatpage::RoomStart::resetStartTiming();
}

void ChatMainPage::connectVoice()
{
    m_voice = new chatpage::VoiceSection(this, m_viewModel, m_boundChatInput, m_agents, m_agentId);
    connect(m_voice, &chatpage::VoiceSection::ttsPlaybackStarted, this,
            &ChatMainPage::ttsPlaybackStarted);
    connect(m_voice, &chatpage::VoiceSection::ttsPlaybackFinished, this,
            &ChatMainPage::ttsPlaybackFinished);
    connect(m_voice, &chatpage::VoiceSection::floatWindowVisibilityChangeRequested, this,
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
    // The character panels are connected to this slot before the voice section is made, so a
    // toggle that comes too early is ignored.
    if (m_voice)
        m_voice->onFloatWindowToggled(checked);
}

void ChatMainPage::onChatSubViewBack(const QList<ChatMessage>& latestRound)
{
    MessageListModel* messages = m_viewModel ? m_viewModel->messageModel() : nullptr;
    // The latest round fills the list only if nobody has spoken in it yet. With just a divider in
    // the list and a round of two messages, the list becomes those two; with a single user message
    // already there, it stays as it is, and so it does when the round is empty.
    if (messages && !holdsConversation(*messages) && !latestRound.isEmpty()) {
        // The list's state and the time dividers belong to the old rows, so both are reset before
        // the model takes the new ones.
        resetMessageListState();
        m_viewModel->resetTimeDividers();
        messages->resetMessages(latestRound);
        scrollToBottomDeferred();
    }
    if (m_boundChatInput)
        updateSendButtonState();
    syncBackgroundVideoPlayback(true);
    relayout();
    if (chatpage::ChatTopBar* bar = topBar()) {
        bar->backStrip()->hide();
        bar->raise();
    }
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
    // Play ends while the page is whole: those who hear it end still ask the page for its room
    // and its voice.
    if (PlayFlow* flow = playFlow())
        flow->endWithPage();
    m_logUpload->onPageDestroyed();
    if (m_viewModel) {
        // Cut before the leave calls below, so that nothing the room emits from here on reaches a
        // page that is being torn down. The voice bubbles are a receiver of their own and need
        // their own disconnect.
        disconnect(m_viewModel, nullptr, this, nullptr);
        disconnect(m_viewModel, nullptr, m_voiceBubbles, nullptr);
        m_voice->leave();
        if (m_messages)
            m_messages->leaveMessages();
    }
}

ReportParams ChatMainPage::extraParams() const
{
    return m_reports->params();
}

QModelIndex ChatMainPage::toViewIndex(const QModelIndex& index) const
{
    // Without a message section there is nothing to map through, and the index comes back
    // unchanged.
    return m_messages ? m_messages->toViewIndex(index) : index;
}

VideoPageBackground* ChatMainPage::background() const
{
    // Null until the section exists. The skin room can ask for it through its callback at any
    // time, so callers have to check the result.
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
    // Lets a queued connection carry a ChatMessage by its type name. Registering it again for
    // another page is harmless.
    qRegisterMetaType<ChatMessage>("ChatMessage");
    // Assigned before the two calls below, as both read the room from the member.
    m_viewModel = room;
    connectViewModel();
    buildTopBar();
}

void ChatMainPage::connectViewModel()
{
    ChatRoomViewModel* vm = m_viewModel;
    connect(vm, &ChatRoomViewModel::chatRoomReady, this, &ChatMainPage::onChatRoomReady);
    new chatpage::RoomNotices(this, vm);
    // Connected before the character's section is created, hence the test; a request arriving
    // earlier is dropped.
    connect(vm, &ChatRoomViewModel::addFriendGuideShouldShow, this, [this](const QString& agentId) {
        if (m_bot)
            m_bot->onAddFriendGuideShouldShow(agentId);
    });
    connect(vm, &ChatRoomViewModel::feedbackUpdated, this,
            &ChatMainPage::onViewModelFeedbackUpdated);
    connect(vm, &ChatRoomViewModel::feedbackRolledBack, this,
            &ChatMainPage::onViewModelFeedbackRolledBack);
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
    buildChatOverlay();
    m_messages = new chatpage::MessageSection(this, m_viewModel, *m_voiceBubbles, m_agents);
    connect(m_messages, &chatpage::MessageSection::videoPreviewRequested, this,
            &ChatMainPage::videoPreviewRequested);
    // The preview opens from the page's own signal, to which the message section's signal is
    // forwarded above. Anything that makes the page emit videoPreviewRequested therefore opens the
    // preview too.
    connect(this, &ChatMainPage::videoPreviewRequested, m_messages,
            [this](qlonglong, const QString& videoUrl) { m_messages->openVideoPreview(videoUrl); });
    // Waits for the next turn of the event loop, when the constructor is done. With the page as
    // context object, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, &ChatMainPage::scrollToBottom);

    m_input = new chatpage::InputSection(this, *m_viewModel,
                                         [this](ChatInputWidget* input) { bindChatInput(input); });
    connect(m_input->input(), &ChatInputWidget::sendMessage, this, &ChatMainPage::onSendClicked);
    // Comes before the character's section, whose build() takes the games card from it.
    m_play = new chatpage::PlaySection(this, m_viewModel, m_agents);
    connect(m_play, &chatpage::PlaySection::settingsRequested, this,
            &ChatMainPage::settingsRequested);
    m_play->setAgentId(m_agentId);

    m_bot = new chatpage::BotSection(this);
    m_bot->build(m_play->card());

    // raise() puts a widget above all its siblings, so the order here decides the stacking: the
    // overlay goes above the panels built after it, then the input's widgets go above the overlay.
    m_chatOverlay->raise();
    for (QWidget* widget : m_input->widgets())
        widget->raise();
}

void ChatMainPage::buildChatOverlay()
{
    m_chatOverlay = new QWidget(this);
    m_chatOverlay->setObjectName("chatOverlay");
    m_chatOverlay->setStyleSheet("QWidget#chatOverlay { background: transparent; }");
    // It lies above the panels and the top bar's corner, and holds nothing a click could be for.
    m_chatOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChatMainPage::bindChatInput(ChatInputWidget* input)
{
    m_boundChatInput = input;
    // Replaced at each binding and created even for a null input; only the input's own signals
    // depend on there being one.
    m_sender = new chatpage::SendSection(this, input, m_viewModel);
    if (input) {
        // The button goes by the text the change carries, not by another look at the input.
        connect(input, &ChatInputWidget::inputTextChanged, m_sender,
                qOverload<const QString&>(&chatpage::SendSection::updateSendButtonState));
        connect(input, &ChatInputWidget::callToggled, this, &ChatMainPage::callActiveChanged);
        connect(input, &ChatInputWidget::inputTypeChanged, this, &ChatMainPage::inputModeChanged);
    }
    // Images waiting to be sent also bear on the button, so it is worked out again when they
    // change, even if the text stays the same.
    connect(m_viewModel, &ChatRoomViewModel::pendingImagesChanged, this, [this] {
        if (m_messages)
            m_messages->preloadPendingImages(m_viewModel->pendingImages());
        updateSendButtonState();
    });
    // The button follows the connection, not only the text.
    m_sender->followConnection(this, [this] { updateSendButtonState(); });
    // Sets the starting state, since none of the signals above need have fired yet.
    updateSendButtonState();
}

void ChatMainPage::updateSendButtonState()
{
    if (m_sender)
        m_sender->updateSendButtonState();
}

static ChatMainPage::DebugCommandHandler& debugCommandHandler()
{
    // One handler shared by all pages, created empty on first use.
    static ChatMainPage::DebugCommandHandler handler;
    return handler;
}

void ChatMainPage::setDebugCommandHandler(DebugCommandHandler handler)
{
    debugCommandHandler() = std::move(handler);
}

bool ChatMainPage::tryHandleDebugCommand(const QString& text)
{
    // With no handler set this is false, and the text goes out as an ordinary message.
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
    // Only the command check sees trimmed text. For " hi " the handler is given "hi", while the
    // sender gets " hi " with its spaces.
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
    // A page without a list counts as being at the bottom.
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
    // The message id is not used; only the rating is passed on. A rollback takes the same way with
    // the old rating, which puts the earlier mark back.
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
    m_start->adoptBackground(picture);
}

const nexo::qz::common::ChatRoomInfo& ChatMainPage::roomInfo() const
{
    return m_start->info();
}

void ChatMainPage::onChatRoomReady(const nexo::qz::common::ChatRoomInfo& roomInfo)
{
    // The refresh is passed as a function, so the room's start decides if and when the background
    // is drawn again.
    m_start->ready(roomInfo, window(), [this] { refreshMainBackground(); });
}

bool ChatMainPage::event(QEvent* event)
{
    // Runs before the base class, which dispatches the event to handlers such as showEvent() and
    // resizeEvent().
    m_logUpload->onPageEvent(*event);
    return BaseWidget::event(event);
}

bool ChatMainPage::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees other watched objects too, so window activation counts only when it comes
    // from the host window. A page that is its own window is left out.
    if (watched == window() && watched != this) {
        if (event->type() == QEvent::WindowActivate) {
            writeLog(LogInfo, kTag, "video resume: WindowActivate(获焦) → 恢复 ChatMainPage 视频");
            // A hidden page stays paused.
            syncBackgroundVideoPlayback(isVisible());
        } else if (event->type() == QEvent::WindowDeactivate) {
            writeLog(LogInfo, kTag, "video pause: WindowDeactivate(失焦) → 暂停 ChatMainPage 视频");
            syncBackgroundVideoPlayback(false);
        }
    }
    // Gets every filtered event, whichever object it came from. It returns nothing, so the panels
    // cannot swallow an event; the base class alone decides that.
    if (m_bot)
        m_bot->filterEvent(watched, event);
    return BaseWidget::eventFilter(watched, event);
}

void ChatMainPage::resizeEvent(QResizeEvent* event)
{
    // While the host window is being sized, the costly steps are skipped and left to
    // onHostGeometrySettled(). In a drag of 30 resize events the top bar and the skins are laid
    // out 30 times, but the list's size cache is not cleared and relayout() is not called from
    // here.
    const bool settling = isHostSettling();
    // Cleared before anything is laid out, so that row sizes measured for the old width are not
    // used at the new one.
    if (m_messages && !settling)
        m_messages->clearSizeCache();
    BaseWidget::resizeEvent(event);
    if (m_top)
        m_top->layout();
    if (m_background && !settling)
        m_background->fill();
    m_skins->relayout();
    m_trace->resized(event->oldSize(), event->size());
    if (!settling)
        relayout();
}

void ChatMainPage::showEvent(QShowEvent* event)
{
    writeLog(LogInfo, kTag, "showEvent: this=%p, m_agentId=%s", static_cast<void*>(this),
             qUtf8Printable(m_agentId));
    BaseWidget::showEvent(event);
    // The window the page was mounted in after it was made.
    if (QWidget* top = window(); top != this)
        top->installEventFilter(this);
    // Called at every show, not just the first. The callback brings the send button up to date
    // when the start asks for it.
    m_start->start([this] { updateSendButtonState(); });
    m_reports->exposePage();
    if (m_messages)
        m_messages->refreshInlineEmoticons();
    relayout();
    // Scrolls once the event loop runs again, after the relayout above has given the list its
    // place.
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
    // Makes up for what resizeEvent() skipped during sizing, in the same order: stale row sizes go
    // first, then the sections are placed.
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
    // The video needs both a visible page and an active window. A page shown in a window that
    // lacks the focus stays paused until WindowActivate arrives.
    syncBackgroundVideoPlayback(visible && isActiveWindow());
}

void ChatMainPage::syncBackgroundVideoPlayback(bool mainActive)
{
    writeLog(LogInfo, kTag, "syncBackgroundVideoPlayback: mainActive=%d → play=%d", int(mainActive),
             int(mainActive));
    // The page's pause and resume paths all come through here, so the log line above records each
    // request, even one made before there is a background.
    if (m_background)
        m_background->syncVideoPlayback(mainActive);
}

void ChatMainPage::onDisplayOff()
{
    writeLog(LogInfo, kTag, "video pause: display off → 暂停 ChatMainPage 视频");
    syncBackgroundVideoPlayback(false);
}

void ChatMainPage::onDisplayOn()
{
    const bool mainActive = isActiveWindow();
    writeLog(LogInfo, kTag, "video resume: display on → 恢复视频 mainActive=%d", int(mainActive));
    // An inactive window is left alone: onDisplayOff() has already paused the video, and the next
    // WindowActivate resumes it.
    if (mainActive)
        syncBackgroundVideoPlayback(true);
}

void ChatMainPage::relayout()
{
    relayoutMessageList();
    relayoutInputBar();
    if (m_play) {
        m_play->relayout();
        // Read after the play section has been laid out, so the trace gets the card's new geometry
        // and not the previous one.
        if (const QWidget* card = m_play->card())
            m_trace->gamesCardPlaced(DesignScale::scale(this), card->geometry());
    }
    if (m_bot)
        m_bot->relayout();
}

void ChatMainPage::relayoutMessageList()
{
    if (!m_messages)
        return;
    m_messages->placeOnPage();
}

void ChatMainPage::relayoutInputBar()
{
    if (!m_input)
        return;
    m_input->placeOnPage(*m_trace);
}

bool ChatMainPage::isHostSettling() const
{
    return isHostInSizeMove(this);
}

}
