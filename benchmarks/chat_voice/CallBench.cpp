// A voice call against the local server in the private desktop's sound server: how long speech
// takes from the microphone to the server and from the socket to the speakers, and what the call
// costs in processor time and memory.

#include "BenchSupport.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/voice/ChatVoice.h"
#include "chat/model/voice/StreamedVoicePlayback.h"
#include "chat/model/voice/VoiceCallRoom.h"
#include "chat/model/voice/VoiceCallSession.h"
#include "chat/model/voice/VoiceMessageRows.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "net/NyoPbRequest.h"
#include "net/NyoWebSocketClient.h"
#include "net/UserSession.h"
#include "proto/e_chat.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/push_common.pb.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sys/resource.h>

namespace {

namespace common = nexo::qz::common;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kRate = 16000;
// On a scale where full volume is 1. The tones played here have an amplitude of 0.3, so an RMS of
// about 0.21, ten times this limit.
constexpr double kSoundRms = 0.02;
constexpr qint64 kSettleMs = 60000;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A sine as 16-bit mono samples: one second gives 16,000 samples or 32,000 bytes. The buffer can
// start uninitialized because the loop writes every sample.
QByteArray tone(double hertz, double seconds, double amplitude = 0.3)
{
    const int count = int(seconds * kRate);
    QByteArray pcm(count * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::int16_t*>(pcm.data());
    for (int i = 0; i < count; ++i)
        out[i] = std::int16_t(amplitude * 32767.0
                              * std::sin(2.0 * std::numbers::pi * hertz * i / kRate));
    return pcm;
}

// Scales each sample to between -1 and 1, so the result compares with kSoundRms. An odd last byte
// is left out, and empty input gives 0.
double rms(const char* data, qsizetype bytes)
{
    const auto* samples = reinterpret_cast<const std::int16_t*>(data);
    const qsizetype count = bytes / 2;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += (samples[i] / 32768.0) * (samples[i] / 32768.0);
    return count == 0 ? 0.0 : std::sqrt(sum / double(count));
}

/// The first 10 ms block of `pcm` that holds sound; -1 when none does.
qsizetype firstSoundBlock(const QByteArray& pcm)
{
    // 160 samples of two bytes, 320 bytes in all. A shorter rest at the end is not looked at.
    // Sound that starts at byte 32,000 gives block 100, which firstSoundMs turns into 1,000 ms.
    constexpr qsizetype kBlock = kRate / 100 * 2;
    for (qsizetype at = 0; at + kBlock <= pcm.size(); at += kBlock) {
        if (rms(pcm.constData() + at, kBlock) > kSoundRms)
            return at / kBlock;
    }
    return -1;
}

// One object serves as both the call's room and its message rows, so Call passes it to ChatVoice
// twice. reqId stays the same throughout, since startNewRound does nothing. Call::onFrame fills
// the rows, which message and edit look up by element id.
class Room : public lumiaro::VoiceCallRoom, public lumiaro::VoiceMessageRows {
public:
    QString chatRoomId() const override { return QStringLiteral("room-u1001-lin"); }
    QString agentId() const override { return QStringLiteral("Af1d04e04a3c44a1c390424542794072c"); }
    QString reqId() const override { return QStringLiteral("1"); }
    void startNewRound() override {}
    void fillSendContext(nexo::qz::e_chat_server::SendMessageReq&) const override {}
    CommerceService& commerce() const override { return wallet; }
    std::optional<lumiaro::ChatMessage> message(qint64 id) const override
    {
        return rows.contains(id) ? std::optional(rows[id]) : std::nullopt;
    }
    bool edit(qint64 id, const std::function<void(lumiaro::ChatMessage&)>& edit) override
    {
        if (!rows.contains(id))
            return false;
        // Calls the parameter, which hides the method of the same name, so this is no recursion.
        edit(rows[id]);
        return true;
    }
    void appendNotice(const QString&) override {}

    QMap<qint64, lumiaro::ChatMessage> rows;
    lumiaro::buddy::BuddyPlayStatus record;
    // Mutable because commerce() is const yet hands out a reference that can be changed. It is
    // built from record, which therefore has to be declared before it.
    mutable CommerceService wallet{record};
};

/// Plays or records raw 16 kHz mono PCM through the sound server's own tools. A recording
/// places its samples on the wall clock: the earliest estimate of its first sample (now, less
/// what it holds) is the best, since reading late only makes the estimate later.
class Sound {
public:
    static std::unique_ptr<Sound> play(const QByteArray& pcm)
    {
        auto sound = std::make_unique<Sound>();
        sound->m_file.open();
        sound->m_file.write(pcm);
        sound->m_file.flush();
        sound->start(QStringLiteral("pacat"),
                     {QStringLiteral("--playback"), QStringLiteral("--device=microphone_feed"),
                      sound->m_file.fileName()});
        return sound;
    }
    static std::unique_ptr<Sound> record(const QString& source)
    {
        auto sound = std::make_unique<Sound>();
        sound->start(QStringLiteral("parec"), {QStringLiteral("--device=") + source});
        // Reads whenever output arrives, so that start estimates are made soon after the samples
        // come in. The connection ends with m_process, so it cannot outlive the raw pointer.
        QObject::connect(&sound->m_process, &QProcess::readyReadStandardOutput, &sound->m_process,
                         [raw = sound.get()] { raw->take(); });
        return sound;
    }
    ~Sound()
    {
        // Ends the tool while m_pcm still exists, as waiting can deliver more output to take().
        // Dropping a Sound cuts its playback short, so callers keep it while it should be heard.
        m_process.kill();
        m_process.waitForFinished();
    }
    QByteArray take()
    {
        m_pcm.append(m_process.readAllStandardOutput());
        // 32,000 bytes make a second: with 64,000 bytes held at 10,000 ms, the first sample is put
        // at 8,000 ms. A start of 0 means that there is no estimate yet.
        const qint64 start = nowMs() - m_pcm.size() * 1000 / (kRate * 2);
        if (!m_pcm.isEmpty() && (m_startMs == 0 || start < m_startMs))
            m_startMs = start;
        return m_pcm;
    }
    /// When the recording first held sound, on the wall clock; 0 when it never did.
    qint64 firstSoundMs()
    {
        const qsizetype block = firstSoundBlock(take());
        return block < 0 ? 0 : m_startMs + block * 10;
    }

private:
    void start(const QString& program, QStringList arguments)
    {
        // The format has to match kRate and the two-byte samples that the sums here assume. The
        // low latency limits what the tool's own buffering adds to the measured delays.
        arguments << QStringLiteral("--format=s16le") << QStringLiteral("--channels=1")
                  << QStringLiteral("--rate=16000") << QStringLiteral("--raw")
                  << QStringLiteral("--latency-msec=10");
        m_process.start(program, arguments);
        m_process.waitForStarted();
    }

    QTemporaryFile m_file;
    QProcess m_process;
    QByteArray m_pcm;
    qint64 m_startMs = 0;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double rssKib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            return std::stod(line.substr(6));
    }
    return 0;
}

/// The demo user in a call with the first character.
struct Call {
    Call()
    {
        auto& session = UserSession::instance();
        session.init([](const auto& give) { give(QStringLiteral("bench-device")); });
        bool signedIn = false;
        session.authWithCode(common::AUTH_TYPE_YQ, server.signInCode(), {},
                             [&](bool ok, int) { signedIn = ok; });
        test::waitUntil([&] { return signedIn; }, seconds(20));
        UserConfig::setUserId(session.userId());
        voice = std::make_unique<lumiaro::ChatVoice>(&room, &room, &request, play, callVolume,
                                                     globalVolume,
                                                     [](const QString&) { return false; });
        QObject::connect(voice.get(), &lumiaro::ChatVoice::frameReceived, voice.get(),
                         [this](const QByteArray& frame) { onFrame(frame); });
        voice->call().beginVoiceCall();
        test::waitUntil([&] { return voice->call().audioSocket()->isConnected(); }, seconds(20));
    }

