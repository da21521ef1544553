/*
 * Supplies the voice tests with a chat room kept in a map, a fixture that joins it to a ChatVoice,
 * and tools to make, play, record and measure PCM. A frame from the voice socket travels from
 * frameReceived to Room::onFrame, which unpacks it into rows, transcripts, finished rounds or
 * audio for the playback. Tests read the outcome from the room's public fields. makeVoice() must
 * have run before a test uses the voice.
 */
#include "VoiceRoom.h"

#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/voice/StreamedVoicePlayback.h"
#include "chat/model/voice/VoiceCallSession.h"
#include "proto/e_connect.pb.h"
#include "proto/push_common.pb.h"
#include "support/server/Wait.h"

#include <QTemporaryFile>

#include <cmath>
#include <numbers>

namespace voice_test {

// Hands out a copy, so a later edit() does not show in a message fetched earlier. An unknown id
// gives nullopt.
std::optional<lumiaro::ChatMessage> Room::message(qint64 id) const
{
    const auto found = rows.constFind(id);
    if (found == rows.cend())
        return std::nullopt;
    return *found;
}

bool Room::edit(qint64 id, const std::function<void(lumiaro::ChatMessage&)>& edit)
{
    const auto found = rows.find(id);
    if (found == rows.end())
        return false;
    // The parameter hides the method of the same name, so this runs the caller's function on the
    // stored row and does not recurse.
    edit(*found);
    ++edits;
    return true;
}

void Room::addRow(qint64 id, const std::string& ttsUrl)
{
    lumiaro::ChatMessage message;
    message.elementMsgId = id;
    message.sender = lumiaro::ChatMessageSender::Bot;
    message.voice.set_tts_url(ttsUrl);
    rows.insert(id, message);
}

// The frame is three messages deep: a Reply whose buffer is a PushMsg, whose notification data is
// a SendMessageRsp. A failed ASSERT leaves just this method, so the frame is dropped while the
// test runs on, marked as failed.
void Room::onFrame(lumiaro::StreamedVoicePlayback& playback, const QByteArray& frame)
{
    nexo::qz::e_connect_server::Reply reply;
    nexo::qz::common::PushMsg push;
    nexo::qz::e_chat_server::SendMessageRsp response;
    ASSERT_TRUE(reply.ParseFromArray(frame.constData(), int(frame.size())));
    ASSERT_EQ(reply.fun_ret(), 0) << reply.err_msg();
    ASSERT_TRUE(push.ParseFromString(reply.buffer()));
    ASSERT_EQ(push.msg_type(), nexo::qz::common::ETT_CHAT_MESSAGE);
    ASSERT_TRUE(response.ParseFromString(push.notification_data().msg_buff()));

    const common::MsgDetail& detail = response.msg_info().msg_detail();
    for (const common::MsgElement& element : detail.msg_elements()) {
        // Inserting under a known id would replace the row and lose what edit() changed in it, so
        // a text element that comes again is passed over.
        if (element.msg_type() == common::MSG_TYPE_TEXT && !rows.contains(element.element_msg_id()))
            addRow(element.element_msg_id(), element.text().voice().tts_url());
    }
    const common::MsgElement& streaming = detail.stream_msg_element();
    // The finish event is tested first, so the stream element of a finishing frame is neither
    // noted as a transcript nor played.
    if (response.msg_event() == common::MSG_EVENT_FINISH)
        ++finishedRounds;
    else if (streaming.msg_type() == common::MSG_TYPE_AUDIO_STREAM_TEXT)
        transcripts.append(QString::fromStdString(streaming.text().text()));
    else if (streaming.msg_type() == common::MSG_TYPE_AUDIO_STREAM)
        playback.handleAudioStream(response.msg_info(), response.msg_event(),
                                   QString::fromStdString(response.req_id()));
}

VoiceTest::VoiceTest()
    : test::WithSession(QStringLiteral("voice-device"))
{
    // Signing in also makes the user's settings the current ones, as the application does.
    EXPECT_TRUE(test::signIn(server).first);
    request = std::make_unique<NyoPbRequest>();
}

VoiceTest::~VoiceTest()
{
    // The voice was given the raw pointer to the request, so it has to go first.
    voice.reset();
    request.reset();
}

void VoiceTest::openRoom(lumiaro::ChatRoomViewModel& viewModel) const
{
    common::ChatRoomInfo info;
    info.set_chat_room_id(room.chatRoomId().toStdString());
    info.set_agent_id(room.agentId().toStdString());
    viewModel.applyRoomInfoAndConnect(info);
}

lumiaro::VoiceTimings VoiceTest::shortTimings()
{
    using std::chrono::milliseconds;
    lumiaro::VoiceTimings timings;
    timings.socketGrace = milliseconds(1500);
    timings.energyHangup = milliseconds(1000);
    return timings;
}

void VoiceTest::makeVoice(lumiaro::VoiceTimings timings)
{
    // The room is passed twice because it serves as both the call's room and the store of message
    // rows.
    voice = std::make_unique<lumiaro::ChatVoice>(
        &room, &room, request.get(), play, callVolume, globalVolume,
        [](const QString&) { return false; }, timings);
    // With the voice as context object the connection ends when makeVoice() replaces it. The
    // lambda looks up `voice` when a frame comes, not when it is connected.
    QObject::connect(voice.get(), &lumiaro::ChatVoice::frameReceived, voice.get(),
                     [this](const QByteArray& frame) { room.onFrame(voice->playback(), frame); });
}

std::vector<nexo::qz::e_chat_server::SendMessageReq> VoiceTest::callFrames()
{
    std::vector<nexo::qz::e_chat_server::SendMessageReq> frames;
    for (const test::Arrival& arrival : server.record(QStringLiteral("SendMessageFullStream"))) {
        // The same call may be recorded from another socket; those arrivals are left out.
        if (arrival.socket == QLatin1String("voice"))
            frames.push_back(arrival.as<nexo::qz::e_chat_server::SendMessageReq>());
    }
    return frames;
}

// Half a second at 16 kHz gives 8000 samples, 16000 bytes. The amplitude is a share of full scale:
// 0.3 peaks near 9830, and values above 1.0 would not fit into 16 bits.
QByteArray tone(double hertz, double seconds, double amplitude, int rate)
{
    const int count = int(seconds * rate);
    QByteArray pcm(count * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::int16_t*>(pcm.data());
    for (int i = 0; i < count; ++i)
        out[i] =
            std::int16_t(amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * hertz * i / rate));
    return pcm;
}

// Runs the Goertzel algorithm once per candidate, which gets the power at one frequency without a
// full Fourier transform. `rate` must be the rate of the PCM, or the candidates are looked for at
// the wrong pitch.
double strongest(const QByteArray& pcm, int rate, const std::vector<double>& candidates)
{
    const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    // Starting below zero lets the first candidate win even on silence, where its power is 0. An
    // empty candidate list returns 0, and on a tie the earlier one stays.
    double best = 0, bestPower = -1;
    for (const double hertz : candidates) {
        const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hertz / rate);
        double s1 = 0, s2 = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const double s0 = samples[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = hertz;
        }
    }
    return best;
}

