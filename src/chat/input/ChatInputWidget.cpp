/*
 * Assembles the chat panel from an input frame, a floating layer above it and a hint label, and
 * keeps their geometry, stacking and mask in step. Frame signals for text, images and sending are
 * passed straight on, while talk and call signals first change the display and are then
 * re-emitted. A talk hides the edit on long press and brings it back on release. A call's state
 * lives in the layer's call button, and m_inputType only picks between typing and voice display.
 * relayout() is the common path for every change of size, window or type.
 */
#include "chat/input/ChatInputWidget.h"

#include "audio/capture/TalkAudioCapture.h"
#include "audio/devices/AudioDeviceWatcher.h"
#include "chat/input/ChatInputFloatingLayer.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/input/ChatInputPanelScale.h"
#include "chat/input/CurrentTypeButton.h"
#include "chat/input/ImageThumbnailWidget.h"
#include "chat/input/TalkButton.h"
#include "ui/animation/WaveformWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"

#include <QEvent>
#include <QLabel>
#include <QRegion>
#include <QTextEdit>

#include <algorithm>

namespace lumiaro {

namespace {

constexpr int kToastMs = 3000;

// Design geometry at scale 1.
constexpr int kFrameX = 6;
constexpr int kFrameY = 140;
constexpr int kFrameRightGap = 7;
constexpr int kFrameHeight = 150;
constexpr int kLayerWidth = 780;
constexpr int kTalkHintFontPixels = 20;
// Measured from the panel's top: the frame covers 140 to 290 at scale 1, so the hint starts 51
// pixels inside it, where the hidden edit leaves room.
constexpr int kTalkHintY = 191;

const QSize kDesignSize{int(kChatInputDesignWidth), int(kChatInputDesignHeight)};

int r(double value)
{
    return DesignScale::roundAway(value);
}

// Runs during static initialisation and registers the enum under its name without the namespace,
// for code that looks the type up by that string.
const int kInputTypeMetaType =
    qRegisterMetaType<ChatInputWidget::InputType>("ChatInputWidget::InputType");

}

ChatInputWidget::ChatInputWidget(const buddy::BuddyPlayStatus& play,
                                 CallModeVolumeService& callVolume,
                                 GlobalVolumeService& globalVolume, QWidget* parent)
    : QWidget(parent)
{
    Q_UNUSED(kInputTypeMetaType);
    setObjectName(QStringLiteral("ChatInputWidget"));
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(StyleSheet::clear("QWidget#ChatInputWidget"));
    resize(kDesignSize);

    m_frame = new chatinput::ChatInputFrame(callVolume, globalVolume, this);
    m_floatingLayer = new chatinput::ChatInputFloatingLayer(play, this);

    m_talkHintLabel = new QLabel(QStringLiteral("松手可送达"), this);
    m_talkHintLabel->setAlignment(Qt::AlignCenter);
    // The label lies over the frame, so without this it would take mouse events meant for the
    // widgets beneath it.
    m_talkHintLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_talkHintLabel->setStyleSheet(StyleSheet::label(Palette::kInkMuted));
    m_talkHintLabel->hide();

    using Frame = chatinput::ChatInputFrame;
    connect(m_frame, &Frame::inputTextChanged, this, &ChatInputWidget::inputTextChanged);
    connect(m_frame, &Frame::imagePreviewRemoved, this, &ChatInputWidget::imagePreviewRemoved);
    connect(m_frame, &Frame::sendMessage, this, &ChatInputWidget::sendMessage);
    connect(m_frame, &Frame::attachClicked, this, &ChatInputWidget::attachClicked);
    connect(m_frame, &Frame::uploadImageRequested, this, &ChatInputWidget::uploadImageRequested);
    connect(m_frame, &Frame::uploadAttachRequested, this, &ChatInputWidget::uploadAttachRequested);
    connect(m_frame, &Frame::talkPressed, this, &ChatInputWidget::onTalkPressed);
    connect(m_frame, &Frame::talkLongPressTriggered, this,
            &ChatInputWidget::onTalkLongPressTriggered);
    connect(m_frame, &Frame::talkReleased, this, &ChatInputWidget::onTalkReleased);
    connect(m_frame, &Frame::talkShortPressRejected, this,
            &ChatInputWidget::onTalkShortPressRejected);
    connect(m_floatingLayer, &chatinput::ChatInputFloatingLayer::callToggled, this,
            &ChatInputWidget::onLayerCallToggled);
    connect(m_floatingLayer, &chatinput::ChatInputFloatingLayer::hitMaskChanged, this,
            &ChatInputWidget::updateHitMask);

    // Comes last because relayout() checks the layer and the frame for null but uses the hint
    // label unchecked.
    relayout();
}

QSize ChatInputWidget::sizeHint() const
{
    return kDesignSize;
}

QSize ChatInputWidget::minimumSizeHint() const
{
    return kDesignSize;
}

QString ChatInputWidget::placeholderForType() const
{
    return m_inputType == InputType::Voice ? m_voicePlaceholder : m_textPlaceholder;
}

// Setting the current type again does nothing, so it does not bring back controls that a call has
// hidden. A real change shows the controls for Voice too; setCallActive() hides them again
// afterwards.
void ChatInputWidget::setInputType(InputType type)
{
    if (type == m_inputType)
        return;
    m_inputType = type;
    m_frame->setControlsVisible(true);
    m_talkHintLabel->hide();
    m_frame->textEdit()->setPlaceholderText(placeholderForType());
    relayout();
}

void ChatInputWidget::setPlaceholderTexts(const QString& text, const QString& voice)
{
    m_textPlaceholder = text;
    m_voicePlaceholder = voice;
    m_frame->textEdit()->setPlaceholderText(placeholderForType());
}

// Asks the button rather than m_inputType: a call started by a click on the button does not by
// itself set the type to Voice.
bool ChatInputWidget::isCallActive() const
{
    return m_floatingLayer->callButton()->isActive();
}

QString ChatInputWidget::inputText() const
{
    if (!m_frame || !m_frame->textEdit())
        return {};
    return m_frame->textEdit()->toPlainText();
}

void ChatInputWidget::startTalkWaveform()
{
    if (m_floatingLayer)
        m_floatingLayer->waveform()->startLive();
}

// Puts the waveform back to idle but leaves it on show; onTalkReleased() is what hides it.
void ChatInputWidget::settleTalkWaveform()
{
    if (m_floatingLayer)
        m_floatingLayer->waveform()->resetToIdle();
}

// The order matters: the waveform is shown and placed before the layer works out its mask again,
// and the call button is raised last so that the waveform does not cover it.
void ChatInputWidget::showTalkWaveform()
{
    WaveformWidget* waveform = m_floatingLayer->waveform();
    waveform->setTheme(WaveformWidget::whiteTheme());
    waveform->show();
    m_floatingLayer->layoutWaveform();
    m_floatingLayer->updateHitMask();
    waveform->raise();
    m_floatingLayer->callButton()->raise();
}

// Undone by restoreTextInput(). In Voice it does nothing, which is why onTalkPressed() switches to
// Text beforehand. The disabled, hidden edit also keeps eventFilter() from revealing the caret
// during a talk.
void ChatInputWidget::enterTalkDisplay()
{
    if (m_inputType != InputType::Text)
        return;
    QTextEdit* edit = m_frame->textEdit();
    edit->setPlaceholderText(QString());
    edit->setEnabled(false);
    if (edit->hasFocus())
        edit->clearFocus();
    edit->hide();
    m_frame->imageThumbnail()->hide();
    m_talkHintLabel->show();
    m_talkHintLabel->raise();
    positionTalkHint();
}

// May run without a preceding enterTalkDisplay(), as it sets every state outright. The thumbnail
// returns only if the frame still holds an image, so that no empty place shows up.
void ChatInputWidget::restoreTextInput()
{
    QTextEdit* edit = m_frame->textEdit();
    edit->setEnabled(true);
    edit->show();
    m_frame->imageThumbnail()->setVisible(m_frame->hasImage());
    edit->setPlaceholderText(placeholderForType());
    m_talkHintLabel->hide();
}

// Places the children from the design numbers times the panel scale, with each number rounded by
// itself. At scale 1 and a width of 800, the frame gets x 6 and width 800 - 6 - 7 = 787, and the
// layer x (800 - 780) / 2 = 10. Below 780 the layer's x turns negative and it hangs over both
// sides equally.
void ChatInputWidget::relayout()
{
    if (!m_floatingLayer || !m_frame)
        return;
    const double s = chatInputPanelScale(this);
    const int w = width();
    const int h = height();
    m_frame->setGeometry(r(kFrameX * s), r(kFrameY * s),
                         std::max(0, w - r(kFrameX * s) - r(kFrameRightGap * s)),
                         r(kFrameHeight * s));
    m_frame->setScale(s);
    const int layerWidth = r(kLayerWidth * s);
    m_floatingLayer->setGeometry((w - layerWidth) / 2, 0, layerWidth, h);
    m_floatingLayer->setScale(s);
    // Frame, layer, hint, from bottom to top; raising them in another order would let the frame
    // cover the call button or the hint.
    m_frame->raise();
    m_floatingLayer->raise();
    // isVisibleTo() also holds while the panel itself is hidden, so a hint that will appear with
    // the panel is still put on top.
    if (m_talkHintLabel->isVisibleTo(this))
        m_talkHintLabel->raise();
    positionTalkHint();
}

// The font is set before adjustSize(), since the label's width, and with it the centring, follows
// from the scaled font. A label wider than the panel starts at 0.
void ChatInputWidget::positionTalkHint()
{
    if (!m_talkHintLabel)
        return;
    const double s = chatInputPanelScale(this);
    QFont font = m_talkHintLabel->font();
    font.setPixelSize(r(kTalkHintFontPixels * s));
    m_talkHintLabel->setFont(font);
    m_talkHintLabel->adjustSize();
    m_talkHintLabel->move(std::max(0, (width() - m_talkHintLabel->width()) / 2),
                          std::max(0, r(kTalkHintY * s)));
}

// Joins the frame's rectangle with the layer's mask; anything outside the result gets no mouse
// events and is not painted. Runs when the layer reports a new mask.
void ChatInputWidget::updateHitMask()
{
    if (!m_frame || !m_floatingLayer) {
        clearMask();
        return;
    }
    if (width() < 1 || height() < 1)
        return;
    QRegion region(m_frame->geometry());
    // The layer's mask is in the layer's own coordinates and has to be moved by its position. An
    // empty region means that no mask is set, so the whole layer counts.
    const QRegion layerMask = m_floatingLayer->mask();
    if (layerMask.isEmpty())
        region += m_floatingLayer->geometry();
    else
        region += layerMask.translated(m_floatingLayer->pos());
    // Setting an equal mask again would only cost the window system work.
    if (region != mask())
        setMask(region);
}

// Moves the event filter to the present top-level window, after a show or a change of parent. If
// the panel is itself the window no filter is needed for its size, as resizeEvent() sees that. The
// QPointer turns null when a watched window is destroyed, so the old one is not touched after its
// end.
void ChatInputWidget::watchTopLevelWindow()
{
    QWidget* top = window();
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top && top != this)
        top->installEventFilter(this);
    relayout();
}

