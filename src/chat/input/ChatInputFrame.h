#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class HoverHintBubble;
class QHBoxLayout;
class QPushButton;
class QTextEdit;
class QTimer;
class QVBoxLayout;

namespace lumiaro {
class CallModeVolumeService;
class GlobalVolumeService;
class ImageThumbnailWidget;
class SpeakerAttachGroup;
class VolumeSliderPopup;
}

namespace lumiaro::chatinput {

class TalkButton;

/// The rounded input box of the chat page: the text edit with the thumbnail of one attached
/// picture, and below them the speaker and attach buttons, the push-to-talk button and the send
/// button. It holds the text to `kMaxTextLength` whichever way it comes in, sends on Enter, takes
/// one picture of at most `kMaxImageBytes`, and opens a volume slider over the speaker button.
/// GUI thread only.
class ChatInputFrame : public QWidget {
    Q_OBJECT
public:
    /// UTF-16 code units of the plain text.
    static constexpr int kMaxTextLength = 600;
    static constexpr qint64 kMaxImageBytes = 10 * 1024 * 1024;
    static constexpr int kCursorRevealMs = 250;
    static constexpr int kVolumePollMs = 50;

    /// `callVolume` is the call's switch and volume and `globalVolume` the user's outside calls,
    /// which must outlive the frame.
    ChatInputFrame(CallModeVolumeService& callVolume, GlobalVolumeService& globalVolume,
                   QWidget* parent = nullptr);
    ~ChatInputFrame() override;

    void setScale(double scale);
    double scale() const { return m_scale; }
    /// Hides the controls during a voice call; the thumbnail shows only with a picture.
    void setControlsVisible(bool visible);
    /// False, with nothing attached, for a file that is no picture or is too large.
    bool setImage(const QString& path);
    void clearImage();
    /// Keeps the caret in view while the window settles after a change of its state.
    void revealCursorSoon();

    QTextEdit* textEdit() const { return m_textEdit; }
    QPushButton* sendButton() const { return m_sendButton; }
    TalkButton* talkButton() const { return m_talkButton; }
    ImageThumbnailWidget* imageThumbnail() const { return m_imageThumbnail; }
    SpeakerAttachGroup* speakerAttachGroup() const { return m_speakerAttachGroup; }
    VolumeSliderPopup* volumePopup() const { return m_volumePopup; }
    /// How often the open volume popup has looked where the pointer is.
    int volumePolls() const { return m_volumePolls; }
    QWidget* functionRow() const { return m_functionRow; }
    bool hasImage() const;
    /// The path of the attached picture; empty without one.
    QString imagePath() const;

signals:
    void inputTextChanged(const QString& text);
    /// The send button or Enter, with the plain text of the edit as it stands.
    void sendMessage(const QString& text);
    void attachClicked();
    void uploadImageRequested();
    void uploadAttachRequested();
    /// The user removed the picture; `clearImage` does not raise it.
    void imagePreviewRemoved();
    void talkPressed();
    void talkLongPressTriggered();
    void talkReleased();
    void talkShortPressRejected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildTextEdit();
    void buildButtons();
    void buildVolumePopup();
    void buildLayout();

    void guardLength();
    bool handleEditKey(QKeyEvent* event);
    void pasteClipboardText();
    void onCursorRevealTimeout();
    void showImageThumbnail(bool shown);

    bool openVolumePopup();
    void pollVolumePopup();
    void onVolumeDragStarted();
    void onVolumeValue(int volume, bool committed);
    void endVolumeOverride();
    void hideVolumePopup();
    QRect speakerButtonGlobalRect() const;

    CallModeVolumeService& m_callVolume;
    GlobalVolumeService& m_globalVolume;
    QTextEdit* m_textEdit = nullptr;
    QPushButton* m_sendButton = nullptr;
    TalkButton* m_talkButton = nullptr;
    QWidget* m_rightButtons = nullptr;
    SpeakerAttachGroup* m_speakerAttachGroup = nullptr;
    HoverHintBubble* m_hoverHint = nullptr;
    VolumeSliderPopup* m_volumePopup = nullptr;
    QTimer* m_volumePollTimer = nullptr;
    int m_volumePolls = 0;
    bool m_dragStartedInCallMode = false;
    QString m_dragUserId;
    ImageThumbnailWidget* m_imageThumbnail = nullptr;
    QWidget* m_inputRow = nullptr;
    QWidget* m_functionRow = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QHBoxLayout* m_inputRowLayout = nullptr;
    QHBoxLayout* m_functionRowLayout = nullptr;
    QHBoxLayout* m_rightButtonsLayout = nullptr;
    double m_scale = 0.0;
    QString m_lastValidText;
    int m_lastValidCursorPosition = 0;
    bool m_cursorRevealPending = false;
    QTimer* m_cursorRevealTimer = nullptr;
    QPixmap m_background;
    int m_backgroundWidth = 0;
    int m_backgroundHeight = 0;
    double m_backgroundRatio = 0.0;
};

/// How much of `clipboard` fits in `room` code units, never ending between the halves of a
/// surrogate pair. Empty when `room` is 0 or less.
QString pasteablePrefix(const QString& clipboard, int room);

}
