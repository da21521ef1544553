/*
 * Shows the spoken words beside the minimized ball in an upper and a lower bubble, with an avatar
 * that moves while someone talks. Speech enters through the view model, which cuts it to its last
 * page, stores it in the model and signals the slot to show. A view bound to that view model
 * ignores requests for the other slot, lays out its label and starts a hold timer; the timeout
 * hides the bubble, empties the model's item and emits speechHidden. Call buildSpeechLabel before
 * buildAvatarRow, because the row adopts a label that already exists and the timer and animation
 * are created with it.
 */
#include "float/menu/PopupMiniBot.h"

#include "core/log/Guarded.h"
#include "core/log/Log.h"
#include "float/menu/MenuStyle.h"
#include "platform/desktop/FloatingWindow.h"
#include "ui/animation/FrameAnimationController.h"
#include "ui/style/FontManager.h"
#include "ui/text/LineBreaks.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace lumiaro {

namespace {

constexpr const char* kTag = "PopupMiniBotView";

/// Beside the ball, which floats over every window, and never in the way of a click.
void makeBubbleWindow(QWidget* widget)
{
    // The window flag lets the system pass clicks to whatever lies below, while the mouse
    // attribute works only between widgets inside Qt, so both are set. The flags also turn a
    // widget created with a parent into a window of its own, still deleted with that parent.
    widget->setWindowFlags(platform::floatingWindowFlags() | Qt::WindowTransparentForInput);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
}

}

// Empty text returns before the speaker is added, so a name never shows alone. The name and colon
// count toward the page and are gone once the text runs past the first one.
QString miniSpeechDisplayText(const QString& speaker, const QString& text)
{
    if (text.isEmpty())
        return {};
    const QString joined = speaker.isEmpty() ? text : speaker + QChar(0xFF1A) + text;
    // Counting in code points rather than UTF-16 units keeps a page border from splitting a
    // surrogate pair.
    const QList<uint> points = joined.toUcs4();
    // The -1 keeps an exactly full page on screen: 112 points give start 0 and show whole, 113
    // give start 112 and show one point, 250 give start 224 and show the last 26.
    const qsizetype start = ((points.size() - 1) / kMiniSpeechPage) * kMiniSpeechPage;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + start),
                             points.size() - start);
}

PopupMiniBotModel::PopupMiniBotModel(QObject* parent)
    : QObject(parent)
{
    // Queued connections look argument types up by name, so the names here match the qualified
    // spelling in the signal declarations.
    qRegisterMetaType<MiniSpeechItem>("lumiaro::MiniSpeechItem");
    qRegisterMetaType<SpeechSlot>("lumiaro::SpeechSlot");
}

// Equality covers the role and both flags as well as the texts, so a change in one of these is
// enough to notify.
void PopupMiniBotModel::setItem(SpeechSlot slot, const MiniSpeechItem& item)
{
    MiniSpeechItem& stored = slot == SpeechSlot::Upper ? upper_item_ : lower_item_;
    if (stored == item)
        return;
    stored = item;
    if (slot == SpeechSlot::Upper)
        emit upperItemChanged(item);
    else
        emit lowerItemChanged(item);
}

void PopupMiniBotModel::clearUpperItem()
{
    // Both flags being false counts as already empty, which keeps repeated clears from notifying
    // again.
    if (!upper_item_.visible && !upper_item_.valid)
        return;
    upper_item_ = {};
    emit upperItemChanged(upper_item_);
}

void PopupMiniBotModel::clearLowerItem()
{
    if (!lower_item_.visible && !lower_item_.valid)
        return;
    lower_item_ = {};
    emit lowerItemChanged(lower_item_);
}