    void onFrame(const QByteArray& frame)
    {
        // Three messages lie inside one another: the reply's buffer holds a push, whose msg_buff
        // holds the chat response. A frame that fails to parse at any level is ignored.
        nexo::qz::e_connect_server::Reply reply;
        common::PushMsg push;
        nexo::qz::e_chat_server::SendMessageRsp response;
        if (!reply.ParseFromArray(frame.constData(), int(frame.size()))
            || !push.ParseFromString(reply.buffer())
            || !response.ParseFromString(push.notification_data().msg_buff()))
            return;
        const common::MsgDetail& detail = response.msg_info().msg_detail();
        for (const auto& element : detail.msg_elements()) {
            // The row has to be there before playback gets the frame, since Room's message and
            // edit find nothing for an unknown id.
            if (!room.rows.contains(element.element_msg_id())) {
                lumiaro::ChatMessage row;
                row.elementMsgId = element.element_msg_id();
                room.rows.insert(row.elementMsgId, row);
            }
        }
        // Counted before the audio check below, so a finish event without audio still ends the
        // wait in callDelays.
        if (response.msg_event() == common::MSG_EVENT_FINISH)
            ++finished;
        if (detail.stream_msg_element().msg_type() != common::MSG_TYPE_AUDIO_STREAM)
            return;
        // Stamped before playback gets the frame, so the time that playback takes counts towards
        // the delay to the speakers. Only the call's first audio frame sets it.
        if (firstSpeechFrameMs == 0)
            firstSpeechFrameMs = nowMs();
        voice->playback().handleAudioStream(response.msg_info(), response.msg_event(),
                                            QString::fromStdString(response.req_id()));
    }

