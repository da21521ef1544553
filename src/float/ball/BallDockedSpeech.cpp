/*
 * Owns the widgets of the two docked speakers and places them around the avatar rectangle it is
 * given. `build` creates both views over one shared view model, and the methods that act on the
 * widgets do nothing until that exists. `place` does the positioning for `speak`, `fit` and
 * `follow`: the character's label lies over the avatar inside the host, while the user's row is
 * moved in screen coordinates. A view's hidden signal first hides the user's row where it applies
 * and is then passed on as `speechHidden`.
 */
#include "float/ball/BallDockedSpeech.h"

#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace lumiaro {
namespace {

constexpr int kUserFrames = 4;

}

BallDockedSpeech::BallDockedSpeech(QWidget& host)
    : QObject(&host)
    , host_(host)
{
}

void BallDockedSpeech::build(double scale)
{
    // The view model marks the build as done and is created after both views, so a non-null one
    // means the views exist too.
    if (view_model_)
        return;
    bot_ = new PopupMiniBotView(SpeechSlot::Lower, &host_);
    bot_->buildSpeechLabel();
    bot_avatar_ = new QLabel(&host_);
    bot_avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    bot_avatar_->setAttribute(Qt::WA_TranslucentBackground);
    bot_avatar_->setScaledContents(false);
    bot_avatar_->hide();
    bot_->setAvatarLabel(bot_avatar_);

    user_ = new PopupMiniBotView(SpeechSlot::Upper, &host_);
    user_->buildSpeechLabel();
    user_->buildAvatarRow();
    QStringList frames;
    for (int i = 0; i < kUserFrames; ++i)
        frames << QStringLiteral(":/Lumiaro/resources/float_min_user_speak%1.png").arg(i);
    user_->setAvatarAnimationFrames(frames);
    sizeUserAvatar(scale);
    user_->avatarRow()->hide();

    model_ = new PopupMiniBotModel(&host_);
    view_model_ = new PopupMiniBotViewModel(model_, &host_);
    for (PopupMiniBotView* view : {bot_, user_}) {
        view->bindViewModel(view_model_);
        view->setScale(scale);
    }
    // Connected before the relay below: Qt runs slots in connection order, so the user's row is
    // already hidden when listeners of `speechHidden` look.
    connect(user_, &PopupMiniBotView::speechHidden, this, [this] { user_->avatarRow()->hide(); });
    for (PopupMiniBotView* view : {bot_, user_})
        connect(view, &PopupMiniBotView::speechHidden, this, &BallDockedSpeech::speechHidden,
                Qt::UniqueConnection);
}

PopupMiniBotView* BallDockedSpeech::view(SpeechSlot slot) const
{
    return slot == SpeechSlot::Lower ? bot_ : user_;
}

void BallDockedSpeech::setScale(double scale)
{
    if (!view_model_)
        return;
    bot_->setScale(scale);
    user_->setScale(scale);
}

QPoint BallDockedSpeech::userRowAt(QPoint avatarOnScreen, int rowHeight, double scale)
{
    const int side = int(std::lround(kUserAvatar * scale));
    const int lift = int(std::lround(kUserRowLift * scale));
    // At scale 1 with the docked avatar at y 300 and a row 60 high, this gives 300 - 8 - 25 - 30 =
    // 237. The row's middle is then at 267, and the 50 high user avatar runs from 242 to 292, 8
    // above the docked one.
    return {avatarOnScreen.x(), avatarOnScreen.y() - lift - side / 2 - rowHeight / 2};
}

void BallDockedSpeech::sizeUserAvatar(double scale)
{
    if (QLabel* avatar = user_->avatarLabel()) {
        const int side = int(std::lround(kUserAvatar * scale));
        avatar->setFixedSize(side, side);
    }
}

void BallDockedSpeech::place(SpeechSlot slot, const QRect& avatar, double scale)
{
    if (!view_model_)
        return;
    if (slot == SpeechSlot::Lower) {
        bot_avatar_->setGeometry(avatar);
    } else if (QWidget* row = user_->avatarRow()) {
        // The avatar is sized before the row is adjusted, because the position below depends on
        // the row's final height.
        sizeUserAvatar(scale);
        row->adjustSize();
        row->move(userRowAt(host_.mapToGlobal(avatar.topLeft()), row->height(), scale));
        row->show();
    }
}