PopupMiniBotViewModel::PopupMiniBotViewModel(PopupMiniBotModel* model, QObject* parent)
    : QObject(parent)
    , model_(model)
{
    // A null model is allowed: nothing is connected and showSlotSpeech returns early.
    if (!model)
        return;
    connect(model, &PopupMiniBotModel::visibleChanged, this,
            &PopupMiniBotViewModel::requestUpdateVisible);
    connect(model, &PopupMiniBotModel::speechTextChanged, this,
            &PopupMiniBotViewModel::requestUpdateText);
    connect(model, &PopupMiniBotModel::speakingStateChanged, this,
            &PopupMiniBotViewModel::requestUpdateSpeakingState);
}

void PopupMiniBotViewModel::showSlotSpeech(SpeechSlot slot, const QString& speaker,
                                           const QString& text, int role)
{
    if (!model_)
        return;
    const QString display = miniSpeechDisplayText(speaker, text);
    model_->setItem(slot == SpeechSlot::Upper ? SpeechSlot::Upper : SpeechSlot::Lower,
                    {speaker, text, display, role, true, true});
    // Sent even when setItem found the item unchanged, so the same words spoken again still
    // restart the hold time in the view.
    emit requestShowSlot(slot, display);
}

PopupMiniBotView::PopupMiniBotView(SpeechSlot slot, QWidget* host)
    : QObject(host)
    , slot_(slot)
    , host_(host)
{
}

bool PopupMiniBotView::ownsRole(int role) const
{
    return slotForRole(role) == slot_;
}

// Creates the hide timer and the avatar animation along with the label; until then the methods
// that use them do nothing. All three belong to the host and die with it.
void PopupMiniBotView::buildSpeechLabel()
{
    speech_label_ = new QLabel(host_);
    makeBubbleWindow(speech_label_);
    speech_label_->setAutoFillBackground(false);
    speech_label_->setWordWrap(true);
    speech_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Speech containing tags is shown literally instead of being detected as rich text.
    speech_label_->setTextFormat(Qt::PlainText);
    speech_label_->setFont(::AlibabaPuHuiTi3Family(12));
    speech_label_->setStyleSheet(MenuStyle::speech());
    speech_label_->hide();
    hide_timer_ = new QTimer(host_);
    hide_timer_->setSingleShot(true);
    connect(hide_timer_, &QTimer::timeout, this, &PopupMiniBotView::onTimerTimeout,
            Qt::UniqueConnection);
    avatar_animation_ = new FrameAnimationController(host_);
    connect(avatar_animation_, &FrameAnimationController::frameChanged, this,
            &PopupMiniBotView::onAvatarFrameChanged);
}

void PopupMiniBotView::buildAvatarRow()
{
    avatar_row_ = new QWidget(host_);
    makeBubbleWindow(avatar_row_);
    avatar_label_ = new QLabel(avatar_row_);
    avatar_label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar_label_->setScaledContents(false);
    row_layout_ = new QHBoxLayout(avatar_row_);
    row_layout_->setContentsMargins(0, 0, 0, 0);
    row_layout_->setSpacing(int(std::lround(scale_ * 10)));
    row_layout_->addWidget(avatar_label_, 0, Qt::AlignVCenter);
    if (speech_label_) {
        // Qt::Widget drops the window flags, so the label becomes a child placed by the row's
        // layout. It stays hidden until layoutSpeech shows it.
        speech_label_->setParent(avatar_row_, Qt::Widget);
        row_layout_->addWidget(speech_label_, 0, Qt::AlignVCenter);
    }
    avatar_row_->show();
}

// The unique connections make binding the same view model twice harmless: a request still runs its
// slot once.
void PopupMiniBotView::bindViewModel(PopupMiniBotViewModel* view_model)
{
    view_model_ = view_model;
    if (!view_model)
        return;
    connect(view_model, &PopupMiniBotViewModel::requestShowSlot, this,
            &PopupMiniBotView::onRequestShowSlot, Qt::UniqueConnection);
    connect(view_model, &PopupMiniBotViewModel::requestHideSlot, this,
            &PopupMiniBotView::onRequestHideSlot, Qt::UniqueConnection);
    connect(view_model, &PopupMiniBotViewModel::requestClearSlot, this,
            &PopupMiniBotView::onRequestClearSlot, Qt::UniqueConnection);
    connect(view_model, &PopupMiniBotViewModel::requestHideAllSlots, this,
            &PopupMiniBotView::onRequestHideAllSlots, Qt::UniqueConnection);
}

