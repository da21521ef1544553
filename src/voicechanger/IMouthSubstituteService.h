#pragma once

#include <QByteArray>

namespace lumiaro {

/// The mouth substitute: the voice the game hears in place of the user's microphone. The chat
/// room hands it the character's speech as it arrives, so that the character can talk in the
/// game too.
class IMouthSubstituteService {
public:
    virtual ~IMouthSubstituteService() = default;

    /// The user has switched the mouth substitute on.
    virtual bool isMouthEnabled() const = 0;
    /// Mixes the character's voice into the uplink. Refused, with a log line, while the service
    /// does not run, for a rate other than 24000 or 48000 Hz, or for more than one channel.
    virtual void feedBotTts(const QByteArray& pcm, int sampleRate, int channels) = 0;
};

}