// Observes without consuming: the window still gets its event through the base class's answer.
bool ChatInputWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow
        && (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)) {
        relayout();
        // After the layout, so that the caret is looked for in the final geometry. Skipped for a
        // minimised window and for an edit put away by a talk.
        QTextEdit* edit = m_frame->textEdit();
        if (event->type() == QEvent::WindowStateChange && !m_watchedWindow->isMinimized()
            && edit->isEnabled() && edit->isVisible())
            m_frame->revealCursorSoon();
    }
    return QWidget::eventFilter(watched, event);
}

void ChatInputWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ChatInputWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchTopLevelWindow();
}

void ChatInputWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        watchTopLevelWindow();
}

// TalkButton sends this only once the long press has lasted, directly before the long-press
// signal. The return to Text happens without inputTypeChanged.
void ChatInputWidget::onTalkPressed()
{
    if (m_inputType != InputType::Text)
        setInputType(InputType::Text);
    emit talkCapturePressed();
}

void ChatInputWidget::onTalkLongPressTriggered()
{
    showTalkWaveform();
    enterTalkDisplay();
    emit talkCaptureStarted();
}

// Also reached when the pointer leaves the held button or the button is hidden, not just on a real
// release. The typing display is back before the signal goes out.
void ChatInputWidget::onTalkReleased()
{
    m_floatingLayer->hideWaveform();
    restoreTextInput();
    emit talkCaptureReleased();
}

