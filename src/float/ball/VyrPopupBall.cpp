/*
 * Assembles the float ball's window out of many collaborators and passes its events, slots and
 * public calls on to them. State changes run from the model through the view model's requests to
 * slots here, and from there to the relayout, the open panels or the shown speaker. Mouse events
 * go to the pointer, whose findings the drag answers. The parts share the zoom, the speak effect
 * and the scale held here, so a change to one of these reaches several of them, and the
 * constructor's order follows who needs whom.
 */
#include "float/ball/VyrPopupBall.h"

#include "core/config/UserConfig.h"
#include "core/log/Guarded.h"
#include "core/log/Log.h"
#include "float/ball/AvatarPanelView.h"
#include "float/ball/BallAgentLayout.h"
#include "float/ball/BallChatInput.h"
#include "float/ball/BallDesktopPresence.h"
#include "float/ball/BallDockedAvatar.h"
#include "float/ball/BallDockedSpeakers.h"
#include "float/ball/BallDockedSpeech.h"
#include "float/ball/BallDragAnswer.h"
#include "float/ball/BallEmbeddedMenu.h"
#include "float/ball/BallFormLayout.h"
#include "float/ball/BallFormPlace.h"
#include "float/ball/BallHoverWatch.h"
#include "float/ball/BallInputRegion.h"
#include "float/ball/BallMaterials.h"
#include "float/ball/BallOpenPanels.h"
#include "float/ball/BallPetShown.h"
#include "float/ball/BallPetView.h"
#include "float/ball/BallPointer.h"
#include "float/ball/BallRelayout.h"
#include "float/ball/BallShownPicture.h"
#include "float/ball/BallShownSpeaker.h"
#include "float/ball/BallSpeakEffectView.h"
#include "float/ball/BallStates.h"
#include "float/ball/BallStyle.h"
#include "float/ball/BallWindowGlide.h"
#include "float/ball/BallWindowPlace.h"
#include "float/ball/BallWindowShowing.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/FloatPageMaterials.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "pet/views/VyrLive2DPet.h"
#include "ui/animation/FrameAnimationController.h"
#include "ui/window/FirstShownWindow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextDocument>
#include <QWheelEvent>

namespace {

constexpr char kTag[] = "VyrPopupBall";

}

using lumiaro::PanelSide;
using lumiaro::SpeakingState;

