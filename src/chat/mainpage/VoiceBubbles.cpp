/*
 * Keeps the animator's two id sets, playing and downloading, in step with the room's signals,
 * which all meet in update() except the failure toast. Clicks take the other direction, through
 * toggle() to the room's replay.
 */
#include "chat/mainpage/VoiceBubbles.h"

#include "chat/bubbles/VoiceWaveAnimator.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/room/RoomVoice.h"
#include "ui/toast/ToastWidget.h"

#include <QWidget>

namespace lumiaro::chatpage {

VoiceBubbles::VoiceBubbles(QWidget* page, ChatRoomViewModel* room, std::function<bool()> callActive)
    : QObject(page)
    , m_page(page)
    , m_room(room)
    , m_callActive(std::move(callActive))
    , m_waves(new VoiceWaveAnimator(this))
{
    // The first flag picks the set, true for playing and false for downloading; the second adds or
    // removes the id.
    connect(room, &ChatRoomViewModel::voiceBubbleAnimationStarted, this,
            [this](qlonglong id) { update(id, true, true); });
    connect(room, &ChatRoomViewModel::voiceBubbleAnimationStopped, this,
            [this](qlonglong id) { update(id, true, false); });
    connect(room, &ChatRoomViewModel::voiceDownloadStarted, this,
            [this](qlonglong id) { update(id, false, true); });
    connect(room, &ChatRoomViewModel::voiceDownloadFinished, this,
            [this](qlonglong id) { update(id, false, false); });
    connect(room, &ChatRoomViewModel::voiceDownloadFailed, this,
            [this] { ToastWidget::show(m_page, QStringLiteral("下载语音失败，请稍后再试")); });
}

void VoiceBubbles::showIn(QWidget* viewport)
{
    m_viewport = viewport;
    m_waves->registerView(viewport);
}

void VoiceBubbles::update(qlonglong elementMsgId, bool playing, bool add)
{
    if (elementMsgId <= 0)
        return;
    QSet<qint64>& ids = playing ? m_waves->animatingIds : m_waves->downloadingIds;
    const bool wasPresent = ids.contains(elementMsgId);
    if (add)
        ids.insert(elementMsgId);
    else
        ids.remove(elementMsgId);
    // The timer is updated after the set has changed, so that the animator sees the new contents.
    m_waves->updateTimer();
    // Removing an id that was not there skips this repaint: a stop for id 7 with no 7 in the set
    // changes nothing, though the viewport below is still updated.
    if (add || wasPresent)
        m_waves->repaintViews();
    if (m_viewport)
        m_viewport->update();
}

void VoiceBubbles::toggle(qint64 elementMsgId)
{
    // The call is checked before the id, so during a call even a click with an invalid id shows
    // the toast. `callActive` must hold a function, since it is called untested.
    if (m_callActive()) {
        ToastWidget::show(m_page, QStringLiteral("无法播放/暂停音频，请先结束语音通话"));
        return;
    }
    if (elementMsgId <= 0 || !m_room || !m_room->voice())
        return;
    m_room->voice()->voice().replay().toggleVoicePlayback(elementMsgId, false);
}

}