// Zero or a negative scale falls back to 1.0. At 1.5 the font size becomes 18, the spacing 15 and
// the bubble width 431. A hidden bubble takes the new width at its next layoutSpeech.
void PopupMiniBotView::setScale(double scale)
{
    scale_ = scale > 0 ? scale : 1.0;
    if (row_layout_)
        row_layout_->setSpacing(int(std::lround(scale_ * 10)));
    if (!speech_label_)
        return;
    speech_label_->setFont(::AlibabaPuHuiTi3Family(int(std::lround(scale_ * 12))));
    speech_label_->setStyleSheet(MenuStyle::speech());
    if (speech_label_->isVisible())
        layoutSpeech(speech_text_);
}

void PopupMiniBotView::layoutSpeech(const QString& text)
{
    if (text.isEmpty()) {
        hideSpeech();
        return;
    }
    if (!speech_label_)
        return;
    // Keeps the text as given, without the added breaks, so that setScale can break it afresh for
    // another width.
    speech_text_ = text;
    const int width = int(std::lround(scale_ * 287));
    // Words without spaces (a row of 6s, a long link) wrap within the bubble like the rest.
    speech_label_->setText(LineBreaks::breakLongRuns(text, speech_label_->font(), width));
    const QFontMetrics metrics(speech_label_->font());
    const int line = metrics.lineSpacing();
    // pixelSize() is -1 for a font set in points, and then the minimum of 6 applies. At 12 pixels
    // the padding is ceil(7.2) = 8.
    const int padding = std::max(6, int(std::ceil(0.6 * speech_label_->font().pixelSize())));
    const int extra = metrics.descent() + 4;
    const int cap = 4 * line + 2 * padding + extra;
    // setFixedHeight below pins both limits, so those of the previous text are lifted before
    // measuring.
    speech_label_->setMinimumHeight(0);
    speech_label_->setMaximumHeight(QWIDGETSIZE_MAX);
    speech_label_->setFixedWidth(width);
    // heightForWidth includes the contents margins. Without this reset the padding of the previous
    // call would be measured and then added a second time.
    speech_label_->setContentsMargins(0, 0, 0, 0);
    int text_height = speech_label_->heightForWidth(width);
    if (text_height <= 0)
        text_height = line;
    const int content = 2 * padding + text_height;
    speech_label_->setMaximumHeight(cap);
    speech_label_->setMinimumHeight(line + 2 * padding);
    speech_label_->setFixedHeight(std::min(content + extra, cap));
    speech_label_->setContentsMargins(0, padding, 0, padding);
    speech_label_->show();
    speech_label_->raise();
    speech_label_->update();
}

// Stops a pending hide so that it can't cut the new words short, and starts no new one: the bubble
// stays until onSpeakerFinished or onRequestShowSlot starts the timer.
void PopupMiniBotView::showSpeech(const QString& text)
{
    guarded(kTag, "showSpeech threw", [&] {
        if (hide_timer_ && hide_timer_->isActive())
            hide_timer_->stop();
        layoutSpeech(text);
    });
}

// Clears words and avatar but leaves hide_timer_ alone and emits nothing; callers that need either
// do it themselves.
void PopupMiniBotView::hideSpeech()
{
    guarded(kTag, "hideSpeech threw", [&] {
        if (speech_label_) {
            if (speech_label_->isVisible())
                speech_label_->repaint();
            speech_label_->clear();
            speech_label_->hide();
        }
        speech_text_.clear();
        // A running animation would put a picture back into the emptied label with its next frame.
        if (avatar_animation_ && avatar_animation_->isRunning())
            avatar_animation_->stop();
        if (avatar_label_)
            avatar_label_->setPixmap(QPixmap());
    });
}