// Parts are handed over as references, so whatever is dereferenced in an argument list must have
// been built above it. The callbacks are different: they read the member when called, so they may
// name collaborators made further down, as long as nobody calls them before that. Keep both in
// mind when moving a block.
VyrPopupBall::VyrPopupBall(lumiaro::PlaySession& session)
    : session_(session)
    , view_model_(new lumiaro::PopupBallViewModel(this))
    , states_(std::make_unique<lumiaro::BallStates>(*view_model_->model(), session))
{
    // Comes before the rest because the chat input, input region, window showing, open panels and
    // drag all work on this one object.
    presence_ = new lumiaro::BallDesktopPresence(*this);
    setWindowTitle(QString::fromUtf8("澜屿境"));
    setStyleSheet(BallStyle::window());

    // Created before the avatar panel, so the avatar starts above it in the stacking order where
    // the two siblings overlap.
    expanded_panel_ = new lumiaro::ExpandedControlPanelView(this);
    avatar_panel_ = new lumiaro::AvatarPanelView(this);
    expanded_panel_->setStyleSheet(BallStyle::expandedPanel());
    avatar_panel_->setStyleSheet(BallStyle::avatarPanel());
    // Borrowed from the avatar panel, as mini_avatar_label_ is from the docked avatar further
    // down; neither is created here.
    avatar_label_ = avatar_panel_->label();
    effect_view_ = new lumiaro::BallSpeakEffectView(*expanded_panel_);
    chat_input_ = new lumiaro::BallChatInput(expanded_panel_->chatInput(),
                                             expanded_panel_->sendButton(), model(), this);
    connect(chat_input_, &lumiaro::BallChatInput::shownLineGone, this,
            &VyrPopupBall::clearChatTextDisplay);
    connect(chat_input_, &lumiaro::BallChatInput::sending, this, &VyrPopupBall::sendTextClicked);
    // The shown text is cleared before sendButtonClicked goes out, so a listener that puts up a
    // new text at once does not have it wiped afterwards.
    connect(chat_input_, &lumiaro::BallChatInput::sent, this, [this] {
        guarded(kTag, "sent: 异常", [&] {
            clearChatTextDisplay();
            emit sendButtonClicked();
        });
    });
    chat_input_->askFocusOf(*presence_);
    // The form gets the window's own zoom object, the same one that the agent layout and the
    // relayout get. A zoom restored for another character is therefore seen by all three without
    // being passed around.
    form_ = std::make_unique<lumiaro::BallFormLayout>(
        lumiaro::BallFormLayout::Parts{.window = *this,
                                       .panel = *expanded_panel_,
                                       .avatar = *avatar_panel_,
                                       .chat = *chat_input_,
                                       .zoom = zoom_});
    docked_avatar_ = new lumiaro::BallDockedAvatar(*this);
    mini_avatar_label_ = docked_avatar_->label();
    shown_picture_ = std::make_unique<lumiaro::BallShownPicture>(*avatar_panel_, *docked_avatar_);

    frame_controller_ = effect_view_->frames();

    // The layout callback goes in a fixed order: the avatar is sized first, then the panel is put
    // on its present side, and only then is the side worked out again, since the avatar's size
    // bears on whether the panel fits. The goTo callback clamps a stored position first, because
    // the screen may differ from the one it was stored on.
    agent_layout_ = new lumiaro::BallAgentLayout(
        {.model = *model(), .zoom = zoom_, .window = *this, .avatar = *avatar_panel_},
        {.modelShown = [this] { return showsLive2DForCurrentBot(); },
         .loadedModel = [this] { return pet_view_->pet().loadedUrl(); },
         .layOut =
             [this] {
                 applyAvatarZoomLayout();
                 applyPanelSide(view_model_->panelSide());
                 refreshPanelSide();
             },
         .goTo = [this](QPoint stored) { animateWindowTo(clampWindowToKeepImageVisible(stored)); }},
        this);
    remote_pictures_ = new lumiaro::BallRemotePictures(this);
    speaking_ = new lumiaro::BallSpeaking(this);
    // The model's own speaking signal is connected to the same slot below, so both ways of
    // changing the speaker end in one place.
    connect(speaking_, &lumiaro::BallSpeaking::settled, this,
            &VyrPopupBall::onRequestUpdateSpeakingState);
    docked_speech_ = new lumiaro::BallDockedSpeech(*this);
    // The docked character takes its own frames as they land, in the middle of a speech too.
    connect(remote_pictures_, &lumiaro::BallRemotePictures::framesLoaded, this, [this](bool mini) {
        guarded(kTag, "framesLoaded: 异常", [&] {
            if (mini && docked_speech_->built())
                docked_speech_->view(lumiaro::SpeechSlot::Lower)
                    ->setAvatarAnimationFrames(remote_pictures_->frames(true));
        });
    });
    embedded_menu_ = new lumiaro::BallEmbeddedMenu(this);
    connect(embedded_menu_, &lumiaro::BallEmbeddedMenu::dialogModeChanged, this, [this] {
        try {
            updateInputPlaceholder();
        } catch (...) {
            writeLog(LogWarning, kTag, "dialogModeChanged -> updateInputPlaceholder threw");
        }
    });
    connect(embedded_menu_, &lumiaro::BallEmbeddedMenu::toolCardExposed, this,
            &VyrPopupBall::toolCardExposed);
    // The menu has its room in the expanded panel, so a new menu size means a full layout and not
    // just a repaint.
    connect(embedded_menu_, &lumiaro::BallEmbeddedMenu::sizeChanged, this,
            &VyrPopupBall::applyScaleToLayout);
    connect(embedded_menu_, &lumiaro::BallEmbeddedMenu::minimizeRequested, this,
            &VyrPopupBall::minimizeBtnClicked);
    connect(embedded_menu_, &lumiaro::BallEmbeddedMenu::hideFloatWindowRequested, this,
            &VyrPopupBall::hideFloatWindowBtnClicked);
    connect(embedded_menu_, &lumiaro::BallEmbeddedMenu::openMainWindowRequested, this,
            &VyrPopupBall::openMainWindowBtnClicked);
    connect(docked_speech_, &lumiaro::BallDockedSpeech::speechHidden, this,
            &VyrPopupBall::onMiniSpeechHidden);
    // speak_effect_ goes by reference to the docked speakers, the shown speaker and the open
    // panels, so what one of them records there the others see at their next look.
    docked_speakers_ = new lumiaro::BallDockedSpeakers({.model = *model(),
                                                        .speaking = *speaking_,
                                                        .effect = speak_effect_,
                                                        .speech = *docked_speech_,
                                                        .pictures = *remote_pictures_,
                                                        .frames = *frame_controller_,
                                                        .avatar = *mini_avatar_label_,
                                                        .window = *this},
                                                       this);
    // The scale is given as a callback and not as a number: scale_ is read at each use, so a new
    // value needs no round of setters.
    shown_speaker_ =
        new lumiaro::BallShownSpeaker({.model = *model(),
                                       .speaking = *speaking_,
                                       .docked = *docked_speakers_,
                                       .speech = *docked_speech_,
                                       .open = {.viewModel = *view_model_,
                                                .speaking = *speaking_,
                                                .effect = speak_effect_,
                                                .view = *effect_view_,
                                                .pictures = *remote_pictures_,
                                                .input = *expanded_panel_->chatInput()},
                                       .window = *this},
                                      {.scale = [this] { return scale_; },
                                       .pointerNear = [this] { return isCursorInHoverArea(); }},
                                      this);
    // A change of docked speaker runs the speaking animation again, and a new fit pins the docked
    // avatar again, since its size may have moved it off its target.
    connect(docked_speakers_, &lumiaro::BallDockedSpeakers::speakerChanged, this,
            &VyrPopupBall::updateSpeakingAnimation);
    connect(docked_speakers_, &lumiaro::BallDockedSpeakers::fitted, this,
            &VyrPopupBall::pinMiniAvatarToTarget);
    glide_ = new lumiaro::BallWindowGlide(*this);
    place_ = std::make_unique<lumiaro::BallWindowPlace>(*this);
    form_place_ = std::make_unique<lumiaro::BallFormPlace>(
        lumiaro::BallFormPlace::Parts{.window = *this,
                                      .viewModel = *view_model_,
                                      .panel = *expanded_panel_,
                                      .avatar = *avatar_panel_,
                                      .docked = *docked_avatar_,
                                      .picture = *shown_picture_,
                                      .place = *place_},
        lumiaro::BallFormPlace::Links{
            .scale = [this] { return scale_; },
            .content = [this]() -> const QWidget* { return expandedAvatarContentWidget(); },
            .dockedMoved = [this] { docked_speakers_->followAvatar(scale_); }});

    // A press on the model goes to the model first, which leans into the drag, and then, passed
    // on, to the ball, which drags the window: both follow the same press, moves and release.
    pet_view_ = new lumiaro::BallPetView(*avatar_panel_, *avatar_label_, this);
    // Until this line updateInputRegion does nothing, so calls made by the blocks above are
    // dropped harmlessly; the region needs the pet's widget and the docked avatar's label, which
    // exist only now.
    input_region_ = std::make_unique<lumiaro::BallInputRegion>(
        *presence_, lumiaro::BallInputRegion::Parts{
                        .window = *this,
                        .model = pet_view_->pet(),
                        .modelRegion = [this] { return pet_view_->inputRegion(*this); },
                        .avatar = *avatar_panel_,
                        .panel = *expanded_panel_,
                        .dockedAvatar = *mini_avatar_label_});
    agent_layout_->followPet(*pet_view_, [this] { applyPetStyleVisibility(); });
    // Takes the materials' JSON later on and spreads it over the pet, the remote pictures and the
    // layout, which is why it is built after all of them. The agent id comes through a callback,
    // so it is the one current at the time of use.
    materials_ =
        new lumiaro::BallMaterials({.pet = *pet_view_,
                                    .pictures = *remote_pictures_,
                                    .picture = shown_picture_->picture(),
                                    .layout = *agent_layout_,
                                    .frames = *frame_controller_},
                                   {.agentId = [this] { return currentAgentId(); },
                                    .refreshPicture = [this] { refreshLeftImageDisplay(); },
                                    .restyle = [this] { applyPetStyleVisibility(); },
                                    .modelShown = [this] { return showsLive2DForCurrentBot(); }},
                                   this);
    // Comes after the form, the place, the picture, the pet and the agent layout, as it works on
    // all of them by reference. From here on the methods that lay out, zoom or dock have something
    // to call; syncLive2dGeometry tests for it because it can be reached sooner.
    relayout_ = std::make_unique<lumiaro::BallRelayout>(
        lumiaro::BallRelayout::Parts{.window = *this,
                                     .viewModel = *view_model_,
                                     .avatar = *avatar_panel_,
                                     .zoom = zoom_,
                                     .form = *form_,
                                     .formPlace = *form_place_,
                                     .place = *place_,
                                     .picture = *shown_picture_,
                                     .pet = *pet_view_,
                                     .agentLayout = *agent_layout_},
        lumiaro::BallRelayout::Links{.scale = [this] { return scale_; },
                                     .callMode = [this] { return callDialogMode(); },
                                     .rescaleSpeakers =
                                         [this] {
                                             // The docked speech views may not have been made yet,
                                             // and then there is nothing to rescale. Where they
                                             // exist, they take the new scale before the speakers
                                             // are shown again.
                                             if (!docked_speech_->built())
                                                 return;
                                             docked_speech_->setScale(scale_);
                                             docked_speakers_->reshow(scale_);
                                         },
                                     .leaveDocked =
                                         [this] {
                                             // Menu popups and docked lines belong to the form
                                             // being left, so both are taken down with it.
                                             embedded_menu_->hidePopups();
                                             docked_speech_->hideAll();
                                         },
                                     .followSpeaker = [this] { updateSpeakingAnimation(); },
                                     .fitSpeakers = [this] { applySpeakingMiniSize(); },
                                     .placeSpeakEffect = [this] { updateSpeakEffectPosition(); },
                                     .present = [this] { showing_->present(); },
                                     .renderingChanged = [this] { emit floatRenderingChanged(); },
                                     .updateInputRegion = [this] { updateInputRegion(); },
                                     .syncModel = [this] { syncLive2dGeometry(); }});

    // The first layout; it needs the relayout built just above.
    applyScaleToLayout();
    // Hidden by hand: the flag set next is already false in a fresh model and signals nothing, and
    // the view model's requests are connected only further down.
    expanded_panel_->hide();
    model()->setButtonPanelVisible(false);
    avatar_panel_->show();

    loadDesktopBgForAgent(currentAgentId());
    if (!shown_picture_->picture().pending())
        avatar_label_->setText(QStringLiteral("bg"));
    else
        refreshLeftImageDisplay();
    // The ball starts hidden: its picture is decoded on a worker once the user's first window is
    // up, or here when the ball is shown or its picture asked for before.
    runAfterFirstWindowShown(this, [this] { shown_picture_->picture().decodeAhead(); });
    applyPetStyleVisibility();
    avatar_panel_->show();

    // Made after the layout and the pet, and handed to the window showing and the drag below,
    // which share this one watch. Each look ends in open_panels_ by way of checkMouseHover.
    hover_ = new lumiaro::BallHoverWatch(this);
    connect(hover_, &lumiaro::BallHoverWatch::look, this, &VyrPopupBall::checkMouseHover);
    showing_ = std::make_unique<lumiaro::BallWindowShowing>(
        lumiaro::BallWindowShowing::Parts{
            .window = *this, .presence = *presence_, .hover = *hover_},
        lumiaro::BallWindowShowing::Links{.updateInputRegion = [this] { updateInputRegion(); },
                                          .minimized = [this] { return model()->minimized(); }});
    pointer_ = new lumiaro::BallPointer({.window = *this,
                                         .avatar = *avatar_panel_,
                                         .dockedAvatar = *mini_avatar_label_,
                                         .model = *model()},
                                        this);
    // Decides from the pointer and the holding states whether the panel is open. The content
    // widget, the zoom and the popups are asked through callbacks at each look, because any of
    // them can change between two looks.
    open_panels_ = std::make_unique<lumiaro::BallOpenPanels>(
        lumiaro::BallOpenPanels::Parts{.window = *this,
                                       .viewModel = *view_model_,
                                       .panel = *expanded_panel_,
                                       .avatar = *avatar_panel_,
                                       .pointer = *pointer_,
                                       .effect = speak_effect_,
                                       .speaking = *speaking_,
                                       .presence = *presence_},
        lumiaro::BallOpenPanels::Links{
            .scale = [this] { return scale_; },
            .content = [this]() -> const QWidget* { return expandedAvatarContentWidget(); },
            .modelShown = [this] { return pet_view_ && pet_view_->pet().isVisible(); },
            .zooming = [this] { return zoom_.recentlyTurned(); },
            .popupHovered =
                [this](QPoint cursor, int margin) {
                    return embedded_menu_->popupHovered(cursor, margin);
                },
            .updateInputRegion = [this] { updateInputRegion(); },
            .avatarShown = [this] { applyPetStyleVisibility(); }});
    // Turns the pointer's findings into window moves and clicks. Proposed positions pass the clamp
    // first so that the picture stays in view, and the panel's side is worked out again as the
    // window travels to other parts of the screen.
    drag_ = std::make_unique<lumiaro::BallDragAnswer>(
        lumiaro::BallDragAnswer::Parts{.window = *this,
                                       .model = *model(),
                                       .hover = *hover_,
                                       .presence = *presence_,
                                       .place = *place_},
        lumiaro::BallDragAnswer::Links{
            .keepingVisible =
                [this](QPoint proposed) { return clampWindowToKeepImageVisible(proposed); },
            .followScreen = [this] { refreshPanelSide(); },
            .agentId = [this] { return currentAgentId(); },
            .clicked = [this] { emit clicked(); },
            .moved = [this] { emit floatBallMoved(); }});
    drag_->answer(*pointer_);
    connect(pointer_, &lumiaro::BallPointer::doubleClicked, this, &VyrPopupBall::doubleClicked);

    // These connections wait until the collaborators behind the slots exist. A model change made
    // earlier in the constructor therefore reaches no slot here and must be applied by hand.
    connect(view_model_, &lumiaro::PopupBallViewModel::requestUpdateButtonPanel, this,
            &VyrPopupBall::onRequestUpdateButtonPanel);
    connect(view_model_, &lumiaro::PopupBallViewModel::requestUpdateMiniChatPanel, this,
            &VyrPopupBall::onRequestUpdateMiniChatPanel);
    connect(view_model_, &lumiaro::PopupBallViewModel::requestUpdateChatText, this,
            &VyrPopupBall::onRequestUpdateChatText);
    connect(view_model_, &lumiaro::PopupBallViewModel::requestUpdateVideoPanel, this,
            &VyrPopupBall::onRequestUpdateVideoPanel);
    connect(view_model_, &lumiaro::PopupBallViewModel::requestUpdateSpeakingState, this,
            &VyrPopupBall::onRequestUpdateSpeakingState);
    connect(view_model_, &lumiaro::PopupBallViewModel::requestMinimized, this,
            &VyrPopupBall::applyMinimizedLayout);
    connect(view_model_, &lumiaro::PopupBallViewModel::requestUpdateCallActive, this,
            &VyrPopupBall::onRequestUpdateCallActive);
    // The slot takes no argument, so the flag's new value is dropped at the connection and a whole
    // layout runs on either change, as it does for the voice changer.
    connect(view_model_, &lumiaro::PopupBallViewModel::requestUpdateGameRunning, this,
            &VyrPopupBall::applyScaleToLayout);
    connect(view_model_, &lumiaro::PopupBallViewModel::requestUpdateVoiceChangerActive, this,
            &VyrPopupBall::applyScaleToLayout);
    connect(view_model_, &lumiaro::PopupBallViewModel::panelSideChanged, this,
            &VyrPopupBall::applyPanelSide, Qt::UniqueConnection);
    connect(view_model_, &lumiaro::PopupBallViewModel::chatButtonClicked, this,
            &VyrPopupBall::chatButtonClicked);
    connect(view_model_, &lumiaro::PopupBallViewModel::voiceButtonClicked, this,
            &VyrPopupBall::voiceButtonClicked);
    connect(view_model_, &lumiaro::PopupBallViewModel::expandButtonClicked, this,
            &VyrPopupBall::expandButtonClicked);

    // Listening starts after the wiring above, so a signal from the input finds its receivers
    // ready.
    chat_input_->listen();
    updateInputPlaceholder();
}

