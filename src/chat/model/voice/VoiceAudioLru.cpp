/*
 * Tracks recently used voice messages in a list ordered by use, with a set beside it for quick
 * membership tests; both must always hold the same ids.
 */
#include "chat/model/voice/VoiceAudioLru.h"

#include "chat/model/voice/VoiceMessageRows.h"
#include "core/log/Log.h"

namespace lumiaro {

void VoiceAudioLru::touch(qint64 elementMsgId)
{
    if (elementMsgId <= 0 || m_rows == nullptr)
        return;
    if (m_set.contains(elementMsgId))
        m_order.removeOne(elementMsgId);
    else
        m_set.insert(elementMsgId);
    m_order.append(elementMsgId);

    while (m_order.size() > kCapacity) {
        // When an eleventh distinct id arrives, the front one leaves both containers before its
        // row's audio is emptied.
        const qint64 oldest = m_order.takeFirst();
        m_set.remove(oldest);
        m_rows->edit(oldest, [oldest](ChatMessage& message) {
            if (message.voiceAudio.isEmpty())
                return;
            writeLog(LogInfo, "ChatRoomViewModel",
                     "touchVoiceAudioLru: 淘汰 element_msg_id=%lld, 释放 %d bytes",
                     static_cast<long long>(oldest), int(message.voiceAudio.size()));
            message.voiceAudio = QByteArray();
        });
    }
}

}