void BallDockedSpeech::follow(const QRect& avatar, double scale)
{
    if (!view_model_)
        return;
    // `place` also shows the row, so a hidden row is left out here or moving the ball would bring
    // it up.
    if (user_->avatarRow()->isVisible())
        place(SpeechSlot::Upper, avatar, scale);
    bot_->repositionSpeech(scale);
}

bool BallDockedSpeech::reshow(double scale)
{
    if (!view_model_)
        return false;
    bool shown = false;
    for (PopupMiniBotView* view : {user_, bot_}) {
        if (!view->speechLabel()->isVisible() || view->speechText().isEmpty())
            continue;
        // Laying the words out again must not cancel the hold that ends them.
        QTimer* hold = view->hideTimer();
        // Read before the words are shown again; -1 stands for no hold running, so a hold with 0
        // ms left is still restarted.
        const int remaining = hold->isActive() ? hold->remainingTime() : -1;
        view->showSpeech(view->speechText());
        if (remaining >= 0)
            hold->start(remaining);
        shown = true;
    }
    // The lower bubble is positioned once both sides have been laid out again.
    if (shown)
        bot_->repositionSpeech(scale);
    return shown;
}

bool BallDockedSpeech::wordsUp() const
{
    return view_model_ && (bot_->speechLabel()->isVisible() || user_->speechLabel()->isVisible());
}

void BallDockedSpeech::hideAll()
{
    if (!view_model_)
        return;
    bot_->hideSpeech();
    user_->hideSpeech();
    user_->avatarRow()->hide();
}

void BallDockedSpeech::speak(SpeakingState speaker, const QRect& avatar, double scale,
                             const QList<QPixmap>& downloaded, const QStringList& files)
{
    if (!view_model_)
        return;
    if (speaker == SpeakingState::BotSpeaking) {
        place(SpeechSlot::Lower, avatar, scale);
        // The character's downloaded frames for the docked avatar win over the built-in ones.
        if (!downloaded.isEmpty())
            bot_->setAvatarAnimationFrames(downloaded);
        else
            bot_->setAvatarAnimationFrames(files);
        bot_->showAvatarSpeaking();
    } else if (speaker == SpeakingState::UserSpeaking) {
        place(SpeechSlot::Upper, avatar, scale);
        user_->showAvatarSpeaking();
    }
}

void BallDockedSpeech::freeze()
{
    if (!view_model_)
        return;
    bot_->freezeAvatarAnimation();
    user_->freezeAvatarAnimation();
}

void BallDockedSpeech::finish(SpeakingState speaker)
{
    if (speaker != SpeakingState::Idle || !view_model_)
        return;
    // Each side is finished only if its current item belongs to its own speaker; a hint's item,
    // with role 0, gets no hold from here.
    const MiniSpeechItem upper = model_->upperItem();
    if (upper.valid && upper.role == int(SpeakingState::UserSpeaking))
        user_->onSpeakerFinished(upper.role);
    const MiniSpeechItem lower = model_->lowerItem();
    if (lower.valid && lower.role == int(SpeakingState::BotSpeaking))
        bot_->onSpeakerFinished(lower.role);
}

void BallDockedSpeech::fit(SpeakingState speaker, bool wordsUp, const QRect& avatar, double scale)
{
    if (!view_model_)
        return;
    sizeUserAvatar(scale);
    place(SpeechSlot::Lower, avatar, scale);
    const bool userSpeaks = speaker == SpeakingState::UserSpeaking;
    // Words that outlast the speaking keep the row in place until their bubble goes.
    const bool userWordsUp = user_->speechLabel()->isVisible();
    if (userSpeaks || userWordsUp)
        place(SpeechSlot::Upper, avatar, scale);
    // A side that neither speaks nor has its words up shows no speaking frame.
    if (speaker == SpeakingState::Idle && !wordsUp)
        bot_->clearAvatar();
    // The user's side goes by its own bubble, not by `wordsUp`, which the character's words can
    // also set.
    if (!userSpeaks && !userWordsUp) {
        user_->clearAvatar();
        user_->avatarRow()->hide();
    }
}

}
