/*
 * Tests the debug audio files: raw PCM dumps turned into WAV files, and WAV files loaded and
 * replayed as if they came from a microphone. Small helpers build and read RIFF bytes by hand, so
 * the expected layout does not depend on the code under test. The replay tests run on real time
 * and need the Qt event loop for the frames after the first.
 */
#include "../support/LogCapture.h"
#include "audio/debug/DebugWavUplink.h"
#include "audio/debug/PcmFileWriter.h"
#include "audio/debug/WavUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

constexpr int kPatienceMs = 10000;

// A failed ASSERT leaves this helper but not the calling test, which then goes on and fails at its
// own checks.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so a missing result shows up as a wrong size or
// content.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Does not check the length. Make sure that at least four bytes follow the offset, as the tests do
// by asserting the file size first.
quint32 u32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The id must have four characters. The size field holds the body's real length, while an odd body
// gets a padding byte that is not counted: "abc" gives size 3 but 12 bytes in all.
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray bytes = QByteArray(id, 4) + le32(quint32(body.size())) + body;
    if (body.size() % 2)
        bytes.append('\0');
    return bytes;
}

// Derives the byte rate and the frame size from the other values: 16000 Hz, mono, 16 bits gives
// 32000 bytes a second and 2 bytes a frame.
QByteArray fmtBody(quint16 format, quint16 channels, quint32 rate, quint16 bits)
{
    QByteArray body(16, '\0');
    qToLittleEndian(format, body.data());
    qToLittleEndian(channels, body.data() + 2);
    qToLittleEndian(rate, body.data() + 4);
    qToLittleEndian(quint32(rate * channels * bits / 8), body.data() + 8);
    qToLittleEndian(quint16(channels * bits / 8), body.data() + 12);
    qToLittleEndian(bits, body.data() + 14);
    return body;
}

// The RIFF size leaves out its own eight bytes but includes the "WAVE" tag, hence the 4 added to
// the chunks.
QByteArray riff(const QByteArray& chunks)
{
    return "RIFF" + le32(quint32(chunks.size() + 4)) + "WAVE" + chunks;
}

}