// After this body the members held by value or by unique_ptr are destroyed, and only then does
// QWidget's destructor delete the child widgets and child collaborators. A child must therefore
// not reach back into those members from its own destructor.
VyrPopupBall::~VyrPopupBall()
{
    // The input goes with the panel, before its collaborator: nothing of it is watched by then.
    if (chat_input_)
        chat_input_->stopWatching();
}

// Read from the settings at each call and never kept here, so callbacks that ask for the id follow
// a switch of character without being told.
QString VyrPopupBall::currentAgentId() const
{
    return UserConfig::getCurrentAgentId();
}

const lumiaro::FloatPageMaterials& VyrPopupBall::materials() const
{
    return pet_view_->materials();
}

bool VyrPopupBall::inputFocusRequested() const
{
    return presence_->focusWanted();
}

QRegion VyrPopupBall::inputRegion() const
{
    return presence_->inputRegion();
}

QWidget* VyrPopupBall::avatarPanel() const
{
    return avatar_panel_;
}

QWidget* VyrPopupBall::expandedPanel() const
{
    return expanded_panel_;
}

QWidget* VyrPopupBall::miniAvatar() const
{
    return mini_avatar_label_;
}

QWidget* VyrPopupBall::chatInput() const
{
    return expanded_panel_->chatInput();
}

