// The ball's side of the mini menu: its embedded bar in the panel.
#include "float/ball/BallLayout.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/VyrPopupBall.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/PopupMiniMenuBar.h"

#include "core/log/Log.h"
#include "ui/animation/FrameAnimationController.h"

#include <QCursor>
#include <QLabel>
#include <QTimer>

using lumiaro::BallLayout;
using lumiaro::SpeakingState;

namespace {

constexpr const char* kTag = "VyrPopupBall";

}

PopupMiniMenuBar* VyrPopupBall::embeddedMiniMenu() const
{
    return embedded_mini_menu_;
}

void VyrPopupBall::setFloatMiniMenuViewModel(FloatMiniMenuViewModel* view_model,
                                             lumiaro::game::GameListManager& games)
{
    if (!view_model) {
        writeLog(LogWarning, kTag, "setFloatMiniMenuViewModel: skip view_model=%p embedded=%p",
                 static_cast<void*>(view_model), static_cast<void*>(embedded_mini_menu_.data()));
        return;
    }
    if (mini_menu_view_model_)
        disconnect(mini_menu_view_model_, nullptr, this, nullptr);
    mini_menu_view_model_ = view_model;
    connect(view_model, &FloatMiniMenuViewModel::dialogModeChanged, this, [this] {
        try {
            updateInputPlaceholder();
        } catch (...) {
            writeLog(LogWarning, kTag, "dialogModeChanged -> updateInputPlaceholder threw");
        }
    });
    updateInputPlaceholder();
    if (embedded_mini_menu_)
        return;
    createEmbeddedMiniMenu(games);
    PopupMiniMenuBar* bar = embedded_mini_menu_;
    writeLog(LogInfo, kTag,
             "setFloatMiniMenuViewModel: created embedded menu w=%d h=%d margin=%d top=%d "
             "cp_visible=%d",
             bar->width(), bar->height(), S(BallLayout::kMenuLeft), S(BallLayout::kMenuTop),
             int(expanded_panel_->isVisible()));
    bar->show();
    writeLog(LogInfo, kTag, "setFloatMiniMenuViewModel: connecting signal relays");
    writeLog(LogInfo, kTag,
             "setFloatMiniMenuViewModel: embedded menu shown geo=[%d,%d,%d,%d] visible=%d",
             bar->x(), bar->y(), bar->width(), bar->height(), int(bar->isVisible()));
    if (scale_ > 0) {
        applyScaleToLayout();
        writeLog(LogInfo, kTag,
                 "setFloatMiniMenuViewModel: after applyScale geo=[%d,%d,%d,%d] visible=%d",
                 bar->x(), bar->y(), bar->width(), bar->height(), int(bar->isVisible()));
    }
}

void VyrPopupBall::createEmbeddedMiniMenu(lumiaro::game::GameListManager& games)
{
    auto* bar = new PopupMiniMenuBar(mini_menu_view_model_, play_, games, expanded_panel_);
    embedded_mini_menu_ = bar;
    expanded_panel_->setMenuWidget(bar);
    connect(bar, &PopupMiniMenuBar::toolCardExposed, this, &VyrPopupBall::toolCardExposed);
    bar->setFloatScale(scale_ > 0 ? scale_ : 1.0);
    connect(bar, &PopupMiniMenuBar::combinedSizeChanged, this, &VyrPopupBall::applyScaleToLayout,
            Qt::UniqueConnection);
    bar->move(S(BallLayout::kMenuLeft), S(BallLayout::kMenuTop));
    connect(bar, &PopupMiniMenuBar::minimizeBtnClicked, this, &VyrPopupBall::minimizeBtnClicked);
    connect(bar, &PopupMiniMenuBar::hideFloatWindowBtnClicked, this,
            &VyrPopupBall::hideFloatWindowBtnClicked);
    connect(bar, &PopupMiniMenuBar::openMainWindowBtnClicked, this,
            &VyrPopupBall::openMainWindowBtnClicked);
    bar->setFloatMinimized(model()->minimized());
    // The minimize button's path syncs the bar itself and says so; this keeps the bar in step
    // when the form changes without the button (play mode).
    connect(this, &VyrPopupBall::minimizedChanged, bar, [this](bool minimized) {
        if (embedded_mini_menu_ && embedded_mini_menu_->floatMinimized() != minimized)
            embedded_mini_menu_->setFloatMinimized(minimized);
    });
}

bool VyrPopupBall::embeddedMiniMenuHovered(int margin) const
{
    if (!embedded_mini_menu_)
        return false;
    const QPoint cursor = QCursor::pos();
    for (const QRect& rect : embedded_mini_menu_->visiblePopupRects()) {
        if (rect.adjusted(-margin, -margin, margin, margin).contains(cursor))
            return true;
    }
    return false;
}