TEST(PcmToWav, WritesTheHeaderAndTheSamplesBesideTheSource)
{
    QTemporaryDir dir;
    const QString pcm = dir.filePath("rec.pcm");
    // The pattern runs through all 256 byte values before it repeats, so swapped or shifted data
    // would show unless moved by a multiple of 256 bytes.
    QByteArray samples(320000, '\0');
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = char(i * 7);
    writeFile(pcm, samples);

    ASSERT_TRUE(pcmToWav(QFile::encodeName(pcm), 16000, 1, 16));
    const QByteArray wav = readFile(dir.filePath("rec.wav"));
    // A header of 44 bytes stands before the samples. The RIFF size checked below is 36 + 320000,
    // since the first eight bytes do not count.
    ASSERT_EQ(wav.size(), 44 + 320000);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(u32(wav, 4), 320036u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(wav, 16), 16u);
    EXPECT_EQ(u16(wav, 20), 1);
    EXPECT_EQ(u16(wav, 22), 1);
    EXPECT_EQ(u32(wav, 24), 16000u);
    EXPECT_EQ(u32(wav, 28), 32000u);
    EXPECT_EQ(u16(wav, 32), 2);
    EXPECT_EQ(u16(wav, 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(u32(wav, 40), 320000u);
    EXPECT_EQ(wav.mid(44), samples);
    EXPECT_TRUE(QFile::exists(pcm)) << "the caller deletes the source";
}

TEST(PcmToWav, ReplacesOnlyTheFileNamesExtension)
{
    // Just the last extension of the file name goes: "take.2.raw" keeps its ".2", and the dot in
    // the folder "session.v2" must not be taken for the start of an extension.
    const struct {
        const char* source;
        const char* wav;
    } cases[] = {
        {"rec.pcm", "rec.wav"},
        {"take.2.raw", "take.2.wav"},
        {"session.v2/rec", "session.v2/rec.wav"},
        {"plain", "plain.wav"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("session.v2"));
    for (const auto& [source, wav] : cases) {
        writeFile(dir.filePath(source), "abcd");
        ASSERT_TRUE(pcmToWav(QFile::encodeName(dir.filePath(source)), 8000, 1, 8)) << source;
        EXPECT_EQ(readFile(dir.filePath(wav)).mid(44), "abcd") << source;
    }
}

TEST(PcmToWav, RefusesToOverwriteAWavSourceAndAMissingOne)
{
    QTemporaryDir dir;
    // The output name would equal the source name here, so converting would destroy the recording
    // being read.
    const QString source = dir.filePath("voice.wav");
    writeFile(source, "precious");
    EXPECT_FALSE(pcmToWav(QFile::encodeName(source), 16000, 1, 16));
    EXPECT_EQ(readFile(source), "precious");

    testing_support::LogCapture log;
    EXPECT_FALSE(pcmToWav(QFile::encodeName(dir.filePath("missing.pcm")), 16000, 1, 16));
    EXPECT_EQ(log.count("无法打开输入文件"), 1);
}

TEST(PcmFileWriter, TurnsTheDumpIntoAWavWhenClosed)
{
    QTemporaryDir dir;
    PcmFileWriter writer;
    writer.openFile(dir.filePath("dump.pcm"));
    // Two writes of 640 and 320 bytes must end up as one data chunk of 960.
    writer.writeData(QByteArray(640, '\x01'));
    writer.writeData(QByteArray(320, '\x02'));
    writer.closeFile(16000, 1, 16);

    EXPECT_FALSE(QFile::exists(dir.filePath("dump.pcm")));
    const QByteArray wav = readFile(dir.filePath("dump.wav"));
    ASSERT_EQ(wav.size(), 44 + 960);
    EXPECT_EQ(u32(wav, 40), 960u);
}

TEST(PcmFileWriter, DeletesAnEmptyDumpAndClosesAForgottenOneBeforeTheNext)
{
    QTemporaryDir dir;
    testing_support::LogCapture log;
    {
        // The scope matters: the second openFile() closes the empty dump, and the writer's
        // destructor closes the second one, which becomes a WAV file without an explicit
        // closeFile().
        PcmFileWriter writer;
        // Closing with nothing open is harmless and leaves a log line, counted below.
        writer.closeFile();
        writer.openFile(dir.filePath("empty.pcm"));
        writer.openFile(dir.filePath("second.pcm"));
        writer.writeData("xy");
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("empty.pcm")));
    EXPECT_FALSE(QFile::exists(dir.filePath("empty.wav")));
    EXPECT_EQ(readFile(dir.filePath("second.wav")).mid(44), "xy");
    EXPECT_EQ(log.count("closeFile: 无打开的 PCM 文件，忽略"), 1);
    EXPECT_EQ(log.count("openFile: 检测到上一个 PCM 文件未关闭"), 1);
}

TEST(DebugWavUplink, LoadsOnlyPcmSixteenKilohertzMonoSixteenBit)
{
    const QByteArray fmt = chunk("fmt ", fmtBody(1, 1, 16000, 16));
    // An odd number of bytes ends in half a sample, which the loader cuts off: 3201 becomes 3200.
    const QByteArray odd = chunk("data", QByteArray(3201, '\x05'));
    // An expected size of 0 marks a file that must be refused, with the given error. Chunks may
    // come in any order and unknown ones are skipped, but a data chunk that claims 5000 bytes and
    // has 100 is refused, and a single byte leaves no whole sample.
    const struct {
        const char* name;
        QByteArray file;
        qsizetype pcm;
        const char* error;
    } cases[] = {
        {"data after other chunks", riff(chunk("LIST", "abc") + fmt + odd), 3200, ""},
        {"data before fmt", riff(odd + fmt), 3200, ""},
        {"stereo", riff(chunk("fmt ", fmtBody(1, 2, 16000, 16)) + odd), 0,
         "仅支持 PCM 16000Hz 单声道 16-bit（当前 format=1 16000Hz 2ch 16bit）"},
        {"not riff", QByteArray("RIFX0000WAVE") + fmt + odd, 0, "不是有效的 wav 文件"},
        {"too short", QByteArray("RIFF"), 0, "不是有效的 wav 文件"},
        {"no data", riff(fmt), 0, "wav 缺少 fmt 或 data 块"},
        {"short fmt", riff(chunk("fmt ", QByteArray(14, '\0')) + odd), 0, "wav fmt 块过短"},
        {"truncated", riff(fmt + "data" + le32(5000) + QByteArray(100, '\0')), 0, "wav 数据被截断"},
        {"one byte", riff(fmt + chunk("data", "z")), 0, "wav 没有音频数据"},
    };
    QTemporaryDir dir;
    for (const auto& [name, file, pcmSize, error] : cases) {
        const QString path = dir.filePath("case.wav");
        writeFile(path, file);
        // Both outputs start with old content, so the checks also show that a refusal empties the
        // samples and a success empties the error text.
        QByteArray pcm("stale");
        QString text("stale");
        EXPECT_EQ(DebugWavUplink::loadWavPcm(path, &pcm, &text), pcmSize > 0) << name;
        EXPECT_EQ(pcm.size(), pcmSize) << name;
        EXPECT_EQ(text.toStdString(), error) << name;
    }
    QByteArray pcm;
    QString text;
    EXPECT_FALSE(DebugWavUplink::loadWavPcm(dir.filePath("absent.wav"), &pcm, &text));
    EXPECT_EQ(text, "无法打开 wav 文件");
    // A null sample pointer must be tolerated when the file cannot be opened.
    EXPECT_FALSE(DebugWavUplink::loadWavPcm(dir.filePath("absent.wav"), nullptr, &text));
}

TEST(DebugWavUplink, ReplaysFramesOfAHundredMillisecondsThenFinishes)
{
    DebugWavUplink uplink;
    QSignalSpy frames(&uplink, &DebugWavUplink::frameReady);
    QSignalSpy finished(&uplink, &DebugWavUplink::finished);
    uplink.start();
    EXPECT_FALSE(uplink.isRunning()) << "nothing to replay";

    // 10000 bytes make three full frames of 3200 and a last one of 400, which is sent short and
    // not padded. The second signal argument is the frame's start in milliseconds: 0, 100, 200 and
    // 300.
    uplink.setPcm(QByteArray(10000, '\x03'));
    EXPECT_TRUE(uplink.isLoaded());
    uplink.start();
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_EQ(frames.count(), 4);
    const int sizes[] = {3200, 3200, 3200, 400};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frames.at(i).at(0).toByteArray().size(), sizes[i]);
        EXPECT_EQ(frames.at(i).at(1).toLongLong(), 100 * i);
    }
    EXPECT_EQ(finished.count(), 1);
    // Finishing also unloads the samples, so replaying them takes another setPcm().
    EXPECT_FALSE(uplink.isRunning());
    EXPECT_FALSE(uplink.isLoaded());
}

