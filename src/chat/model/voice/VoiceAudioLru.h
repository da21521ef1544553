#pragma once

#include <QList>
#include <QSet>
#include <QtGlobal>

namespace lumiaro {

class VoiceMessageRows;

/// Keeps the voice audio of the ten most recently used messages in memory and empties it in the
/// others; an emptied message keeps `hasVoice`, so that its bubble can fetch the voice again.
///
/// Its state stands for the view model's `m_voiceAudioLruOrder` and `m_voiceAudioLruSet`.
class VoiceAudioLru {
public:
    static constexpr int kCapacity = 10;

    explicit VoiceAudioLru(VoiceMessageRows* rows)
        : m_rows(rows)
    {
    }

    /// Marks the element's audio as most recently used and evicts beyond the capacity.
    void touch(qint64 elementMsgId);
    /// Least recently used first.
    const QList<qint64>& order() const { return m_order; }

private:
    VoiceMessageRows* m_rows;
    QList<qint64> m_order;
    QSet<qint64> m_set;
};

}
