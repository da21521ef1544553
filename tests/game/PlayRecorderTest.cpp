#include "download/remote/TidewireConfig.h"
#include "game/BuddyPlayFileSaveHelper.h"

#include "support/LogCapture.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>

#include <gtest/gtest.h>

namespace saver = lumiaro::buddy::BuddyPlayFileSaveHelper;
using lumiaro::buddy::BuddyPlayPcmDump;

namespace {

void useFolder(const QString& folder, qint64 beginTimeMs)
{
    saver::SessionState& state = saver::sessionState();
    std::lock_guard lock(state.mutex);
    state.folder = folder;
    state.beginTimeMs = beginTimeMs;
}

QStringList filesIn(const QString& folder)
{
    saver::threadPool().waitForDone();
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

TEST(PlayRecorder, WritesNothingBeforeTheFirstSession)
{
    testing_support::LogCapture log;
    BuddyPlayPcmDump dump;
    saver::startPcmFile(dump, true, "TTS", "tts_");
    saver::writePcm(dump, "abcd");
    saver::finishPcmFile(dump, 16000, 1, 16);
    saver::threadPool().waitForDone();
    EXPECT_FALSE(dump.recording);
    EXPECT_FALSE(dump.file);
    EXPECT_EQ(log.count("TTS 落盘跳过: 陪玩目录未建立"), 1);
}

TEST(PlayRecorder, TurnsPcmIntoWavAndClosesALeftOpenDumpFirst)
{
    QTemporaryDir folder;
    useFolder(folder.path(), 0);
    BuddyPlayPcmDump dump;
    saver::startPcmFile(dump, true, "TTS", "first_");
    saver::writePcm(dump, QByteArray(320, '\1'));
    saver::startPcmFile(dump, true, "TTS", "second_");
    saver::writePcm(dump, QByteArray(640, '\2'));
    saver::finishPcmFile(dump, 24000, 2, 16);

    const QStringList files = filesIn(folder.path());
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_TRUE(files[0].startsWith("first_") && files[0].endsWith(".wav"));
    EXPECT_TRUE(files[1].startsWith("second_") && files[1].endsWith(".wav"));
    const QByteArray first = contents(folder.filePath(files[0]));
    const QByteArray second = contents(folder.filePath(files[1]));
    ASSERT_EQ(first.size(), 44 + 320);
    ASSERT_EQ(second.size(), 44 + 640);
    auto sampleRate = [](const QByteArray& wav) {
        return qFromLittleEndian<quint32>(wav.data() + 24);
    };
    EXPECT_EQ(sampleRate(first), 16000u);
    EXPECT_EQ(sampleRate(second), 24000u);
}

TEST(PlayRecorder, DeletesAnEmptyDumpWithoutAWav)
{
    QTemporaryDir folder;
    useFolder(folder.path(), 0);
    BuddyPlayPcmDump dump;
    saver::startPcmFile(dump, true, "MIC", "mic_");
    saver::finishPcmFile(dump, 16000, 1, 16);
    EXPECT_EQ(filesIn(folder.path()), QStringList());
}

TEST(PlayRecorder, NumbersFilesOfTheSameName)
{
    QTemporaryDir folder;
    for (const char* name : {"10_AQ.jpg", "10_AQ_2.jpg"})
        QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
    EXPECT_EQ(saver::uniqueFilePath(folder.path(), "10_AQ", "jpg"), folder.filePath("10_AQ_3.jpg"));
    EXPECT_EQ(saver::uniqueFilePath(folder.path(), "11_AQ", ".jpg"), folder.filePath("11_AQ.jpg"));
    QFile(folder.filePath("a%2b.jpg")).open(QIODevice::WriteOnly);
    EXPECT_EQ(saver::uniqueFilePath(folder.path(), "a%2b", ".jpg"), folder.filePath("a%2b_2.jpg"));
}

TEST(PlayRecorder, KeepsPayloadsOnlyWhenTheRemoteConfigurationAsksAndAppendsABatchOfOneName)
{
    QTemporaryDir folder;
    useFolder(folder.path(), 1000);
    saver::saveJpg("jpeg", 1500);
    saver::saveVideoUplink({"h264"}, "r1", 3, "preview", 1500);
    EXPECT_EQ(filesIn(folder.path()), QStringList());

    test::LocalServer server;
    server.control("set_remote_config",
                   {{"key", "voice-call"},
                    {"value", QJsonObject{{"saveQAPayload", true}, {"saveAQPayload", true}}},
                    {"switch", 1}});
    TidewireConfig::instance().initialize("device", "0.1.8.513");
    ASSERT_TRUE(test::waitUntil([] { return !remoteConfigJson("voice-call").isEmpty(); }));

    saver::saveJpg("jpeg", 1500);
    saver::saveJpg("jpeg", 1500);
    saver::saveVideoUplink({"ab", "", "cd"}, "r1", 3, "preview", 1500);
    saver::saveVideoUplink({"ef"}, "r1", 1, {}, 1500);
    EXPECT_EQ(filesIn(folder.path()),
              QStringList({"500_AQ.jpg", "500_AQ_2.jpg", "500_r1_QA.h264", "500_r1_QA.jpg"}));
    EXPECT_EQ(contents(folder.filePath("500_r1_QA.h264")), "abcdef");
    EXPECT_EQ(contents(folder.filePath("500_r1_QA.jpg")), "preview");
}

TEST(PlayRecorder, ADumpThatTheProgramsEndComesUponStillBecomesAWav)
{
    QTemporaryDir folder;
    QProcess program;
    program.start(QStringLiteral(PLAY_DUMP_AT_EXIT), {folder.path()});
    ASSERT_TRUE(program.waitForFinished(60000));
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(program.exitCode(), 0);
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(files[0].endsWith(".wav")) << files[0].toStdString();
    EXPECT_EQ(QFileInfo(folder.filePath(files[0])).size(), 44 + 400 * 64 * 1024);
}