QWidget* VyrPopupBall::sendButton() const
{
    return expanded_panel_->sendButton();
}

void VyrPopupBall::ensureTopMost()
{
    presence_->raise();
}

void VyrPopupBall::setWindowActivateable(bool enable)
{
    presence_->setTakesFocus(enable);
}

void VyrPopupBall::updateInputTransparency()
{
    updateInputRegion();
}

void VyrPopupBall::updateInputRegion()
{
    // Nothing of the window takes the pointer before its parts are built.
    if (input_region_)
        input_region_->update();
}

void VyrPopupBall::checkMouseHover()
{
    guarded(kTag, "checkMouseHover: 异常", [&] { open_panels_->followPointer(); });
}

bool VyrPopupBall::isCursorInHoverArea() const
{
    return open_panels_->pointerNear();
}

// The model has two panel flags but the window has one panel, and both requests end in the same
// call. The flag that changed last decides: when the button panel closes, the panel goes, though
// the mini chat flag may still be up.
void VyrPopupBall::onRequestUpdateButtonPanel(bool visible)
{
    onRequestUpdateMiniChatPanel(visible);
}

void VyrPopupBall::onRequestUpdateMiniChatPanel(bool visible)
{
    guarded(kTag, "onRequestUpdateMiniChatPanel: 异常", [&] { open_panels_->showPanel(visible); });
}