// The avatar keeps its picture and animation. The timer has to stop too, since its timeout would
// go through hideSpeech and clear the avatar after all.
void PopupMiniBotView::clearTextOnly()
{
    guarded(kTag, "clearTextOnly threw", [&] {
        if (speech_label_) {
            speech_label_->clear();
            speech_label_->hide();
        }
        speech_text_.clear();
        if (hide_timer_)
            hide_timer_->stop();
    });
}

// Roles of the other slot are ignored, so the end of one speaker leaves the other bubble's timer
// untouched. The hold counts from this call, even if the timer was already running.
void PopupMiniBotView::onSpeakerFinished(int role)
{
    guarded(kTag, "onSpeakerFinished threw", [&] {
        if (!hide_timer_ || !ownsRole(role))
            return;
        hide_timer_->start(kMiniSpeechHoldMs);
        // Stops on the current picture, which stays visible during the hold until hideSpeech
        // removes it.
        freezeAvatarAnimation();
    });
}

// Frames passed before buildSpeechLabel are dropped, not kept for later.
void PopupMiniBotView::setAvatarAnimationFrames(const QStringList& paths)
{
    guarded(kTag, "setAvatarAnimationFrames threw", [&] {
        if (avatar_animation_)
            avatar_animation_->setFrameFiles(paths);
    });
}

void PopupMiniBotView::setAvatarAnimationFrames(const QList<QPixmap>& frames)
{
    guarded(kTag, "setAvatarAnimationFrames(QVector) threw", [&] {
        if (avatar_animation_)
            avatar_animation_->setFrames(frames);
    });
}

void PopupMiniBotView::showAvatarSpeaking()
{
    guarded(kTag, "showAvatarSpeaking threw", [&] {
        if (!avatar_label_ || !avatar_animation_)
            return;
        avatar_label_->show();
        // Inside a row the avatar label is a child, so the row is the window that has to come to
        // the front.
        if (avatar_row_)
            avatar_row_->raise();
        else
            avatar_label_->raise();
        avatar_animation_->setSpeaking(true);
        if (!avatar_animation_->currentFrame().isNull()) {
            avatar_animation_->stop();
            avatar_animation_->start();
        }
        // Sets the picture at once instead of waiting for the next frameChanged.
        const QPixmap frame = avatar_animation_->currentFrame();
        if (!frame.isNull())
            avatar_label_->setPixmap(scaledFrameForLabel(frame, avatar_label_));
        avatar_label_->update();
        const QRect geo = avatar_label_->geometry();
        writeLog(LogInfo, kTag,
                 "showAvatarSpeaking: slot=%d visible=%d geo=%dx%d@(%d,%d) pixmap_null=%d",
                 int(slot_), int(avatar_label_->isVisible()), geo.width(), geo.height(), geo.x(),
                 geo.y(), int(avatar_label_->pixmap().isNull()));
    });
}

void PopupMiniBotView::freezeAvatarAnimation()
{
    guarded(kTag, "freezeAvatarAnimation threw", [&] {
        if (avatar_animation_ && avatar_animation_->isRunning())
            avatar_animation_->stop();
    });
}

void PopupMiniBotView::setVoiceLevel(double level)
{
    if (avatar_animation_)
        avatar_animation_->setAmplitude(level);
}