// Samples are scaled so that full scale is 1: a sine of amplitude 0.3 gives about 0.21. Empty PCM
// gives 0 instead of a division by zero.
double rms(const QByteArray& pcm)
{
    const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += (samples[i] / 32768.0) * (samples[i] / 32768.0);
    return count == 0 ? 0.0 : std::sqrt(sum / double(count));
}

double loudest(const QByteArray& pcm)
{
    // 320 bytes are 160 samples. The blocks do not overlap and a shorter rest is ignored: 1000
    // bytes make three blocks and leave 40 bytes unread, and less than one block returns 0.
    constexpr qsizetype kBlock = 320;
    double most = 0;
    for (qsizetype at = 0; at + kBlock <= pcm.size(); at += kBlock)
        most = std::max(most, rms(pcm.mid(at, kBlock)));
    return most;
}

Player::Player(const QString& sink, const QByteArray& pcm, int rate)
{
    // From a file, so that the player never waits for this process to feed it.
    QTemporaryFile file;
    // The file must outlive this local object because pacat reads it later; the destructor removes
    // it.
    file.setAutoRemove(false);
    file.open();
    file.write(pcm);
    file.close();
    m_file = file.fileName();
    m_process.start(QStringLiteral("pacat"),
                    {QStringLiteral("--playback"), QStringLiteral("--device=") + sink,
                     QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                     QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--raw"),
                     QStringLiteral("--latency-msec=20"), m_file});
    m_process.waitForStarted();
}

Player::~Player()
{
    if (m_process.state() != QProcess::NotRunning) {
        // The process is stopped and waited for before its file is removed.
        m_process.kill();
        m_process.waitForFinished();
    }
    QFile::remove(m_file);
}

bool Player::waitDone(int ms)
{
    return test::waitUntil([this] { return m_process.state() == QProcess::NotRunning; },
                           std::chrono::milliseconds(ms));
}

Recorder::Recorder(const QString& source)
{
    m_process.start(QStringLiteral("parec"),
                    {QStringLiteral("--device=") + source, QStringLiteral("--format=s16le"),
                     QStringLiteral("--channels=1"), QStringLiteral("--rate=16000"),
                     QStringLiteral("--raw"), QStringLiteral("--latency-msec=20")});
    m_process.waitForStarted();
}

Recorder::~Recorder()
{
    // The recording has no end of its own, so the process is killed whatever its state.
    m_process.kill();
    m_process.waitForFinished();
}

QByteArray Recorder::take()
{
    // Adds what has arrived since the last call and returns the whole recording so far, so a
    // caller that wants just the new part must remember the earlier size.
    m_pcm.append(m_process.readAllStandardOutput());
    return m_pcm;
}

QString pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // Waits ten seconds at most. The returned text is standard output alone, so an error message
    // of pactl does not show up in it.
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}