void VyrPopupBall::onRequestUpdateVideoPanel(bool visible)
{
    guarded(kTag, "onRequestUpdateVideoPanel: 异常", [&] { open_panels_->showAvatar(visible); });
}

bool VyrPopupBall::handleChatInputEvent(QEvent* event)
{
    return chat_input_->handleEvent(event);
}

void VyrPopupBall::mousePressEvent(QMouseEvent* event)
{
    guarded(kTag, "mousePressEvent: 异常", [&] {
        // A glide still under way would go on moving the window against the drag that may start
        // here, so it ends before the press is looked at.
        glide_->stop();
        // A false answer means that the pointer has no use for the press. The base class then
        // handles it and, by QWidget's default, lets it travel on to a parent. An accepted press
        // stays here, and so do the moves and the release that follow it.
        if (!pointer_->press(*event)) {
            QWidget::mousePressEvent(event);
            return;
        }
        event->accept();
    });
}

void VyrPopupBall::mouseMoveEvent(QMouseEvent* event)
{
    guarded(kTag, "mouseMoveEvent: 异常", [&] {
        // Follows the same rule as the press: a move the pointer does not claim goes to the base
        // class, and a claimed one ends here.
        if (!pointer_->move(*event)) {
            QWidget::mouseMoveEvent(event);
            return;
        }
        event->accept();
    });
}

void VyrPopupBall::mouseReleaseEvent(QMouseEvent* event)
{
    guarded(kTag, "mouseReleaseEvent: 异常", [&] {
        if (!pointer_->release(*event)) {
            QWidget::mouseReleaseEvent(event);
            return;
        }
        event->accept();
    });
}

void VyrPopupBall::mouseDoubleClickEvent(QMouseEvent* event)
{
    guarded(kTag, "mouseDoubleClickEvent: 异常", [&] {
        if (!pointer_->doubleClick(*event)) {
            QWidget::mouseDoubleClickEvent(event);
            return;
        }
        event->accept();
    });
}

// QWidget's show() and hide() both come through this override, so the steps around the base call
// hold for them too. The order matters: the empty frame needs a window that still shows, the
// left-out picture has to be in before the first paint, and presenting needs a window that is
// already up.
void VyrPopupBall::setVisible(bool visible)
{
    if (!visible)
        showing_->leaveEmptyFrame();
    if (visible)
        bringDesktopPictureIn();
    // The screen it was hidden on may have gone or shrunk meanwhile. The docked form is pinned
    // once shown, when the window system knows where the window is.
    const bool appearing = visible && !isVisible();
    // The flag is taken before the base call, after which isVisible() would already be true.
    // Showing a window that is up therefore moves nothing, but it is still presented again below.
    if (appearing)
        form_place_->keepOnScreen();
    QWidget::setVisible(visible);
    if (appearing)
        form_place_->pinDocked();
    if (visible)
        showing_->present();
}

// Sent from within QWidget::setVisible, so on a first show this runs before setVisible pins the
// docked form and presents the window. The timers are started before visibleChanged, so its
// listeners find the window running.
void VyrPopupBall::showEvent(QShowEvent* event)
{
    try {
        QWidget::showEvent(event);
        showing_->setRunning(true);
        emit visibleChanged(true);
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "showEvent exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "showEvent unknown exception");
    }
}

