#pragma once

#include "float/menu/SpeakingState.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QTimer;
class QWidget;

namespace lumiaro {

class FrameAnimationController;

/// Which bubble beside the minimized ball: the user's words above, the character's below.
enum class SpeechSlot { Upper = 0, Lower = 1 };

/// The slot a speaker role (a `SpeakingState` value) shows in.
inline SpeechSlot slotForRole(int role)
{
    return role == int(SpeakingState::BotSpeaking) ? SpeechSlot::Lower : SpeechSlot::Upper;
}

struct MiniSpeechItem {
    QString speaker;
    QString text;
    QString displayText;
    int role = 0;
    bool visible = false;
    bool valid = false;

    friend bool operator==(const MiniSpeechItem&, const MiniSpeechItem&) = default;
};

/// Code points shown at most at a time; a longer text shows its last page.
constexpr int kMiniSpeechPage = 112;
/// How long a bubble stays after the last words.
constexpr int kMiniSpeechHoldMs = 3000;

/// The last page of `text` ("name：text" when a speaker is given), in pages of 112 code points.
QString miniSpeechDisplayText(const QString& speaker, const QString& text);

/// What the two bubbles hold.
class PopupMiniBotModel : public QObject {
    Q_OBJECT

public:
    explicit PopupMiniBotModel(QObject* parent = nullptr);

    MiniSpeechItem upperItem() const { return upper_item_; }
    MiniSpeechItem lowerItem() const { return lower_item_; }
    /// Stores the slot's item and notifies when it differs.
    void setItem(SpeechSlot slot, const MiniSpeechItem& item);
    void clearUpperItem();
    void clearLowerItem();

signals:
    void upperItemChanged(const lumiaro::MiniSpeechItem& item);
    void lowerItemChanged(const lumiaro::MiniSpeechItem& item);
    void speakerNameChanged(const QString& name);
    void speechTextChanged(const QString& text);
    void fromBotChanged(bool from_bot);
    void visibleChanged(bool visible);
    void speakingStateChanged(lumiaro::SpeakingState state);
    void timerActiveChanged(bool active);

private:
    MiniSpeechItem upper_item_;
    MiniSpeechItem lower_item_;
};

class PopupMiniBotViewModel : public QObject {
    Q_OBJECT

public:
    PopupMiniBotViewModel(PopupMiniBotModel* model, QObject* parent);
    PopupMiniBotModel* model() const { return model_; }

    void showSlotSpeech(SpeechSlot slot, const QString& speaker, const QString& text, int role);

signals:
    void requestUpdateVisible(bool visible);
    void requestUpdateText(const QString& text);
    void requestUpdateSpeakingState(lumiaro::SpeakingState state);
    void requestTimerStart(int ms);
    void requestTimerStop();
    void requestShowSlot(lumiaro::SpeechSlot slot, const QString& display_text);
    void requestHideSlot(lumiaro::SpeechSlot slot);
    void requestHideAllSlots();
    void requestClearSlot(lumiaro::SpeechSlot slot);

private:
    QPointer<PopupMiniBotModel> model_;
};

/// One bubble: its text window, its avatar with the voice-driven speaking frames, and the hide
/// 3 s after the last words.
class PopupMiniBotView : public QObject {
    Q_OBJECT

public:
    PopupMiniBotView(SpeechSlot slot, QWidget* host);

    SpeechSlot slot() const { return slot_; }
    QLabel* speechLabel() const { return speech_label_; }
    QLabel* avatarLabel() const { return avatar_label_; }
    QWidget* avatarRow() const { return avatar_row_; }
    QTimer* hideTimer() const { return hide_timer_; }
    QString speechText() const { return speech_text_; }
    FrameAnimationController* avatarAnimation() const { return avatar_animation_; }

    void buildSpeechLabel();
    void buildAvatarRow();
    void setAvatarLabel(QLabel* label) { avatar_label_ = label; }
    void bindViewModel(PopupMiniBotViewModel* view_model);
    void setScale(double scale);
    void showSpeech(const QString& text);
    void hideSpeech();
    void clearTextOnly();
    void onSpeakerFinished(int role);
    void setAvatarAnimationFrames(const QStringList& paths);
    void setAvatarAnimationFrames(const QList<QPixmap>& frames);
    void showAvatarSpeaking();
    void freezeAvatarAnimation();
    void setVoiceLevel(double level);
    void repositionSpeech(double scale);
    void clearAvatar();
    QRect avatarGlobalRect() const;

    /// `frame` fitted into `label`'s physical size, keeping its aspect ratio.
    static QPixmap scaledFrameForLabel(const QPixmap& frame, const QLabel* label);

signals:
    void speechHidden();

public slots:
    void onTimerTimeout();
    void onRequestShowSlot(lumiaro::SpeechSlot slot, const QString& display_text);
    void onRequestHideSlot(lumiaro::SpeechSlot slot);
    void onRequestClearSlot(lumiaro::SpeechSlot slot);
    void onRequestHideAllSlots();

private:
    void layoutSpeech(const QString& text);
    void onAvatarFrameChanged();
    bool ownsRole(int role) const;

    SpeechSlot slot_;
    QPointer<QWidget> host_;
    QPointer<PopupMiniBotViewModel> view_model_;
    QLabel* avatar_label_ = nullptr;
    QLabel* speech_label_ = nullptr;
    QTimer* hide_timer_ = nullptr;
    FrameAnimationController* avatar_animation_ = nullptr;
    QWidget* avatar_row_ = nullptr;
    QHBoxLayout* row_layout_ = nullptr;
    QString speech_text_;
    double scale_ = 1.0;
};

}

Q_DECLARE_METATYPE(lumiaro::MiniSpeechItem)
Q_DECLARE_METATYPE(lumiaro::SpeechSlot)
