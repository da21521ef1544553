#pragma once

#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/voice/ChatVoice.h"
#include "chat/model/voice/VoiceCallRoom.h"
#include "chat/model/voice/VoiceMessageRows.h"
#include "commerce/CommerceService.h"
#include "game/BuddyPlayStatus.h"
#include "net/NyoPbRequest.h"
#include "proto/e_chat.pb.h"
#include "support/server/LocalServer.h"
#include "support/session/SignedIn.h"

#include <QMap>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace lumiaro {
class ChatRoomViewModel;
}

namespace voice_test {

namespace common = nexo::qz::common;

/// A chat room as the voice features see it: rows in a map, the demo user's room with the
/// first character, and the reply frames of the voice socket turned into rows and speech as the
/// room's stream handling does.
class Room : public lumiaro::VoiceCallRoom, public lumiaro::VoiceMessageRows {
public:
    QString chatRoomId() const override { return QStringLiteral("room-u1001-lin"); }
    QString agentId() const override { return QStringLiteral("Af1d04e04a3c44a1c390424542794072c"); }
    QString reqId() const override { return QString::number(rounds); }
    void startNewRound() override { ++rounds; }
    void fillSendContext(nexo::qz::e_chat_server::SendMessageReq&) const override {}
    CommerceService& commerce() const override { return wallet; }

    std::optional<lumiaro::ChatMessage> message(qint64 id) const override;
    bool edit(qint64 id, const std::function<void(lumiaro::ChatMessage&)>& edit) override;
    void appendNotice(const QString& text) override { notices.append(text); }

    /// Adds a row of the character's with `id`.
    void addRow(qint64 id, const std::string& ttsUrl = {});
    /// Handles one frame of the voice socket.
    void onFrame(lumiaro::StreamedVoicePlayback& playback, const QByteArray& frame);

    QMap<qint64, lumiaro::ChatMessage> rows;
    QStringList notices;
    QStringList transcripts;
    int finishedRounds = 0;
    int rounds = 0;
    int edits = 0;
    lumiaro::buddy::BuddyPlayStatus record;
    mutable CommerceService wallet{record};
};

/// The demo user signed in on a fresh local server, a room, and its voice.
class VoiceTest : public test::WithSession {
protected:
    VoiceTest();
    ~VoiceTest() override;

    /// Builds the voice with `timings`; the reply frames of its socket reach the room.
    void makeVoice(lumiaro::VoiceTimings timings = shortTimings());
    static lumiaro::VoiceTimings shortTimings();
    /// The call frames that reached the server since the record was last cleared.
    std::vector<nexo::qz::e_chat_server::SendMessageReq> callFrames();
    /// Gives `viewModel` this room's ids and lets it connect.
    void openRoom(lumiaro::ChatRoomViewModel& viewModel) const;

    Room room;
    /// The play session's record that the voice reads its waiting clips from.
    lumiaro::buddy::BuddyPlayStatus play;
    std::unique_ptr<NyoPbRequest> request;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    std::unique_ptr<lumiaro::ChatVoice> voice;
};

/// 16-bit mono PCM of a sine at 16 kHz.
QByteArray tone(double hertz, double seconds, double amplitude = 0.3, int rate = 16000);
/// The frequency with the most power among `candidates`.
double strongest(const QByteArray& pcm, int rate, const std::vector<double>& candidates);
double rms(const QByteArray& pcm);
/// The RMS of the loudest 10 ms of 16 kHz PCM.
double loudest(const QByteArray& pcm);

/// Plays PCM into a sink of the private sound server.
class Player {
public:
    Player(const QString& sink, const QByteArray& pcm, int rate = 16000);
    ~Player();
    bool waitDone(int ms = 20000);

private:
    QString m_file;
    QProcess m_process;
};

/// Records 16 kHz mono PCM from a source of the private sound server.
class Recorder {
public:
    explicit Recorder(const QString& source = QStringLiteral("speakers.monitor"));
    ~Recorder();
    /// What was recorded until now.
    QByteArray take();

private:
    QProcess m_process;
    QByteArray m_pcm;
};

/// Runs pactl; its output.
QString pactl(const QStringList& arguments);

}