void VyrPopupBall::hideEvent(QHideEvent* event)
{
    try {
        QWidget::hideEvent(event);
        // Stopped before visibleChanged(false) goes out, so a listener does not meet a hover look
        // that is still due.
        showing_->setRunning(false);
        // A press on the character when the ball went gets no release: it must not hold the
        // panel open, nor drag the ball from where it was, once the ball is back.
        if (pointer_ && pointer_->letGo())
            setCursor(Qt::ArrowCursor);
        emit visibleChanged(false);
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "hideEvent exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "hideEvent unknown exception");
    }
}

void VyrPopupBall::resizeEvent(QResizeEvent* event)
{
    guarded(kTag, "resizeEvent: 异常", [&] {
        QWidget::resizeEvent(event);
        relayout_->resized();
    });
}

void VyrPopupBall::setMinimizedTransient(bool minimized)
{
    states_->setMinimizedTransient(minimized);
    // Sent on every call, even when the form stays the same, unlike the model's own signal. The
    // embedded menu listens to it, so it must bear the same value twice in a row.
    emit minimizedChanged(minimized);
}

void VyrPopupBall::setCallActive(bool active)
{
    states_->setCallActive(active);
}

void VyrPopupBall::showPressVoice(bool listening)
{
    // Looked up by object name among all descendants at each call. Before such a button exists, or
    // if it is renamed, the call does nothing, and a button made later does not learn the earlier
    // state from here.
    if (auto* button = findChild<QPushButton*>(QStringLiteral("pressVoiceBtn")))
        button->setIcon(
            QIcon(listening ? QStringLiteral(":/Lumiaro/resources/float_press_voice_on.png")
                            : QStringLiteral(":/Lumiaro/resources/float_press_voice_off.png")));
}

void VyrPopupBall::setGameRunning(bool running)
{
    states_->setGameRunning(running);
}

// Brings the ball back to rest in two rounds. The view model's reset signals change by change, so
// some slots run layouts while the speaker, the effect and the input still hold old state. These
// are then reset one after another, and the closing layout and repaint work from the settled
// state.
void VyrPopupBall::resetState()
{
    writeLog(LogInfo, kTag, "resetState: 重置所有 UI 状态");
    // Play ends ahead of the view model's reset, which clears the game and minimized flags.
    states_->endPlayWithWindow();
    view_model_->reset();
    // The reset opens the ball without announcing it: the bar's expand or collapse entry follows.
    embedded_menu_->followMinimized(model()->minimized());
    speaking_->reset();
    speak_effect_.setDockedWordsUp(false);
    frame_controller_->stop();
    chat_input_->reset();
    clearChatTextDisplay();
    applyScaleToLayout();
    update();
}

void VyrPopupBall::onPetStyleSelected(int style)
{
    try {
        writeLog(LogInfo, kTag, "onPetStyleSelected: style=%d", style);
        // The style number serves the log alone; what to show is worked out afresh by the restyle,
        // which takes no style from here.
        applyPetStyleVisibility();
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "onPetStyleSelected exception: style=%d err=%s", style,
                 error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onPetStyleSelected unknown exception: style=%d", style);
    }
}

void VyrPopupBall::loadDesktopBgForAgent(const QString& agent_id)
{
    // Only chooses the picture. Nothing is drawn until refreshLeftImageDisplay runs, as the
    // constructor does right after its first choice.
    shown_picture_->picture().choose(agent_id);
}

const QPixmap& VyrPopupBall::desktopPicture() const
{
    return shown_picture_->picture().picture();
}

void VyrPopupBall::bringDesktopPictureIn()
{
    // Asked at each show, before the window appears. The refresh runs only if the shown picture
    // reports that something was left out, so an ordinary show costs nothing here.
    if (shown_picture_->takeLeftOut())
        refreshLeftImageDisplay();
}

void VyrPopupBall::refreshLeftImageDisplay()
{
    relayout_->showPicture();
}

// The common way to a full layout: a new menu size, the game and voice changer flags and
// resetState all come here. It takes no arguments, and the relayout reads the scale through its
// callback.
void VyrPopupBall::applyScaleToLayout()
{
    guarded(kTag, "applyScaleToLayout: 异常", [&] { relayout_->layOutAtScale(); });
}

void VyrPopupBall::applyAvatarZoomLayout()
{
    relayout_->sizeAvatar();
}

void VyrPopupBall::syncLive2dGeometry()
{
    // The model is fitted from the first layout on.
    if (relayout_)
        relayout_->fitModel();
}

void VyrPopupBall::applyPanelSide(PanelSide side)
{
    // Reached through panelSideChanged when the side changes, and directly from the agent layout's
    // callback with the side unchanged, because a new avatar size moves the panel even on the same
    // side. It must therefore not return early for an equal side.
    guarded(kTag, "applyPanelSide: 异常", [&] { relayout_->placeSide(side); });
}

void VyrPopupBall::refreshPanelSide()
{
    // The form place holds the view model; if the side changes there, it comes back as
    // panelSideChanged and so to applyPanelSide.
    form_place_->followScreen();
}

// The form place and the open panels measure from this widget and ask for it through callbacks at
// each use. The answer comes from the pet view, so do not keep the pointer across a change of what
// is shown.
QWidget* VyrPopupBall::expandedAvatarContentWidget() const
{
    return pet_view_->content(*avatar_panel_);
}

