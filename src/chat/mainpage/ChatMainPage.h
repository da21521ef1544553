#pragma once

#include "chat/bubbles/IBubbleHost.h"
#include "chat/input/ChatInputWidget.h"
#include "chat/model/ChatMessage.h"
#include "proto/e_common.pb.h"
#include "ui/page/BaseWidget.h"

#include <QPointer>

#include <functional>
#include <memory>

class AgentInfoManager;
class MainConnection;

namespace lumiaro {

class VoiceWaveAnimator;
class ChatMessageListView;
class ChatRoomViewModel;
class GamePlayAreaView;
class PageGames;
class PlayFlow;
class VideoPageBackground;

namespace chatpage {
class BackgroundSection;
class BotPanels;
class BotSection;
class ChatSkinRoom;
class ChatTopBar;
class InputSection;
class LayoutTrace;
class MessageMenuController;
class MessageSection;
class PageGuides;
class PageLogUpload;
class PageReports;
class PlaySection;
class RoomStart;
class SendSection;
class TopBarSection;
class VoiceBubbles;
class VoiceSection;
}

/// The page of the host window on which the user chats with the current character: the
/// background, the title strip, the message list and the chat input. It borrows the room's view
/// model from the room's owner and builds and tears down only its views. Its duties live in
/// collaborators: the message list (view, scroll anchor, prefetch), the pictures and videos of its
/// rows, the message menu, the top bar and its home dot, sending, attaching a picture, voice, the
/// room's start, its passing notices and energy prompts, the layout trace and the log upload on
/// leaving.
class ChatMainPage : public BaseWidget, public IBubbleHost {
    Q_OBJECT
    Q_INTERFACES(lumiaro::IBubbleHost)

public:
    /// Design pixels of the column that text bubbles are laid out for.
    static constexpr int kDesignContentWidth = 470;

    /// `room` is the view model of the room, which must outlive the page.
    ChatMainPage(const nexo::qz::common::ChatRoomInfo& roomInfo, ChatRoomViewModel* room,
                 QWidget* parent);
    ~ChatMainPage() override;

    /// The next page times the start again, as the first of a new run does. For tests that run
    /// many cases in one process.
    static void resetStartTimingForTests();

    PageId pageId() const override { return PageId::BotChatPage; }
    ReportParams extraParams() const override;

    int bubbleFigmaWidth() const override { return kDesignContentWidth; }
    QModelIndex toViewIndex(const QModelIndex& index) const override;

    ChatRoomViewModel* viewModel() const;
    ChatMessageListView* messageList() const;
    /// The page's voice replies that play or are fetched, which its voice tags show.
    VoiceWaveAnimator& voiceWaves() const;
    ChatInputWidget* chatInput() const { return m_boundChatInput; }
    chatpage::ChatTopBar* topBar() const;
    chatpage::MessageMenuController* messageMenu() const;
    /// The way into buddy play when a game starts.
    PlayFlow* playFlow() const;
    GamePlayAreaView* playArea() const;
    VideoPageBackground* background() const;
    /// The character's name plate, ability column and pet panel, and the update tip bar.
    chatpage::BotPanels* botPanels() const;
    /// The one-time guides: the add-friend hint, the newcomer's tutorial, the version spotlight.
    chatpage::PageGuides* guides() const;
    const QString& agentId() const { return m_agentId; }
    /// What the server has said of the characters, the room's; it outlives the page.
    AgentInfoManager& agents() const { return m_agents; }
    const nexo::qz::common::ChatRoomInfo& roomInfo() const;
    /// Gives the room the agent's home picture as its background when the room names none, so that
    /// a later room without one keeps it.
    void adoptRoomBackground(const QString& picture);
    /// The character's skins: the wardrobe and the background of the skin in effect.
    chatpage::ChatSkinRoom* skins() const { return m_skins; }
    void openSkinPage();
    /// The games card and the launch flow behind it.
    PageGames* games() const;

    /// Answers true when `text` was a typed command of the debug console, which must not go out as
    /// a message. The application fills it; empty, every text is a message.
    using DebugCommandHandler = std::function<bool(ChatMainPage* page, const QString& text)>;
    static void setDebugCommandHandler(DebugCommandHandler handler);
    bool tryHandleDebugCommand(const QString& text);