void VyrPopupBall::ensureMiniBot()
{
    if (mini_bot_view_model_)
        return;
    using lumiaro::SpeechSlot;
    mini_bot_view_ = new lumiaro::PopupMiniBotView(SpeechSlot::Lower, this);
    mini_bot_view_->buildSpeechLabel();
    mini_bot_avatar_label_ = new QLabel(this);
    mini_bot_avatar_label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    mini_bot_avatar_label_->setAttribute(Qt::WA_TranslucentBackground);
    mini_bot_avatar_label_->setScaledContents(false);
    mini_bot_avatar_label_->hide();
    mini_bot_view_->setAvatarLabel(mini_bot_avatar_label_);

    mini_user_view_ = new lumiaro::PopupMiniBotView(SpeechSlot::Upper, this);
    mini_user_view_->buildSpeechLabel();
    mini_user_view_->buildAvatarRow();
    QStringList frames;
    for (int i = 0; i < 4; ++i)
        frames << QStringLiteral(":/Lumiaro/resources/float_min_user_speak%1.png").arg(i);
    mini_user_view_->setAvatarAnimationFrames(frames);
    if (QLabel* avatar = mini_user_view_->avatarLabel())
        avatar->setFixedSize(S(24), S(24));
    mini_user_view_->avatarRow()->hide();

    mini_bot_model_ = new lumiaro::PopupMiniBotModel(this);
    mini_bot_view_model_ = new lumiaro::PopupMiniBotViewModel(mini_bot_model_, this);
    for (lumiaro::PopupMiniBotView* view : {mini_bot_view_, mini_user_view_}) {
        view->bindViewModel(mini_bot_view_model_);
        view->setScale(scale_);
    }
    connect(mini_user_view_, &lumiaro::PopupMiniBotView::speechHidden, this,
            [this] { mini_user_view_->avatarRow()->hide(); });
    for (lumiaro::PopupMiniBotView* view : {mini_bot_view_, mini_user_view_})
        connect(view, &lumiaro::PopupMiniBotView::speechHidden, this,
                &VyrPopupBall::onMiniSpeechHidden, Qt::UniqueConnection);
}

lumiaro::PopupMiniBotView* VyrPopupBall::miniBotView(lumiaro::SpeechSlot slot) const
{
    return slot == lumiaro::SpeechSlot::Lower ? mini_bot_view_ : mini_user_view_;
}

void VyrPopupBall::showMiniSpeech(const QString& name, const QString& text, int role)
{
    if (!model()->minimized()) {
        // The bubbles belong to the docked form only.
        if (mini_bot_view_model_) {
            mini_bot_view_->hideSpeech();
            mini_user_view_->hideSpeech();
        }
        return;
    }
    if (!isVisible())
        return;
    try {
        ensureMiniBot();
        const lumiaro::SpeechSlot slot = lumiaro::slotForRole(role);
        if (text.isEmpty()) {
            miniBotView(slot)->hideSpeech();
            return;
        }
        takeMiniSpeaker(role);
        mini_bot_view_model_->showSlotSpeech(slot, name, text, role);
        if (role == int(SpeakingState::BotSpeaking)) {
            placeMiniSpeaker(lumiaro::SpeechSlot::Lower);
            animateMiniBot();
        } else if (role == int(SpeakingState::UserSpeaking)) {
            placeMiniSpeaker(lumiaro::SpeechSlot::Upper);
            mini_user_view_->showAvatarSpeaking();
        }
        mini_bot_view_->repositionSpeech(scale_);
        applySpeakingMiniSize();
    } catch (...) {
        writeLog(LogWarning, kTag, "showMiniSpeech threw");
    }
}

void VyrPopupBall::takeMiniSpeaker(int role)
{
    // The words shown name who speaks now: a hint quiets both sides, and another speaker's words
    // end a change still waiting.
    if (role == 0) {
        speaking_->set(SpeakingState::Idle);
        updateSpeakingAnimation();
        speak_effect_.setDockedWordsUp(true);
        applySpeakingMiniSize();
        return;
    }
    if (role == int(speaking_->state())) {
        speak_effect_.setDockedWordsUp(true);
        return;
    }
    if (speaking_->cancelWaiting())
        writeLog(LogDebug, kTag, "showMiniSpeech: cancelled debounce (role=%d)", role);
    speaking_->set(SpeakingState(role));
    updateSpeakingAnimation();
    speak_effect_.setDockedWordsUp(true);
    applySpeakingMiniSize();
}

void VyrPopupBall::onMiniSpeechHidden()
{
    try {
        if (!mini_bot_view_model_)
            return;
        if (mini_bot_view_->speechLabel()->isVisible()
            || mini_user_view_->speechLabel()->isVisible()) {
            writeLog(LogDebug, kTag, "onMiniSpeechHidden: one instance still visible, skip clear");
            return;
        }
        speak_effect_.setDockedWordsUp(false);
        speaking_->set(SpeakingState::Idle);
        frame_controller_->stop();
        applySpeakingMiniSize();
    } catch (...) {
        writeLog(LogWarning, kTag, "onMiniSpeechHidden threw");
    }
}

