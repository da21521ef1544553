#pragma once

#include "proto/e_common.pb.h"
#include "ui/page/BaseWidget.h"

#include <QList>
#include <QMediaPlayer>
#include <QPixmap>

#include <string>
#include <vector>

class AgentInfoManager;
class BotFiltrateWidget;
class BotSelectionCard;
class LoadStateWidget;
class NyoPbRequest;
class QAudioOutput;
class RemoteMediaFetch;
class QLabel;
class QPropertyAnimation;
class WindowBackWidget;
class WindowControlWidget;

namespace nexo::qz::e_connect_server {
class Reply;
}

/// What one card of the selection window shows.
struct BotCardInfo {
    QString agentId;
    QString displayName;
    QString previewAudioUrl;
    QString cardBgImage;
    QString botAvatarImage;
    QString previewIcon;
    QString nameMaskImage;
    QString detailBg;
};

/// The full-page character picker of the host window. It shows the cached characters at once and
/// the server's list when it arrives, and emits `botSelected` once the user has picked (and, when
/// that changes the character, confirmed). Its owner resolves the room.
///
/// Mounted after sign-in it is the only page: then there is nothing to go back to, so it offers no
/// way back, and picking the current character selects it again instead.
class BotSelectionWindow : public lumiaro::BaseWidget {
    Q_OBJECT

public:
    enum class Mount { OnlyPage, OverPage };

    /// Shows the characters of `agents`, which outlives the page, and keeps the server's list in
    /// it.
    explicit BotSelectionWindow(AgentInfoManager& agents, QWidget* parent = nullptr,
                                Mount mount = Mount::OnlyPage);
    /// The order in which the host window makes its pages.
    BotSelectionWindow(AgentInfoManager& agents, Mount mount, QWidget* parent)
        : BotSelectionWindow(agents, parent, mount)
    {
    }
    ~BotSelectionWindow() override;

    bool isOneShot() const override { return true; }
    PageId pageId() const override;
    void onHostWindowStateChanged() override;

    const QList<BotSelectionCard*>& cards() const { return m_cards; }
    BotFiltrateWidget* filter() const { return m_filter; }
    /// True while the page slides in after it is shown.
    bool isOpening() const { return m_animating; }

signals:
    void botSelected(QString agentId);
    void userClosed();

public slots:
    void onCardPreviewClicked(int cardIndex);
    void onCardUseBotClicked(int cardIndex);
    void onRetryClicked();

protected:
    void onMaximizeButtonClicked() override;
    void onCloseButtonClicked() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    using AgentInfo = nexo::qz::common::AgentInfo;

    void setupOwnTitleBar();
    void fetchAgentList();
    void handleAgentListReply(const nexo::qz::e_connect_server::Reply& reply);
    void showListFailure(const QString& toast);
    void rebuildCards();
    bool checkBotIsEnabled(int cardIndex) const;
    BotCardInfo cardInfoOf(const AgentInfo& agent) const;
    void updateSelectBtnText();
    void showBotConfirmDialog(const QString& agentId, const QString& botName,
                              const QString& source);
    /// `waiting` shows its spinner from the stop of the voice before until the player answers.
    void playPreviewAudio(const QString& url, BotSelectionCard* waiting);
    void fetchPreviewAudio(const QUrl& url);
    void onPreviewPlaybackStateChanged(QMediaPlayer::PlaybackState state);
    void onPreviewError(QMediaPlayer::Error error, const QString& message);
    void clearPreviewLoading();
    void relayout();
    void layoutCards();
    void layoutBottomDecoration();
    void layoutTitleBar();
    void updateScaledBackground();
    void playOpenAnimation();
    void onOpenAnimationFinished();
    QWidget* hostWindow() const;
    /// The analytics session of this page in the host window it is mounted in.
    std::string pageSession() const;

    AgentInfoManager& m_agentInfo;
    Mount m_mount;
    QWidget* m_content;
    QList<BotSelectionCard*> m_cards;
    QList<BotCardInfo> m_cardInfos;
    NyoPbRequest* m_request;
    std::vector<AgentInfo> m_agents;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audioOutput = nullptr;
    RemoteMediaFetch* m_previewFetch = nullptr;
    QPropertyAnimation* m_openAnimation = nullptr;
    bool m_animating = false;
    bool m_relayoutPending = false;
    bool m_rebuildPending = false;
    bool m_filterInstalled = false;
    WindowBackWidget* m_back = nullptr;
    WindowControlWidget* m_windowButtons = nullptr;
    QPixmap m_background;
    QPixmap m_scaledBackground;
    LoadStateWidget* m_loadState;
    BotFiltrateWidget* m_filter = nullptr;
    QLabel* m_bottom;
    QPixmap m_bottomSource;
    QPixmap m_bottomScaled;
    QSize m_bottomSize{-1, -1};
    double m_bottomDpr = -1.0;
};
