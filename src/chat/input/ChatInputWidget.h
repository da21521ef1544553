#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace lumiaro::chatinput {
class ChatInputFloatingLayer;
class ChatInputFrame;
}

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

class CallModeVolumeService;
class GlobalVolumeService;

/// The whole chat input panel: the input frame, and above it the layer with the call button and
/// the voice waveform. It switches between typing and a voice call, shows the push-to-talk hint,
/// and masks itself to its visible parts so that clicks elsewhere reach the message list behind
/// it. The chat page connects to it alone. GUI thread only.
class ChatInputWidget : public QWidget {
    Q_OBJECT
public:
    enum class InputType : int {
        /// Typing; push-to-talk runs in this state too.
        Text = 0,
        /// A voice call is on.
        Voice = 1,
    };
    Q_ENUM(InputType)

    /// `play` is the play session's record, which outlives the panel.
    /// `callVolume` is the call's switch and volume and `globalVolume` the user's outside calls,
    /// which must outlive the input.
    ChatInputWidget(const buddy::BuddyPlayStatus& play, CallModeVolumeService& callVolume,
                    GlobalVolumeService& globalVolume, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    /// Raises nothing.
    void setInputType(InputType type);
    InputType inputType() const { return m_inputType; }
    void setPlaceholderTexts(const QString& text, const QString& voice);
    /// Switching on needs a usable microphone; switching off always succeeds.
    void setCallActive(bool active);
    bool isCallActive() const;
    QString inputText() const;

    void startTalkWaveform();
    void settleTalkWaveform();
    void showTalkWaveform();
    /// Hides the edit and the thumbnail behind the "release to send" hint; only while typing.
    void enterTalkDisplay();
    void restoreTextInput();

    void relayout();
    void positionTalkHint();
    void updateHitMask();
    void watchTopLevelWindow();

    chatinput::ChatInputFrame* frame() const { return m_frame; }
    chatinput::ChatInputFloatingLayer* floatingLayer() const { return m_floatingLayer; }
    QLabel* talkHintLabel() const { return m_talkHintLabel; }

signals:
    /// Only when ending a call brings the panel back to typing.
    void inputTypeChanged(lumiaro::ChatInputWidget::InputType type);
    void callToggled(bool active);
    void talkCapturePressed();
    void talkCaptureStarted();
    void talkCaptureReleased();
    void inputTextChanged(const QString& text);
    void imagePreviewRemoved();
    /// The user sends what is written; `text` is the edit's plain text, untrimmed.
    void sendMessage(const QString& text);
    void attachClicked();
    void uploadImageRequested();
    void uploadAttachRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onTalkPressed();
    void onTalkLongPressTriggered();
    void onTalkReleased();
    void onTalkShortPressRejected();
    void onLayerCallToggled(bool active);
    QString placeholderForType() const;

    chatinput::ChatInputFloatingLayer* m_floatingLayer = nullptr;
    chatinput::ChatInputFrame* m_frame = nullptr;
    QLabel* m_talkHintLabel = nullptr;
    InputType m_inputType = InputType::Text;
    QPointer<QWidget> m_watchedWindow;
    QString m_textPlaceholder;
    QString m_voicePlaceholder;
};

}