void VyrPopupBall::applySpeakingMiniSize()
{
    if (!model()->minimized() || !mini_bot_view_model_)
        return;
    using lumiaro::SpeechSlot;
    placeMiniSpeaker(SpeechSlot::Lower);
    const bool user_speaks = speaking_->state() == SpeakingState::UserSpeaking;
    if (user_speaks || mini_user_view_->speechLabel()->isVisible())
        placeMiniSpeaker(SpeechSlot::Upper);
    // A side that neither speaks nor has its words up shows no speaking frame.
    if (speaking_->state() == SpeakingState::Idle && !speak_effect_.dockedWordsUp())
        mini_bot_view_->clearAvatar();
    if (!user_speaks && !mini_user_view_->speechLabel()->isVisible()) {
        mini_user_view_->clearAvatar();
        mini_user_view_->avatarRow()->hide();
    }
    pinMiniAvatarToTarget();
}

void VyrPopupBall::followMiniAvatar()
{
    // The bubbles are windows of their own: they follow the docked avatar when the ball moves.
    if (!mini_bot_view_model_)
        return;
    if (mini_user_view_->avatarRow()->isVisible())
        placeMiniSpeaker(lumiaro::SpeechSlot::Upper);
    mini_bot_view_->repositionSpeech(scale_);
}

void VyrPopupBall::reshowMiniSpeech()
{
    if (!model()->minimized() || !mini_bot_view_model_)
        return;
    bool shown = false;
    for (lumiaro::PopupMiniBotView* view : {mini_user_view_, mini_bot_view_}) {
        if (!view->speechLabel()->isVisible() || view->speechText().isEmpty())
            continue;
        // Laying the words out again must not cancel the hold that ends them.
        QTimer* hold = view->hideTimer();
        const int remaining = hold->isActive() ? hold->remainingTime() : -1;
        view->showSpeech(view->speechText());
        if (remaining >= 0)
            hold->start(remaining);
        shown = true;
    }
    if (!shown)
        return;
    mini_bot_view_->repositionSpeech(scale_);
    applySpeakingMiniSize();
}

void VyrPopupBall::placeMiniSpeaker(lumiaro::SpeechSlot slot)
{
    // Both speakers sit beside the docked avatar: the character's on it, the user's above it.
    const QRect avatar = mini_avatar_label_ ? QRect(mini_avatar_label_->mapTo(this, QPoint()),
                                                    mini_avatar_label_->size())
                                            : QRect();
    if (slot == lumiaro::SpeechSlot::Lower) {
        mini_bot_avatar_label_->setGeometry(avatar);
    } else if (QWidget* row = mini_user_view_->avatarRow()) {
        row->show();
        row->move(mapToGlobal(avatar.topLeft()) - QPoint(0, row->sizeHint().height() + S(6)));
    }
}

void VyrPopupBall::animateMiniBot()
{
    // The character's downloaded frames for the docked avatar win over the built-in ones.
    if (remote_pictures_->framesReady(true) && !remote_pictures_->frames(true).isEmpty())
        mini_bot_view_->setAvatarAnimationFrames(remote_pictures_->frames(true));
    else
        mini_bot_view_->setAvatarAnimationFrames(
            buildFramePathsForRole(SpeakingState::BotSpeaking));
    mini_bot_view_->showAvatarSpeaking();
}

void VyrPopupBall::updateMiniSpeakers()
{
    using lumiaro::SpeechSlot;
    ensureMiniBot();
    if (speaking_->state() == SpeakingState::BotSpeaking) {
        placeMiniSpeaker(SpeechSlot::Lower);
        animateMiniBot();
    } else if (speaking_->state() == SpeakingState::UserSpeaking) {
        placeMiniSpeaker(SpeechSlot::Upper);
        mini_user_view_->showAvatarSpeaking();
    } else {
        mini_bot_view_->freezeAvatarAnimation();
        mini_user_view_->freezeAvatarAnimation();
    }
}

void VyrPopupBall::finishMiniSpeakers(SpeakingState state)
{
    // Each side whose words are up gets its last 3 s once nobody speaks.
    if (state != SpeakingState::Idle || !mini_bot_view_model_)
        return;
    const lumiaro::MiniSpeechItem upper = mini_bot_model_->upperItem();
    if (upper.valid && upper.role == int(SpeakingState::UserSpeaking))
        mini_user_view_->onSpeakerFinished(upper.role);
    const lumiaro::MiniSpeechItem lower = mini_bot_model_->lowerItem();
    if (lower.valid && lower.role == int(SpeakingState::BotSpeaking))
        mini_bot_view_->onSpeakerFinished(lower.role);
}