    /// Ends the voice call; every path that ends one comes here.
    void stopVoiceCall();
    void startTalkCapture();
    void stopTalkCapture();

    void relayout();
    /// The background video plays while `mainActive`, the page seen in the active window, and is
    /// paused otherwise.
    void syncBackgroundVideoPlayback(bool mainActive);
    bool isAtBottom() const;
    bool isCallActive() const;
    void bindChatInput(ChatInputWidget* input);
    void updateSendButtonState();

signals:
    void floatWindowVisibilityChangeRequested(bool visible);
    void ttsPlaybackStarted(bool isStreaming);
    void ttsPlaybackFinished();
    void botNameChanged(QString name);
    void homeMsgRedDotChanged(bool hasRedDot);
    void videoPreviewRequested(qlonglong elementMsgId, QString videoUrl);
    void callActiveChanged(bool active);
    void inputModeChanged(lumiaro::ChatInputWidget::InputType mode);
    /// The home button was clicked: the host shows the room scene.
    void roomSceneRequested();
    /// The user asked to change the character.
    void botSelectionRequested();
    /// The user asked for the settings, on a tab of theirs.
    void settingsRequested(int tab);

public slots:
    void onFloatWindowToggled(bool checked);
    /// Back from a view over the chat: a list that holds no conversation shows `latestRound`, the
    /// round the view saw, and the page's own controls come back to the front.
    void onChatSubViewBack(const QList<ChatMessage>& latestRound);
    void onSendClicked(const QString& text);
    void scrollToBottom();
    void scrollToBottomDeferred();
    void resetMessageListState();
    void handleMessageListClick(QPoint pos);
    void onViewModelFeedbackUpdated(qlonglong elementMsgId, int newRating);
    void onViewModelFeedbackRolledBack(qlonglong elementMsgId, int oldRating);
    /// The display went dark: the background video pauses.
    void onDisplayOff();
    /// The display came back: the background video resumes if the page's window is active.
    void onDisplayOn();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void onHostWindowStateChanged() override;
    void onHostGeometrySettled() override;
    void onPageVisibilityChanged(bool visible) override;

private:
    void setupViewModel(ChatRoomViewModel* room);
    void connectViewModel();
    void buildTopBar();
    /// The main panel of the page: the message list, the input and the character's panels.
    QList<QWidget*> mainPanel() const;
    void buildMainArea();
    /// An empty layer over the panels and under the input, transparent to the eye and the mouse.
    void buildChatOverlay();
    void connectHomeRedDot();
    void connectVoice();
    void refreshMainBackground();
    void onChatRoomReady(const nexo::qz::common::ChatRoomInfo& roomInfo);
    void relayoutMessageList();
    void relayoutInputBar();
    bool isHostSettling() const;

    // First, so that it is the last to go: the page's events reach it until the end.
    std::unique_ptr<chatpage::PageLogUpload> m_logUpload;
    AgentInfoManager& m_agents;
    std::unique_ptr<chatpage::RoomStart> m_start;
    std::unique_ptr<chatpage::LayoutTrace> m_trace;
    QString m_agentId;
    QPointer<ChatRoomViewModel> m_viewModel;
    chatpage::BackgroundSection* m_background = nullptr;
    chatpage::ChatSkinRoom* m_skins = nullptr;
    chatpage::VoiceBubbles* m_voiceBubbles = nullptr;
    chatpage::PageReports* m_reports = nullptr;
    chatpage::MessageSection* m_messages = nullptr;
    chatpage::TopBarSection* m_top = nullptr;
    chatpage::PlaySection* m_play = nullptr;
    QPointer<ChatInputWidget> m_boundChatInput;
    chatpage::InputSection* m_input = nullptr;
    chatpage::SendSection* m_sender = nullptr;
    chatpage::VoiceSection* m_voice = nullptr;
    chatpage::BotSection* m_bot = nullptr;
    QWidget* m_chatOverlay = nullptr;
};

}