QPoint VyrPopupBall::clampWindowToKeepImageVisible(QPoint proposed) const
{
    return form_place_->keepingVisible(proposed);
}

void VyrPopupBall::animateWindowTo(QPoint target)
{
    // The target is taken as it is given; callers that need the picture kept on screen pass it
    // through clampWindowToKeepImageVisible first.
    glide_->to(target);
}

void VyrPopupBall::restoreAvatarZoomForAgent(const QString& agent_id)
{
    // Changes the shared zoom only. Nothing is laid out here, so the avatar keeps its size until
    // the next layout.
    zoom_.restore(agent_id);
}

void VyrPopupBall::applyAgentLayoutForAgent(const QString& agent_id)
{
    agent_layout_->apply(agent_id);
}

bool VyrPopupBall::showsLive2DForCurrentBot() const
{
    // True for the model alone; whatever else the pet view may be showing counts as no model.
    return pet_view_->shown() == lumiaro::BallPetShown::Model;
}

bool VyrPopupBall::shouldDeferAgentLayout(const QString& agent_id, const QString& live2d_url) const
{
    return agent_layout_->shouldDefer(agent_id, live2d_url);
}

void VyrPopupBall::onMaxBgReady()
{
    guarded(kTag, "onMaxBgReady: 异常", [&] { materials_->largePictureReady(); });
}

void VyrPopupBall::flushDeferredAgentLayout()
{
    guarded(kTag, "flushDeferredAgentLayout: 异常", [&] { agent_layout_->flush(); });
}

void VyrPopupBall::cancelDeferredAgentLayout()
{
    agent_layout_->cancel();
}

void VyrPopupBall::applyMinimizedLayout(bool minimized)
{
    // Comes from the model by way of requestMinimized, so it runs on a change of form and not on a
    // repeated value.
    guarded(kTag, "applyMinimizedLayout: 异常", [&] { relayout_->setMinimized(minimized); });
}

void VyrPopupBall::pinMiniAvatarToTarget()
{
    // Connected to the docked speakers' fitted signal as well, so the avatar returns to its target
    // each time they have been sized again.
    guarded(kTag, "pinMiniAvatarToTarget: 异常", [&] { form_place_->pinDocked(); });
}

void VyrPopupBall::applyPetStyleVisibility()
{
    relayout_->restyle();
}

void VyrPopupBall::prewarmLive2dFromCache(const QString& agent_id, AgentInfoManager& agents)
{
    pet_view_->prewarm(agent_id, agents);
}

void VyrPopupBall::wheelEvent(QWheelEvent* event)
{
    guarded(kTag, "wheelEvent: 异常", [&] {
        // Zero means the wheel is not for the ball, and the event goes on to the base class.
        // Whether content is shown is passed in because the pointer does not hold the pet view.
        const int turn = pointer_->zoomTurn(*event, pet_view_->contentShown());
        if (turn == 0) {
            QWidget::wheelEvent(event);
            return;
        }
        relayout_->zoomBy(turn);
        event->accept();
    });
}

void VyrPopupBall::onFloatPageMaterialsChanged(const QString& materials_json)
{
    // Takes the JSON text as BotStateNotifier sends it, which may be empty for a character without
    // materials.
    materials_->take(materials_json);
}

void VyrPopupBall::loadRemoteMaxBg(const QString& url, const QString&)
{
    materials_->loadLargePicture(url);
}

void VyrPopupBall::preloadRemoteAnimationFrames(const QStringList& urls, bool for_mini_slot,
                                                const QString& agent_id)
{
    remote_pictures_->loadFrames(urls, for_mini_slot, agent_id);
}

QStringList VyrPopupBall::buildFramePathsForRole(SpeakingState role) const
{
    // The list depends on the role, on the form and on the current character at the moment of the
    // call, so it is out of date once any of these changes.
    return lumiaro::speakFramePathsOf(role, model()->minimized(), currentAgentId());
}

bool VyrPopupBall::callDialogMode() const
{
    // Without the mini menu's dialog mode the input is in press-to-talk mode.
    return embedded_menu_->callMode();
}

void VyrPopupBall::updateInputPlaceholder()
{
    // The placeholder depends on the dialog mode, so this runs again at each dialogModeChanged as
    // well as once at the end of the constructor.
    chat_input_->updatePlaceholder(callDialogMode());
}

void VyrPopupBall::onBindingChanged(lumiaro::HotkeyId id, const QKeySequence&)
{
    try {
        // Gets the id of the hotkey and the present dialog mode; the chat input decides from these
        // whether its own text is concerned.
        chat_input_->followBinding(id, callDialogMode());
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "onBindingChanged: exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onBindingChanged: unknown exception");
    }
}

void VyrPopupBall::updateSendButtonState()
{
    chat_input_->updateSendButton();
}

void VyrPopupBall::onChatInputTextChanged()
{
    guarded(kTag, "onChatInputTextChanged: 异常", [&] { chat_input_->onTextChanged(); });
}

void VyrPopupBall::showChatText(const QString& text, int role)
{
    // Plain text becomes a document first, so both ways of showing a line share the panel and
    // effect handling of showChatDocument.
    showChatDocument(chat_input_->documentOf(text), role);
}