void ChatInputWidget::onTalkShortPressRejected()
{
    ToastWidget::show(this, QStringLiteral("长按时间太短"), kToastMs, false);
}

// Starting runs in a fixed order: microphone check, end of a held talk, change to Voice, then the
// button. Ending skips the check; the button's signal then leads to the return to Text in
// onLayerCallToggled().
void ChatInputWidget::setCallActive(bool active)
{
    if (active && !AudioDeviceWatcher::instance()->hasUsableInputDevice()) {
        ToastWidget::show(this, QString::fromUtf8(noMicrophoneText), kToastMs, false);
        return;
    }
    // A talk still held on its button ends before the call takes the panel: its end brings the
    // text back and hides the waveform, which must not undo the call's display.
    if (active)
        m_frame->talkButton()->hide();
    if (active && m_inputType != InputType::Voice)
        setInputType(InputType::Voice);
    m_floatingLayer->callButton()->setActive(active);
    // Repeated here because setActive() emits nothing when the button already had this state,
    // while setInputType() may just have shown the controls.
    m_frame->setControlsVisible(!m_floatingLayer->callButton()->isActive());
}

// Handles the layer's report of a call's start or end, whether a click or setCallActive() caused
// it. The type is restored before callToggled, so its receivers already find the panel in Text.
void ChatInputWidget::onLayerCallToggled(bool active)
{
    m_frame->setControlsVisible(!active);
    if (!active && m_inputType == InputType::Voice) {
        setInputType(InputType::Text);
        emit inputTypeChanged(InputType::Text);
    }
    emit callToggled(active);
}

}
