#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace lumiaro {

class ChatRoomViewModel;
class VoiceWaveAnimator;

namespace chatpage {

/// The voice replies among the page's messages: which of them play or are being fetched, as the
/// room tells, drawn by the bubbles' wave animator; a failed fetch told over the page; and a
/// click on a voice tag, which plays or pauses that reply unless a voice call runs.
class VoiceBubbles : public QObject {
    Q_OBJECT

public:
    /// Hears `room`, which may go first; `callActive` tells whether a call runs. Toasts lie over
    /// `page`, which owns the bubbles.
    VoiceBubbles(QWidget* page, ChatRoomViewModel* room, std::function<bool()> callActive);

    VoiceWaveAnimator& waves() const { return *m_waves; }
    /// The list viewport whose rows show the tags: it repaints as their states change.
    void showIn(QWidget* viewport);
    /// Plays or pauses the reply `elementMsgId`; during a call says why it cannot.
    void toggle(qint64 elementMsgId);

private:
    void update(qlonglong elementMsgId, bool playing, bool add);

    QWidget* m_page;
    QPointer<ChatRoomViewModel> m_room;
    std::function<bool()> m_callActive;
    VoiceWaveAnimator* m_waves;
    QPointer<QWidget> m_viewport;
};

}
}