TEST(DebugWavUplink, CatchesUpAfterAStallTwoFramesATickAndResumesWhereItPaused)
{
    DebugWavUplink uplink;
    QList<qint64> sentAt;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&uplink, &DebugWavUplink::frameReady, &uplink,
                     [&](const QByteArray&, qlonglong) { sentAt << clock.elapsed(); });
    // Forty frames last four seconds, enough for audio to be left after the stall and the catching
    // up.
    uplink.setPcm(QByteArray(DebugWavUplink::kFrameBytes * 40, '\0'));
    uplink.start();
    ASSERT_EQ(sentAt.size(), 1) << "the first frame goes at once";

    // The GUI thread is busy for a second, so that frames fall due without a tick: the block is
    // what is tested.
    QThread::msleep(1000);
    // Forgets the frame sent at the start, so that the list holds what came after the stall.
    sentAt.clear();
    // Ten frames are due, and each tick sends two of them together: four ticks' worth.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentAt.size() >= 8; }, kPatienceMs));
    QList<int> perTick;
    for (int i = 0; i < sentAt.size(); ++i) {
        // Frames sent within 5 ms of each other belong to one tick. Times of 1000, 1001, 1050 and
        // 1051 would give two ticks of two frames.
        if (i == 0 || sentAt[i] - sentAt[i - 1] > 5)
            perTick << 0;
        ++perTick.last();
    }
    ASSERT_GE(perTick.size(), 4);
    // Looks at the first four ticks alone, because the backlog may be used up after them.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(perTick[i], 2) << "tick " << i;

    uplink.pause();
    EXPECT_TRUE(uplink.isPaused());
    // Read while paused, so that it marks the exact byte at which the replay has to go on.
    const int offset = uplink.offset();
    QSignalSpy resumed(&uplink, &DebugWavUplink::frameReady);
    // Ticks that a paused uplink must let pass.
    QTest::qWait(3 * DebugWavUplink::kIntervalMs);
    EXPECT_EQ(resumed.count(), 0);
    uplink.resume();
    // Checked without running the event loop, so resume() itself has to send the frame.
    ASSERT_EQ(resumed.count(), 1);
    // Turns the byte offset into milliseconds: after ten frames it is 32000 bytes, which is 1000
    // ms. Time spent in the pause must not count.
    EXPECT_EQ(resumed.at(0).at(1).toLongLong(), offset * 1000 / DebugWavUplink::kBytesPerSecond);
    uplink.stop();
    EXPECT_FALSE(uplink.isLoaded());
}
