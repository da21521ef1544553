#pragma once

#include "float/menu/SpeakingState.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QStringList>

class QLabel;
class QRect;
class QWidget;

namespace lumiaro {

class FrameAnimationController;

/// The speaking effect in the corner of the open ball's input: a label over the panel that runs
/// the frames of who speaks, each fitted to the effect's fixed size. The ball decides whether and
/// for whom it shows (`BallSpeakEffect`); this shows it. GUI thread.
class BallSpeakEffectView : public QObject {
    Q_OBJECT

public:
    /// The label is a child of `panel`, hidden until `show`.
    explicit BallSpeakEffectView(QWidget& panel);

    QLabel* label() const { return label_; }
    /// The frames the label steps through; they tell each new one.
    FrameAnimationController* frames() const { return frames_; }

    /// Runs the frames of `speaker` in the corner of `input` at `scale`: the character's
    /// `downloaded` frames where there are some and the user does not speak, else the `files`.
    void show(SpeakingState speaker, const QList<QPixmap>& downloaded, const QStringList& files,
              const QRect& input, double scale);
    /// The label follows `input` at `scale`.
    void place(const QRect& input, double scale);
    /// The label shows the current frame, fitted; empty without one.
    void showFrame();
    /// The label is empty and hidden; the frames run on until their owner stops them.
    void hide();

private:
    QLabel* label_;
    FrameAnimationController* frames_;
};

}