void VyrPopupBall::showChatDocument(QTextDocument* document, int role)
{
    // Without a document nothing changes: the line shown before stays, and the panel is not
    // opened.
    if (!document)
        return;
    chat_input_->showDocument(document);
    // Comes after the document is in place, so the panel opens with the line already in it. The
    // view model asks again even if its flag is up, so a panel gone meanwhile gets another
    // request.
    view_model_->showMiniChatPanel();
    // The docked form has its own speech views, so the open form's speak effect is left alone
    // there.
    if (!model()->minimized()) {
        speak_effect_.showText(role);
        updateSpeakEffectVisibility();
    }
}

void VyrPopupBall::onRequestUpdateChatText(const QString& text)
{
    guarded(kTag, "onRequestUpdateChatText: 异常", [&] { chat_input_->showText(text); });
}

void VyrPopupBall::onBotDisplayTimeout()
{
    // Ends the line in the input; when the input reports it gone through shownLineGone,
    // clearChatTextDisplay follows.
    guarded(kTag, "onBotDisplayTimeout: 异常", [&] { chat_input_->endShownLine(); });
}

void VyrPopupBall::resetInputToEditMode()
{
    chat_input_->backToEditing();
}

void VyrPopupBall::clearChatTextDisplay()
{
    guarded(kTag, "clearChatTextDisplay: 异常", [&] {
        // Several paths lead here, among them a sent message, the end of a call and a reset. The
        // effect is looked at again only when there was a text to clear, so a second call in a row
        // is quiet.
        if (speak_effect_.clearText())
            updateSpeakEffectVisibility();
    });
}

void VyrPopupBall::onRequestUpdateCallActive(bool active)
{
    guarded(kTag, "onRequestUpdateCallActive: 异常", [&] {
        // The input follows the call first, at the present scale; the shown text is cleared only
        // when the call ends, so the start of a call leaves it standing.
        chat_input_->followCall(active, scale_);
        if (!active)
            clearChatTextDisplay();
        update();
    });
}

void VyrPopupBall::SetSpeakingState(int state)
{
    // The number is cast as it comes, so callers must pass a value of SpeakingState. The request
    // goes through speaking_, and what is shown changes once that reports the state as settled.
    speaking_->request(SpeakingState(state));
}

void VyrPopupBall::setBotSpeaking(bool speaking)
{
    speaking_->setBotSpeaking(speaking);
}

void VyrPopupBall::onRequestUpdateSpeakingState(SpeakingState state)
{
    // The meeting point of speaking_'s settled signal and the model's own request. One change may
    // therefore arrive twice, and the shown speaker has to bear the same state again.
    guarded(kTag, "onRequestUpdateSpeakingState: 异常", [&] { shown_speaker_->take(state); });
}

void VyrPopupBall::SetSpeakingAmplitude(double amplitude)
{
    // The level carries its role, so the user's and the bot's amplitudes share one entry and the
    // shown speaker can tell whose it is.
    shown_speaker_->setLevel(SpeakingState::UserSpeaking, amplitude);
}

void VyrPopupBall::SetBotSpeakingAmplitude(double amplitude)
{
    shown_speaker_->setLevel(SpeakingState::BotSpeaking, amplitude);
}

void VyrPopupBall::updateSpeakingAnimation()
{
    // Also run when the docked speaker changes and, through the relayout's followSpeaker callback,
    // as part of a layout.
    guarded(kTag, "updateSpeakingAnimation: 异常", [&] { shown_speaker_->follow(); });
}

void VyrPopupBall::updateSpeakEffectVisibility()
{
    shown_speaker_->followEffect();
}

void VyrPopupBall::updateSpeakEffectPosition()
{
    shown_speaker_->place();
}

PopupMiniMenuBar* VyrPopupBall::embeddedMiniMenu() const
{
    return embedded_menu_->bar();
}

void VyrPopupBall::setFloatMiniMenuViewModel(FloatMiniMenuViewModel* view_model,
                                             lumiaro::game::GameListManager& games,
                                             lumiaro::CallModeVolumeService& call_volume)
{
    // The bar receives the scale and the form right away, since later changes reach it only
    // through signals. If the menu does not take the view model, the method returns before
    // connecting, so a refused call adds no second connection.
    if (!embedded_menu_->take(view_model,
                              {.play = session_.status(),
                               .games = games,
                               .callVolume = call_volume,
                               .panel = *expanded_panel_},
                              scale_, model()->minimized()))
        return;
    // The minimize button's path syncs the bar itself and says so; this keeps the bar in step
    // when the form changes without the button (play mode).
    connect(this, &VyrPopupBall::minimizedChanged, embedded_menu_,
            &lumiaro::BallEmbeddedMenu::followMinimized);
}

lumiaro::PopupMiniBotView* VyrPopupBall::miniBotView(lumiaro::SpeechSlot slot) const
{
    return docked_speech_->view(slot);
}

void VyrPopupBall::showMiniSpeech(const QString& name, const QString& text, int role)
{
    // Hands the line over with the scale of this moment; a later change of scale reaches the
    // docked views through the relayout's rescaleSpeakers callback.
    docked_speakers_->say(name, text, role, scale_);
}

void VyrPopupBall::onMiniSpeechHidden()
{
    // Called once a docked line has gone, so that the speakers can take note and settle what
    // remains at the present scale.
    docked_speakers_->takeHidden(scale_);
}

void VyrPopupBall::applySpeakingMiniSize()
{
    // The fit ends in the speakers' fitted signal when they report one, and that pins the docked
    // avatar again; callers need not pin it themselves.
    docked_speakers_->fit(scale_);
}
