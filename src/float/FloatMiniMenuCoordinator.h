#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

class VyrPopupBall;
class PopupMiniMenuBar;
class FloatMiniMenuViewModel;
class StrategyMediaEntry;

/// Ties the mini menu to the floating ball: hands the shared view model to the ball (which builds
/// its embedded bar), shows a standalone bar at its stored place while the ball is minimized, and
/// turns the menu's requests into ball actions. GUI thread.
namespace lumiaro {
class CallModeVolumeService;
class FloatAnalyticsReporter;
class HotkeyManager;
class PlaySession;
namespace buddy {
class BuddyPlayStatus;
}
namespace game {
class GameListManager;
}
}

class FloatMiniMenuCoordinator : public QObject {
    Q_OBJECT

public:
    /// `play` is the play session's record, `games` the known games its play areas show,
    /// `keys` the desktop's hotkeys, whose keys the menu names, and `callVolume` the call's voice
    /// switch and volume that its bars set; all outlive the menu.
    FloatMiniMenuCoordinator(VyrPopupBall* ball, const lumiaro::buddy::BuddyPlayStatus& play,
                             lumiaro::game::GameListManager& games, lumiaro::HotkeyManager& keys,
                             lumiaro::CallModeVolumeService& callVolume, QObject* parent);
    ~FloatMiniMenuCoordinator() override;

    FloatMiniMenuViewModel* viewModel() const { return view_model_; }
    /// The standalone bar's volume, microphone and tool card reports go there; may be null.
    void setAnalytics(lumiaro::FloatAnalyticsReporter* reporter);
    PopupMiniMenuBar* miniMenu() const;
    /// Hides the standalone bar, when there is one, while a game holds the screen.
    void hideStandaloneBar();

    /// The chat page's call, which the dialog mode starts and ends.
    struct PageCall {
        /// Whether the page's call runs; nothing while there is no chat page.
        std::function<std::optional<bool>()> active;
        /// Starts or ends the page's call.
        std::function<void(bool active)> request;
    };
    void setPageCall(PageCall call) { page_call_ = std::move(call); }
    /// The play areas of the ball's menu and of the standalone bar, now and when it is made, hear
    /// from `session` that a known game started or ended.
    void setProcessStateSource(lumiaro::PlaySession* session);

    void onMinimizedChanged(bool minimized);
    void onVisibleChanged(bool visible);
    void forceCheck();

    /// Where a standalone bar of `bar`'s size goes: its stored place for the current character,
    /// moved onto its screen, else beside the primary screen's left edge.
    static QPoint placement(const PopupMiniMenuBar& bar);

signals:
    void volumeSwitchToggled(bool enabled);
    void strategyIconClicked();
    /// The function list asks to switch the voice changer on again.
    void startVoiceChangerRequested();
    /// The function list asks to switch the voice changer off.
    void endVoiceChangerRequested();

private:
    void ensureMiniMenu();
    void wire();
    void refreshCallHotkeyText();
    /// The dialog modes name the keys bound now.
    void refreshKeyTexts();
    void followDialogMode(bool voice_call);

    QPointer<VyrPopupBall> ball_;
    const lumiaro::buddy::BuddyPlayStatus& play_;
    lumiaro::game::GameListManager& games_;
    lumiaro::HotkeyManager& keys_;
    lumiaro::CallModeVolumeService& call_volume_;
    QPointer<lumiaro::FloatAnalyticsReporter> analytics_;
    QPointer<PopupMiniMenuBar> mini_menu_;
    FloatMiniMenuViewModel* view_model_ = nullptr;
    PageCall page_call_;
    QPointer<lumiaro::PlaySession> process_state_source_;
    StrategyMediaEntry* strategy_ = nullptr;
};
