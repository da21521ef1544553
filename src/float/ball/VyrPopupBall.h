#pragma once

#include "core/config/HotkeyId.h"
#include "float/ball/AvatarZoom.h"
#include "float/ball/BallRemotePictures.h"
#include "float/ball/BallSpeakEffect.h"
#include "float/ball/BallSpeaking.h"
#include "float/ball/FloatPageMaterials.h"
#include "float/ball/PanelSide.h"
#include "float/ball/PopupBallViewModel.h"
#include "float/menu/SpeakingState.h"

#include <QKeySequence>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class AgentInfoManager;
class FloatMiniMenuViewModel;
class PopupMiniMenuBar;
class QLabel;
class QTextDocument;

namespace lumiaro {
class CallModeVolumeService;
class BallAgentLayout;
class BallDockedAvatar;
class BallDockedSpeakers;
class BallDockedSpeech;
class BallDragAnswer;
class BallEmbeddedMenu;
class BallFormLayout;
class BallFormPlace;
class BallHoverWatch;
class BallInputRegion;
class BallMaterials;
class BallOpenPanels;
class BallShownSpeaker;
class BallPetView;
class BallPointer;
class BallRelayout;
class BallShownPicture;
class BallSpeakEffectView;
class BallStates;
class BallWindowGlide;
class BallWindowPlace;
class BallWindowShowing;
class BallChatInput;
class BallDesktopPresence;
class AvatarPanelView;
class PlaySession;
namespace game {
class GameListManager;
}
class ExpandedControlPanelView;
class FrameAnimationController;
class PopupMiniBotView;
enum class SpeechSlot;
}

/// The always-on-top window that keeps the current character on the desktop and over games:
/// its picture (the avatar), a panel beside it with a one-line chat input, and, minimized, a
/// small avatar docked at the left edge of the screen. It takes the keyboard focus only when the
/// user clicks into its input, lets clicks through everywhere but its visible parts, can be
/// dragged by the avatar, and remembers per character where it was left and how large. The float
/// window coordinator creates, places, shows and hides the one instance. GUI thread.
class VyrPopupBall : public QWidget {
    Q_OBJECT

public:
    /// `session` is the play session, which outlives the ball: the ball shows its record and
    /// tells it when the ball enters or leaves play.
    explicit VyrPopupBall(lumiaro::PlaySession& session);
    ~VyrPopupBall() override;

    lumiaro::PopupBallViewModel* viewModel() const { return view_model_; }
    lumiaro::PopupBallModel* model() const { return view_model_->model(); }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    double zoom() const { return zoom_.zoom(); }
    double maxZoom() const { return zoom_.maxZoom(); }
    lumiaro::SpeakingState speakingState() const { return speaking_->state(); }
    bool inputFocusRequested() const;
    const lumiaro::FloatPageMaterials& materials() const;
    /// The character's picture as shown now (built in, or downloaded). A built-in one is decoded
    /// when it is first shown or asked for, or soon after the program's first window is shown.
    const QPixmap& desktopPicture() const;
    /// Whether downloaded speaking frames of the ball (or of the mini avatar) are in use.
    bool remoteFramesReady(bool mini) const { return remote_pictures_->framesReady(mini); }
    QWidget* avatarPanel() const;
    QWidget* expandedPanel() const;
    QWidget* miniAvatar() const;
    /// The chat input and its send button.
    QWidget* chatInput() const;
    QWidget* sendButton() const;
    /// The part of the window that takes pointer input, in window coordinates.
    QRegion inputRegion() const;

    /// Builds the mini menu bar inside the panel over the shared mini menu state; its play area
    /// shows its game out of `games` and its volume is the call's of `call_volume`, which outlive
    /// the ball.
    void setFloatMiniMenuViewModel(FloatMiniMenuViewModel* view_model,
                                   lumiaro::game::GameListManager& games,
                                   lumiaro::CallModeVolumeService& call_volume);
    PopupMiniMenuBar* embeddedMiniMenu() const;

    /// The speech bubbles beside the minimized ball: `text` of `role` (a `SpeakingState`) shows
    /// after the speaker's `name`, and goes 3 s after that side finished. An empty text hides
    /// that side's bubble; outside the docked form both bubbles go.
    void showMiniSpeech(const QString& name, const QString& text, int role);
    lumiaro::PopupMiniBotView* miniBotView(lumiaro::SpeechSlot slot) const;

    void setMinimizedTransient(bool minimized);
    void setCallActive(bool active);
    /// The press-to-talk button's icon, listening or not; nothing when the ball has no button
    /// of that name.
    void showPressVoice(bool listening);
    void setGameRunning(bool running);
    void resetState();
    void onPetStyleSelected(int style);
    /// Loads the pet of `agent_id` from the materials that `agents` holds for it.
    void prewarmLive2dFromCache(const QString& agent_id, AgentInfoManager& agents);

    void showChatText(const QString& text, int role);
    void showChatDocument(QTextDocument* document, int role);
    void setBotSpeaking(bool speaking);
    void SetSpeakingState(int state);
    void SetSpeakingAmplitude(double amplitude);
    void SetBotSpeakingAmplitude(double amplitude);

signals:
    void clicked();
    void doubleClicked();
    void chatButtonClicked();
    void voiceButtonClicked();
    void expandButtonClicked();
    void hangupButtonClicked();
    void sendButtonClicked();
    void sendTextClicked(const QString& text);
    void pressVoicePressed();
    void pressVoiceReleased();
    void endVoiceChangeBtnClicked();
    void playToggleBtnClicked();
    void playToggleByHotkey();
    void minimizeBtnClicked();
    void openMainWindowBtnClicked();
    void hideFloatWindowBtnClicked();
    void mouthCloseBtnClicked();
    void minimizedChanged(bool minimized);
    void visibleChanged(bool visible);
    void floatBallMoved();
    void toolCardExposed();
    void floatRenderingChanged();

public slots:
    void ensureTopMost();
    void checkMouseHover();
    void onRequestUpdateButtonPanel(bool visible);
    void onRequestUpdateMiniChatPanel(bool visible);
    void onRequestUpdateVideoPanel(bool visible);
    bool isCursorInHoverArea() const;
    void updateInputTransparency();
    void setWindowActivateable(bool enable);

