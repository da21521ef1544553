#pragma once

#include "float/menu/SpeakingState.h"

#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

namespace lumiaro {

class BallDockedSpeech;
class BallRemotePictures;
class BallSpeakEffect;
class BallSpeaking;
class FrameAnimationController;
class PopupBallModel;

/// Who speaks beside the docked ball: the words shown there name their speaker, that side's
/// avatar speaks with the character's downloaded frames where there are some, and the speakers
/// fit who speaks; once nobody does, the words up get their last 3 s. Nothing of it happens
/// while the ball is open. GUI thread.
class BallDockedSpeakers : public QObject {
    Q_OBJECT

public:
    /// What the speakers follow and drive; all of it outlives this.
    struct Parts {
        const PopupBallModel& model;
        BallSpeaking& speaking;
        BallSpeakEffect& effect;
        BallDockedSpeech& speech;
        const BallRemotePictures& pictures;
        /// The open ball's speaking frames, stopped when the last words beside the docked one go.
        FrameAnimationController& frames;
        /// The docked avatar, a child of `window`.
        const QWidget& avatar;
        const QWidget& window;
    };

    BallDockedSpeakers(const Parts& parts, QObject* parent);

    /// `text` of `role` (a `SpeakingState`, 0 for a hint) shows after the speaker's `name` at
    /// `scale`, and names who speaks; an empty text takes that side's words down.
    void show(const QString& name, const QString& text, int role, double scale);
    /// What the ball is told to show beside its docked form, as `show` does; outside that form
    /// both sides' words go instead, and a hidden ball shows nothing.
    void say(const QString& name, const QString& text, int role, double scale);
    /// A side's words went at `scale`: with none left up, nobody speaks.
    void takeHidden(double scale);
    /// The docked avatar's speaking frames follow who speaks.
    void followSpeaking(double scale);
    /// Starts the hold of each side whose words are up once `state` is nobody.
    void finish(SpeakingState state);
    /// The speakers fit who speaks at `scale`; `fitted` follows where they were fitted.
    void fit(double scale);
    /// The bubbles follow the docked avatar as the window moves.
    void followAvatar(double scale);
    /// Lays the bubbles that show out again at `scale`.
    void reshow(double scale);
    /// The docked avatar, in the window's coordinates.
    QRect avatarRect() const;

signals:
    /// Who speaks was taken from the words shown: the ball shows it.
    void speakerChanged();
    /// The speakers were fitted: the docked avatar goes back to its place.
    void fitted();

private:
    /// The speaking state that the words of `role` being shown imply.
    void takeSpeaker(int role, double scale);
    /// The docked side of `speaker` speaks.
    void speak(SpeakingState speaker, double scale);

    Parts parts_;
};

}
