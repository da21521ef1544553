/*
 * Plays a frame animation in a label laid over the panel. Showing picks the frame source, starts
 * it and draws the first frame at once; later frames appear when a listener of the controller asks
 * for them to be drawn.
 */
#include "float/ball/BallSpeakEffectView.h"

#include "float/ball/BallLayout.h"
#include "float/ball/BallStyle.h"
#include "ui/animation/FrameAnimationController.h"
#include "ui/style/DpiUtils.h"

#include <QLabel>
#include <QRect>

namespace lumiaro {

BallSpeakEffectView::BallSpeakEffectView(QWidget& panel)
    : QObject(&panel)
    , label_(new QLabel(&panel))
    , frames_(new FrameAnimationController(this))
{
    label_->setFixedSize(BallLayout::kEffectWidth, BallLayout::kEffectHeight);
    label_->setAlignment(Qt::AlignCenter);
    // Clicks in this corner go through to what lies under the label.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setAttribute(Qt::WA_TranslucentBackground);
    label_->setStyleSheet(BallStyle::speakEffect());
    label_->setAutoFillBackground(false);
    label_->hide();
}

void BallSpeakEffectView::show(SpeakingState speaker, const QList<QPixmap>& downloaded,
                               const QStringList& files, const QRect& input, double scale)
{
    frames_->setSpeaking(speaker != SpeakingState::Idle);
    // A hint, whose speaker is Idle, takes the downloaded frames too.
    if (speaker != SpeakingState::UserSpeaking && !downloaded.isEmpty())
        frames_->setFrames(downloaded);
    else
        frames_->setFrameFiles(files);
    frames_->start();
    place(input, scale);
    // Drawn before the label appears, so that it does not come up with an older frame.
    showFrame();
    label_->raise();
    label_->show();
}

void BallSpeakEffectView::place(const QRect& input, double scale)
{
    label_->setGeometry(BallLayout(scale).speakEffect(input));
    label_->raise();
}

void BallSpeakEffectView::showFrame()
{
    const QPixmap frame = frames_->currentFrame();
    if (frame.isNull()) {
        label_->clear();
        return;
    }
    // At a ratio of 2 the frame is fitted to twice the effect's width and height, then tagged with
    // 2 so that the label draws it at the effect's own size.
    const double ratio = DpiUtils::usableRatio(label_->devicePixelRatioF());
    const QSize effect(BallLayout::kEffectWidth, BallLayout::kEffectHeight);
    QPixmap fitted = frame.scaled(DpiUtils::physicalSize(effect, ratio), Qt::KeepAspectRatio,
                                  Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    label_->setPixmap(fitted);
}

void BallSpeakEffectView::hide()
{
    label_->clear();
    label_->hide();
}

}