// With a row, the layout places the label and is only asked to apply pending changes. Without one,
// the label is a window moved in global coordinates, and a hidden label is left where it is.
void PopupMiniBotView::repositionSpeech(double scale)
{
    if (avatar_row_) {
        if (avatar_row_->layout())
            avatar_row_->layout()->activate();
        return;
    }
    if (!avatar_label_ || !speech_label_ || !speech_label_->isVisible())
        return;
    const QRect avatar = avatarGlobalRect();
    const int gap = int(std::lround((scale > 0 ? scale : 1.0) * 10));
    // right() is the last column inside the rectangle, hence the + 1: an avatar at x 100, 48 wide,
    // with gap 10 puts the label at 158. A label taller than the avatar gets a negative offset and
    // sticks out evenly above and below.
    speech_label_->move(avatar.right() + 1 + gap,
                        avatar.top() + (avatar.height() - speech_label_->height()) / 2);
}

void PopupMiniBotView::clearAvatar()
{
    if (avatar_label_)
        avatar_label_->setPixmap(QPixmap());
}

QRect PopupMiniBotView::avatarGlobalRect() const
{
    if (!avatar_label_)
        return {};
    return {avatar_label_->mapToGlobal(QPoint()), avatar_label_->size()};
}

// Gives a null pixmap when the frame is null or the label is missing or has no area.
QPixmap PopupMiniBotView::scaledFrameForLabel(const QPixmap& frame, const QLabel* label)
{
    if (frame.isNull() || !label || label->size().isEmpty())
        return {};
    qreal ratio = label->devicePixelRatioF();
    if (ratio <= 0)
        ratio = 1;
    const QSize target(std::max(1, int(std::lround(label->width() * ratio))),
                       std::max(1, int(std::lround(label->height() * ratio))));
    QPixmap scaled = frame.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Tells Qt that the pixels are physical. A 40 wide label at ratio 1.5 gets a square frame of
    // 60 pixels, drawn 40 wide; without the ratio it would be drawn 60 wide and not fit.
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

// The signal comes last, so its receivers find the label hidden and, with a model bound, the
// slot's item already empty.
void PopupMiniBotView::onTimerTimeout()
{
    guarded(kTag, "onTimerTimeout threw", [&] {
        hideSpeech();
        if (view_model_ && view_model_->model()) {
            if (slot_ == SpeechSlot::Lower)
                view_model_->model()->clearLowerItem();
            else
                view_model_->model()->clearUpperItem();
        }
        emit speechHidden();
    });
}

void PopupMiniBotView::onRequestShowSlot(SpeechSlot slot, const QString& display_text)
{
    guarded(kTag, "onRequestShowSlot threw", [&] {
        if (slot != slot_)
            return;
        showSpeech(display_text);
        // Must follow showSpeech, which stops the timer. With an empty text the label is hidden,
        // yet the timer still runs and its timeout empties the item.
        if (hide_timer_)
            hide_timer_->start(kMiniSpeechHoldMs);
        // Comes after the layout because centring needs the label visible and at its new height.
        repositionSpeech(scale_);
    });
}

void PopupMiniBotView::onRequestHideSlot(SpeechSlot slot)
{
    guarded(kTag, "onRequestHideSlot threw", [&] {
        if (slot == slot_)
            hideSpeech();
    });
}

void PopupMiniBotView::onRequestClearSlot(SpeechSlot slot)
{
    guarded(kTag, "onRequestClearSlot threw", [&] {
        if (slot == slot_)
            clearTextOnly();
    });
}

void PopupMiniBotView::onRequestHideAllSlots()
{
    guarded(kTag, "onRequestHideAllSlots threw", [&] {
        hideSpeech();
        // A timeout still pending would emit speechHidden a second time.
        if (hide_timer_)
            hide_timer_->stop();
        emit speechHidden();
    });
}

void PopupMiniBotView::onAvatarFrameChanged()
{
    guarded(kTag, "onAvatarFrameChanged: 异常", [&] {
        if (!avatar_label_ || !avatar_animation_)
            return;
        const QPixmap frame = avatar_animation_->currentFrame();
        // A null frame leaves the previous picture in place, so the avatar doesn't blink out.
        if (!frame.isNull())
            avatar_label_->setPixmap(scaledFrameForLabel(frame, avatar_label_));
    });
}

}