    /// When the server first received a frame with sound, by its own clock.
    qint64 firstHeardMs()
    {
        for (const test::Arrival& arrival :
             server.record(QStringLiteral("SendMessageFullStream"))) {
            nexo::qz::e_chat_server::SendMessageReq frame;
            frame.ParseFromArray(arrival.body.constData(), int(arrival.body.size()));
            const std::string& pcm =
                frame.msg_info().msg_detail().msg_elements(0).audio().audio_content();
            if (rms(pcm.data(), qsizetype(pcm.size())) > kSoundRms)
                return arrival.timeMs;
        }
        return 0;
    }

    // Members are destroyed in reverse order: voice goes first, while the room, request and volume
    // services that it was given still exist, and the server goes last.
    test::LocalServer server;
    NyoPbRequest request;
    Room room;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    std::unique_ptr<lumiaro::ChatVoice> voice;
    qint64 firstSpeechFrameMs = 0;
    int finished = 0;
};

// Each iteration makes a call of its own and plays one tone into it. The two counters are the
// result; the time that the benchmark library prints also spans the sign-in and the waits.
void callDelays(benchmark::State& state)
{
    double micToSocket = 0, socketToSpeaker = 0;
    int rounds = 0;
    for (auto _ : state) {
        Call call;
        auto speakers = Sound::record(QStringLiteral("speakers.monitor"));
        auto microphone = Sound::record(QStringLiteral("microphone"));
        // The recorders get a second to start before the tone does. The server's record is cleared
        // after that, so firstHeardMs looks only at frames that come later.
        test::runEventsFor(milliseconds(1000));
        call.server.clearRecord();

        auto speech = Sound::play(tone(300, 1.0) + QByteArray(kRate * 2, '\0'));
        test::waitUntil([&] { return call.finished > 0; }, seconds(30));
        test::runEventsFor(milliseconds(500));

        const qint64 heard = call.firstHeardMs();
        const qint64 spoken = microphone->firstSoundMs();
        const qint64 played = speakers->firstSoundMs();
        // 0 marks a time that was never found; subtracting with it would give a delay as large as
        // the clock itself.
        if (heard == 0 || spoken == 0 || played == 0 || call.firstSpeechFrameMs == 0) {
            state.SkipWithError("the call did not carry speech both ways");
            return;
        }
        // With the tone recorded at 5,000 ms and received at 5,080 ms, this adds 80. The
        // recordings resolve 10 ms, one block.
        micToSocket += double(heard - spoken);
        socketToSpeaker += double(played - call.firstSpeechFrameMs);
        ++rounds;
    }
    state.counters["mic_to_socket_ms"] = micToSocket / rounds;
    state.counters["socket_to_speaker_ms"] = socketToSpeaker / rounds;
}

void callCost(benchmark::State& state)
{
    const auto callSeconds = seconds(state.range(0));
    for (auto _ : state) {
        Call call;
        test::runEventsFor(seconds(2));
        const double rssBefore = rssKib();
        const double cpuBefore = cpuSeconds();
        const qint64 wallBefore = nowMs();
        // Speech and pauses all along, so that the server keeps answering.
        QByteArray talk;
        // Four times one second of tone and two of silence make 12 seconds, the length of each
        // pass below.
        for (int i = 0; i < 4; ++i)
            talk += tone(300, 1.0) + QByteArray(kRate * 2 * 2, '\0');
        std::unique_ptr<Sound> speech;
        // Growth after the first minute shows whether memory stays flat once the call's buffers
        // and caches have filled; the whole growth includes that filling.
        double rssSettled = 0;
        // Checked only between passes, so a 60-second call takes about five, and the last pass can
        // run over the limit.
        while (nowMs() - wallBefore < callSeconds.count() * 1000) {
            speech = Sound::play(talk);
            test::runEventsFor(seconds(12));
            // The 60-second run gets here only at the end of its last pass, so its growth after
            // the first minute is near zero. The 600-second run leaves about nine minutes to
            // measure.
            if (rssSettled == 0 && nowMs() - wallBefore >= kSettleMs)
                rssSettled = rssKib();
        }
        const double wall = (nowMs() - wallBefore) / 1000.0;
        const double rssAfter = rssKib();
        // 100 is one core fully used, so several busy threads can go above it; 6 CPU seconds in 60
        // give 10.
        state.counters["cpu_share_pct"] = 100.0 * (cpuSeconds() - cpuBefore) / wall;
        state.counters["rss_growth_kib"] = rssAfter - rssBefore;
        state.counters["rss_growth_after_1min_kib"] = rssSettled == 0 ? 0 : rssAfter - rssSettled;
        state.counters["replies"] = call.finished;
    }
}

}

BENCHMARK(callDelays)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(callCost)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);
// Memory must stay flat over a long call.
BENCHMARK(callCost)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bench::usePrivateFolders();
    // Has to exist before the benchmarks run and to outlive them, because their waits, sockets and
    // processes need Qt's event handling.
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