    /// Chooses the character's built-in picture and reads its size; the pixels wait until the
    /// picture is wanted.
    void loadDesktopBgForAgent(const QString& agent_id);
    void restoreAvatarZoomForAgent(const QString& agent_id);
    void refreshLeftImageDisplay();
    void applyScaleToLayout();
    void applyAvatarZoomLayout();
    void applyPanelSide(lumiaro::PanelSide side);
    void refreshPanelSide();
    void applyAgentLayoutForAgent(const QString& agent_id);
    bool shouldDeferAgentLayout(const QString& agent_id, const QString& live2d_url) const;
    bool showsLive2DForCurrentBot() const;
    void onMaxBgReady();
    void flushDeferredAgentLayout();
    void animateWindowTo(QPoint target);
    void cancelDeferredAgentLayout();
    void applyMinimizedLayout(bool minimized);
    QWidget* expandedAvatarContentWidget() const;
    QPoint clampWindowToKeepImageVisible(QPoint proposed_window_topleft) const;
    void pinMiniAvatarToTarget();
    void applyPetStyleVisibility();
    void syncLive2dGeometry();

    void onFloatPageMaterialsChanged(const QString& materials_json);
    void loadRemoteMaxBg(const QString& url, const QString& agent_id);
    void preloadRemoteAnimationFrames(const QStringList& urls, bool for_mini_slot,
                                      const QString& agent_id);
    QStringList buildFramePathsForRole(lumiaro::SpeakingState role) const;

    void onChatInputTextChanged();
    void onBotDisplayTimeout();
    void onBindingChanged(lumiaro::HotkeyId id, const QKeySequence& sequence);
    void onRequestUpdateChatText(const QString& text);
    void onRequestUpdateCallActive(bool active);
    void onRequestUpdateSpeakingState(lumiaro::SpeakingState state);
    void updateSpeakingAnimation();
    void updateSpeakEffectVisibility();
    void updateSpeakEffectPosition();
    void clearChatTextDisplay();
    void updateSendButtonState();
    void updateInputPlaceholder();
    void resetInputToEditMode();
    void applySpeakingMiniSize();
    void onMiniSpeechHidden();
    bool handleChatInputEvent(QEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void setVisible(bool visible) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString currentAgentId() const;
    /// Whether the mini menu's dialog mode is the voice call.
    bool callDialogMode() const;
    void updateInputRegion();
    /// Decodes the chosen picture and gives it to the avatar where it was left without it.
    void bringDesktopPictureIn();

    lumiaro::PlaySession& session_;
    lumiaro::PopupBallViewModel* view_model_ = nullptr;
    std::unique_ptr<lumiaro::BallStates> states_;
    lumiaro::ExpandedControlPanelView* expanded_panel_ = nullptr;
    lumiaro::AvatarPanelView* avatar_panel_ = nullptr;
    QLabel* avatar_label_ = nullptr;
    lumiaro::BallSpeakEffectView* effect_view_ = nullptr;
    QLabel* mini_avatar_label_ = nullptr;
    lumiaro::BallHoverWatch* hover_ = nullptr;
    std::unique_ptr<lumiaro::BallWindowShowing> showing_;
    lumiaro::BallPointer* pointer_ = nullptr;
    std::unique_ptr<lumiaro::BallOpenPanels> open_panels_;
    std::unique_ptr<lumiaro::BallDragAnswer> drag_;
    double scale_ = 1.0;
    lumiaro::AvatarZoom zoom_;
    lumiaro::FrameAnimationController* frame_controller_ = nullptr;
    lumiaro::BallRemotePictures* remote_pictures_ = nullptr;
    lumiaro::BallSpeaking* speaking_ = nullptr;
    lumiaro::BallSpeakEffect speak_effect_;
    std::unique_ptr<lumiaro::BallShownPicture> shown_picture_;
    lumiaro::BallPetView* pet_view_ = nullptr;
    lumiaro::BallAgentLayout* agent_layout_ = nullptr;
    /// The character's materials as they come, and the remote pictures they list.
    lumiaro::BallMaterials* materials_ = nullptr;
    lumiaro::BallDesktopPresence* presence_ = nullptr;
    std::unique_ptr<lumiaro::BallInputRegion> input_region_;
    lumiaro::BallWindowGlide* glide_ = nullptr;
    lumiaro::BallChatInput* chat_input_ = nullptr;
    std::unique_ptr<lumiaro::BallFormLayout> form_;
    std::unique_ptr<lumiaro::BallWindowPlace> place_;
    std::unique_ptr<lumiaro::BallFormPlace> form_place_;
    lumiaro::BallEmbeddedMenu* embedded_menu_ = nullptr;
    lumiaro::BallDockedSpeech* docked_speech_ = nullptr;
    lumiaro::BallDockedSpeakers* docked_speakers_ = nullptr;
    lumiaro::BallShownSpeaker* shown_speaker_ = nullptr;
    lumiaro::BallDockedAvatar* docked_avatar_ = nullptr;
    std::unique_ptr<lumiaro::BallRelayout> relayout_;
};
