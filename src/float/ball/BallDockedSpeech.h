#pragma once

#include "float/menu/PopupMiniBot.h"
#include "float/menu/SpeakingState.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QStringList>

class QLabel;
class QWidget;

namespace lumiaro {

/// The two speakers beside the docked ball: the character's words and speaking frames on its
/// avatar (`Lower`), the user's words and a small speaking avatar above it (`Upper`). They are
/// built on first use; the bubbles are windows of their own and follow the docked avatar. The
/// ball decides when who speaks; this places them. GUI thread.
class BallDockedSpeech : public QObject {
    Q_OBJECT

public:
    /// Between the docked avatar's top and the user's speaking avatar.
    static constexpr int kUserRowLift = 8;
    /// The side of the user's speaking avatar.
    static constexpr int kUserAvatar = 50;

    /// `host` is the ball's window: it owns this and the speakers' widgets.
    explicit BallDockedSpeech(QWidget& host);

    bool built() const { return view_model_ != nullptr; }
    /// Builds both speakers at `scale`; nothing once built.
    void build(double scale);
    /// Null before `build`.
    PopupMiniBotView* view(SpeechSlot slot) const;
    PopupMiniBotModel* model() const { return model_; }
    PopupMiniBotViewModel* viewModel() const { return view_model_; }

    /// Both speakers take `scale`.
    void setScale(double scale);
    /// Puts the speaker of `slot` beside the docked avatar at `avatar`, in the host's
    /// coordinates, at `scale`: the character's frames over it, the user's row above it.
    void place(SpeechSlot slot, const QRect& avatar, double scale);
    /// Where the user's row of `rowHeight` goes on the screen above an avatar whose top-left is
    /// `avatarOnScreen`, at `scale`: its middle level with that of the user's avatar, which ends
    /// the scaled lift above the docked avatar.
    static QPoint userRowAt(QPoint avatarOnScreen, int rowHeight, double scale);
    /// The bubbles follow the docked avatar at `avatar` as the ball moves.
    void follow(const QRect& avatar, double scale);
    /// Lays the words that are up out again at `scale`; the holds that end them run on. False
    /// when no words were up.
    bool reshow(double scale);
    /// Whether either side's words are up.
    bool wordsUp() const;
    /// Takes both sides' words down, and the user's row with them.
    void hideAll();

    /// The side of `speaker` speaks beside the docked avatar at `avatar`, at `scale`: the
    /// character runs its `downloaded` frames where there are some, else the `files`; the user's
    /// row shows its speaking avatar. Nothing for anyone else, nor before `build`.
    void speak(SpeakingState speaker, const QRect& avatar, double scale,
               const QList<QPixmap>& downloaded, const QStringList& files);
    /// Both sides' speaking frames stand still.
    void freeze();
    /// Once nobody speaks (`speaker` is `Idle`), each side whose words are up gets its last 3 s.
    void finish(SpeakingState speaker);
    /// The speakers fit who speaks now beside the docked avatar at `avatar`, at `scale`: the
    /// user's avatar takes its scaled side, the character's frames stay only while someone speaks
    /// or `wordsUp`, the user's row only while the user speaks or the user's words are up.
    void fit(SpeakingState speaker, bool wordsUp, const QRect& avatar, double scale);

signals:
    /// A side's words went.
    void speechHidden();

private:
    void sizeUserAvatar(double scale);

    QWidget& host_;
    PopupMiniBotView* bot_ = nullptr;
    PopupMiniBotView* user_ = nullptr;
    PopupMiniBotModel* model_ = nullptr;
    PopupMiniBotViewModel* view_model_ = nullptr;
    QLabel* bot_avatar_ = nullptr;
};

}
