/*
 * Drives the replay tool through its fields, buttons and upload methods, and judges it by what the
 * test server received. The fixture signs a user in, opens the dialog over a page and hands it a
 * room through a callback. Arrivals from `server` show the requests themselves, while uploads()
 * asks the server for the pictures it stored with their ext_info. Uploads are tied together by the
 * dialog's gameSessionId, and a game id has to be set before anything is sent. The tests run in
 * real time, so those that replay a folder or video take several seconds, and the video test needs
 * ffmpeg on the path.
 */
#include "vision/views/PlaybackEvaluationDialog.h"

#include "net/MainConnection.h"
#include "net/NyoPbRequest.h"
#include "net/NyoWebSocketClient.h"
#include "proto/e_chat.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/push_common.pb.h"
#include "ui/style/DesignScale.h"
#include "ui/toast/ToastWidget.h"

#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using lumiaro::vision::PlaybackEvaluationDialog;
using lumiaro::vision::ReplayRoom;

namespace {

// Gives a real JPEG of one flat colour, which lossy coding barely changes, so a test can recognise
// the picture again by its colour.
QByteArray jpeg(QColor colour)
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

/// The tool over a page of the host's size, sending into the demo user's room.
class PlaybackEvaluation : public test::SignedIn {
protected:
    PlaybackEvaluation()
    {
        page.resize(1600, 900);
        page.show();
        // The callback reads `request` through `this` when it runs, so it sees the fixture's
        // current value and depends on the fixture being alive.
        dialog = new PlaybackEvaluationDialog(
            &page, [this] { return ReplayRoom{true, "room7", "agent7", request}; });
        dialog->show();
    }

    // The lookup has no name to go by, so a second QLineEdit in the dialog could be found in place
    // of the game id field.
    void setGameId(const QString& id) { dialog->findChild<QLineEdit*>()->setText(id); }
    // More than one section has a button reading "上传", so the search stays inside the named
    // section. The section must exist, since its pointer is used unchecked; a missing button gives
    // nullptr.
    QPushButton* button(const QString& section, const QString& text)
    {
        for (QPushButton* found :
             dialog->findChild<QWidget*>(section)->findChildren<QPushButton*>())
            if (found->text() == text)
                return found;
        return nullptr;
    }
    QJsonArray uploads() { return server.control("vision_uploads").value("uploads").toArray(); }

    // The request and the dialog are created with this page as their parent and go with it; the
    // QPointers below own nothing and turn null when their object is deleted.
    QWidget page;
    QPointer<NyoPbRequest> request = new NyoPbRequest(&page);
    QPointer<PlaybackEvaluationDialog> dialog;
};

}

TEST_F(PlaybackEvaluation, CoversTheLeftOfItsPageAndFollowsItsSize)
{
    // The dialog takes 0.6 of the page's width and its full height: 1600 gives 960, and 1000 gives
    // 600. No events are processed after the resize, so the dialog has to follow within the resize
    // itself.
    EXPECT_EQ(dialog->geometry(), QRect(0, 0, 960, 900));
    page.resize(1000, 700);
    EXPECT_EQ(dialog->geometry(), QRect(0, 0, 600, 700));
}

TEST_F(PlaybackEvaluation, CardsFillTheViewportBesideTheScrollBar)
{
    page.resize(1000, 700);
    // Layouts settle through posted events, so the widths below would be stale without this.
    QCoreApplication::processEvents();
    const auto* scroll = dialog->findChild<QScrollArea*>("playbackSectionScroll");
    ASSERT_NE(scroll, nullptr);
    // The content has to overflow the viewport, or there would be no scrolling and the width check
    // would prove nothing about the bar's place.
    ASSERT_GT(dialog->findChild<QWidget*>("playbackSectionContent")->height(),
              scroll->viewport()->height());
    for (const char* name :
         {"appRecordingSection", "customVideoSection", "multiImageSection", "singleImageSection"})
        EXPECT_EQ(dialog->findChild<QWidget*>(name)->width(),
                  scroll->width() - DesignScale::scaled(8, dialog))
            << name;
}

TEST_F(PlaybackEvaluation, SendsAnImageAsAReplayOfANewSessionUnderTheFieldsGameId)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("shot.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg(Qt::red));
    file.close();
    dialog->setSingleImage(path);
    // The spaces around the id must be gone on arrival, where "42" is expected.
    setGameId(" 42 ");
    QTest::mouseClick(button("singleImageSection", "上传"), Qt::LeftButton);
    // The second click comes before the first upload has been waited for and must not send the
    // picture again: one arrival and one stored upload are expected.
    QTest::mouseClick(button("singleImageSection", "上传"), Qt::LeftButton);
    const QList<test::Arrival> arrivals = server.waitFor("UploadData");
    ASSERT_EQ(arrivals.size(), 1);
    EXPECT_EQ(arrivals[0].ext.value("GAME_ID"), "42");
    const QJsonArray found = uploads();
    ASSERT_EQ(found.size(), 1);
    const QJsonObject ext = found[0]["ext_info"].toObject();
    EXPECT_EQ(ext["isReplay"].toString(), "true");
    EXPECT_EQ(found[0]["session_id"].toString(), dialog->gameSessionId());
    // The offset is the picture's time counted from the start of the session: a start at 1000 and
    // a picture at 1250 would give 250. All three travel as strings, hence the conversions.
    EXPECT_EQ(ext["payload_offset"].toString().toLongLong(),
              ext["payload_time"].toString().toLongLong()
                  - ext["session_start_time"].toString().toLongLong());
    EXPECT_FALSE(ext.contains("gameRecogResult"));
}

TEST_F(PlaybackEvaluation, RefusesWhatCannotGoWithTheReason)
{
    testing_support::LogCapture log;
    // The game id field is still empty here, so even a good picture is refused. Each step below
    // meets the earlier conditions and breaks one other, so its log line names the reason being
    // tested.
    EXPECT_FALSE(dialog->uploadJpegBytes(jpeg(Qt::red)));
    setGameId("3");
    EXPECT_FALSE(dialog->uploadJpegBytes({}));
    EXPECT_EQ(log.count("uploadImage: 图片没有数据"), 1);
    EXPECT_FALSE(dialog->uploadImageFile("/absent.jpg"));
    EXPECT_EQ(log.count("uploadImage: 图片无法读取"), 1);

    // The source of the room is given at construction, so its absence needs a dialog of its own.
    // The game id and picture are valid, which leaves the missing callback as the only reason.
    auto* alone = new PlaybackEvaluationDialog(&page, {});
    alone->findChild<QLineEdit*>()->setText("3");
    EXPECT_FALSE(alone->uploadJpegBytes(jpeg(Qt::red)));
    EXPECT_EQ(log.count("uploadImage: 没有聊天室，跳过上传"), 1);
    // Here the callback answers, but with empty room and agent ids, which is logged as a different
    // reason from having no callback.
    auto* roomless =
        new PlaybackEvaluationDialog(&page, [] { return ReplayRoom{true, {}, {}, {}}; });
    roomless->findChild<QLineEdit*>()->setText("3");
    EXPECT_FALSE(roomless->uploadJpegBytes(jpeg(Qt::red)));
    EXPECT_EQ(log.count("uploadImage: roomId 或 agentId 为空，跳过上传"), 1);
    // Covers all the refusals above: none of them may have reached the server.
    EXPECT_TRUE(server.record("UploadData").isEmpty());
}

TEST_F(PlaybackEvaluation, ReplaysAFolderOneImageEveryTwoSecondsInNameOrder)
{
    QTemporaryDir folder;
    // The colour stands for the place in the order: 0.jpg is red, 1.jpg green and 2.jpg blue.
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < colours.size(); ++i) {
        QFile file(QDir(folder.path()).filePath(QString("%1.jpg").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpeg(colours[i]));
    }
    // Not a picture, so it must be passed over; sending it would make a fourth arrival.
    QFile(QDir(folder.path()).filePath("notes.txt")).open(QIODevice::WriteOnly);
    dialog->setImageDirectory(folder.path());
    setGameId("3");
    QTest::mouseClick(button("multiImageSection", "上传"), Qt::LeftButton);
    const QList<test::Arrival> arrivals = server.waitFor("UploadData", 3);
    ASSERT_EQ(arrivals.size(), 3);
    const QJsonArray found = uploads();
    for (int i = 0; i < 3; ++i) {
        const QImage image =
            QImage::fromData(QByteArray::fromBase64(found[i]["jpeg"].toString().toLatin1()), "JPG");
        // The comparisons act as 0 or 1 and leave just the channel expected at this place, such as
        // green for i = 1. The bound is 200 and not 255 because JPEG coding may shift the colour a
        // little.
        EXPECT_GT(qRed(image.pixel(5, 5)) * (i == 0) + qGreen(image.pixel(5, 5)) * (i == 1)
                      + qBlue(image.pixel(5, 5)) * (i == 2),
                  200)
            << i;
        EXPECT_EQ(found[i]["session_id"].toString(), found[0]["session_id"].toString());
    }
    EXPECT_LT(found[1]["ext_info"]["payload_offset"].toString().toLongLong(),
              found[2]["ext_info"]["payload_offset"].toString().toLongLong());
    // Longer than the two seconds between images, so a replay that started over or went on would
    // show up as a fourth arrival.
    test::runEventsFor(std::chrono::milliseconds(2500));
    EXPECT_EQ(server.record("UploadData").size(), 3);

    // Saves a picture of the whole screen when the variable names a folder; an ordinary run skips
    // it.
    if (const QByteArray out = qgetenv("LUMIARO_TOUR_OUT"); !out.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/replay-tool.png");
}

TEST_F(PlaybackEvaluation, SaysSoWhenEveryImageOfAFolderWasRefused)
{
    QTemporaryDir folder;
    // Opening for writing creates the file, and the temporary QFile closes it at once. That leaves
    // two empty files whose names qualify for the replay but whose content is refused.
    for (const char* name : {"a.jpg", "b.jpg"})
        QFile(QDir(folder.path()).filePath(name)).open(QIODevice::WriteOnly);
    dialog->setImageDirectory(folder.path());
    setGameId("3");
    QTest::mouseClick(button("multiImageSection", "上传"), Qt::LeftButton);
    // The toast sums up the whole folder, so the wait leaves room for the pace of the replay.
    // current() is checked first because there may be no toast yet.
    EXPECT_TRUE(test::waitUntil(
        [] { return ToastWidget::current() && ToastWidget::current()->text() == "图片均未能上传"; },
        std::chrono::seconds(10)));
    EXPECT_TRUE(server.record("UploadData").isEmpty());
}

TEST_F(PlaybackEvaluation, SendsAFrameOfAChosenVideoEveryTwoSecondsOfItsTime)
{
    QTemporaryDir folder;
    const QString video = QDir(folder.path()).filePath("recording.mp4");
    QProcess maker;
    // Generates 5.5 seconds of test picture. At one frame every two seconds that has room for
    // three uploads, since a fourth would need at least 6 seconds.
    maker.start("ffmpeg",
                {"-v", "error", "-f", "lavfi", "-i", "testsrc=duration=5.5:size=640x360:rate=10",
                 "-pix_fmt", "yuv420p", video});
    // Fails here, and not later on a missing upload, when ffmpeg cannot be started or takes longer
    // than a minute.
    ASSERT_TRUE(maker.waitForFinished(60'000));
    ASSERT_EQ(maker.exitCode(), 0);
    dialog->setCustomVideo(video);
    setGameId("3");
    QTest::mouseClick(button("customVideoSection", "上传"), Qt::LeftButton);
    // A second click during the replay must not start another one, which would push the count past
    // three.
    QTest::mouseClick(button("customVideoSection", "上传"), Qt::LeftButton);
    server.waitFor("UploadData", 3);
    // The video ends within a second of the third frame; no fourth one follows.
    test::runEventsFor(std::chrono::seconds(2));
    const QJsonArray found = uploads();
    ASSERT_EQ(found.size(), 3);
    for (const QJsonValue upload : found) {
        // The frame goes out at the video's own width.
        EXPECT_EQ(upload["width"].toInt(), 640);
        EXPECT_EQ(upload["session_id"].toString(), dialog->gameSessionId());
    }
}

TEST_F(PlaybackEvaluation, ReplaysARecordedSessionsVoiceWithItsClipsAndPictures)
{
    MainConnection connection(nullptr);
    NyoWebSocketClient* mainWs = connection.client();
    mainWs->open();
    // The room below carries this socket for the voice messages, so it is connected before the
    // replay starts.
    ASSERT_TRUE(test::waitUntil([&] { return mainWs->isConnected(); }));
    auto* replay = new PlaybackEvaluationDialog(
        &page, [&] { return ReplayRoom{true, "room7", "agent7", request, mainWs, {}}; });
    replay->findChild<QLineEdit*>()->setText("3");

    QTemporaryDir temporary;
    const QDir folder(temporary.path());
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // 0.35 s of 16 kHz mono 16-bit silence: frames of 100, 100, 100 and 50 ms.
    const int samples = 5600;
    QByteArray wav("RIFF");
    // Writes the lowest byte first, as WAV requires: le(16000, 4) gives 80 3E 00 00.
    const auto le = [](quint32 value, int size) {
        QByteArray out;
        for (int i = 0; i < size; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
        return out;
    };
    // The data takes 5600 * 2 = 11200 bytes and the RIFF size is 36 more, 11236. One channel of 2
    // bytes at 16000 samples gives 32000 bytes per second. A wrong field here would change how the
    // audio is cut into frames.
    wav += le(36 + samples * 2, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(16000, 4)
           + le(32000, 4) + le(2, 2) + le(16, 2) + "data" + le(samples * 2, 4)
           + QByteArray(samples * 2, 0);
    write("voice.wav", wav);
    // The name puts the clip at 150 ms, inside the second audio frame. The bytes hold two
    // pictures: a header with the slice after it, then one more slice.
    write("150_1_QA.h264", QByteArray::fromHex("0000000167420000016588840000014190"));
    write("0_AQ.jpg", jpeg(Qt::blue));
    replay->setSessionDirectory(temporary.path());

    QPushButton* start = nullptr;
    // The fixture's button() searches `dialog`, and this is another dialog, so the search is
    // repeated here.
    for (QPushButton* found :
         replay->findChild<QWidget*>("appRecordingSection")->findChildren<QPushButton*>())
        if (found->text() == "上传")
            start = found;
    ASSERT_TRUE(start);
    QTest::mouseClick(start, Qt::LeftButton);
    const QList<test::Arrival> frames = server.waitFor("SendMessageFullStream", 4);
    ASSERT_EQ(frames.size(), 4);
    const auto message = [&](int i) {
        return frames[i].as<nexo::qz::e_chat_server::SendMessageReq>();
    };
    // 100 ms is 1600 samples of 2 bytes, so 3200 bytes. The last frame holds the remaining 50 ms,
    // 1600 bytes, and is sent short without padding.
    EXPECT_EQ(message(0).msg_info().msg_detail().msg_elements(0).audio().audio_content().size(),
              3200u);
    EXPECT_EQ(message(3).msg_info().msg_detail().msg_elements(0).audio().audio_content().size(),
              1600u);
    EXPECT_EQ(message(0).kelvo_session_id(), replay->gameSessionId().toStdString());
    EXPECT_EQ(frames[0].ext.value("GAME_ID"), "3");
    EXPECT_EQ(message(0).msg_info().payload_size(), 0);
    // The clip due at 150 ms travels whole with the frame from 100 to 200 ms: its begin, its
    // second picture and its end. The frames on either side carry nothing.
    EXPECT_EQ(message(1).msg_info().payload_size(), 3);
    EXPECT_EQ(message(2).msg_info().payload_size(), 0);
    // The picture from 0_AQ.jpg goes as an upload of its own and not as a payload of the voice
    // messages.
    const QList<test::Arrival> pictures = server.waitFor("UploadData", 1);
    EXPECT_EQ(pictures.size(), 1);

    // The server tells the chat stream that the user began to speak.
    bool heard = false;
    // The event lies three layers deep: the reply's buffer holds a push, whose notification data
    // holds the chat event. Other traffic on the socket fails one of the steps and is ignored, and
    // |= keeps the result once it was heard.
    QObject::connect(
        mainWs, &NyoWebSocketClient::binaryMessageReceived, mainWs, [&](const QByteArray& frame) {
            nexo::qz::e_connect_server::Reply reply;
            nexo::qz::common::PushMsg push;
            nexo::qz::e_chat_server::SendMessageRsp event;
            heard |= reply.ParseFromArray(frame.constData(), int(frame.size()))
                     && push.ParseFromString(reply.buffer())
                     && event.ParseFromString(push.notification_data().msg_buff())
                     && event.msg_event() == nexo::qz::common::MSG_EVENT_START_SPEAKING;
        });
    // Asked for only after the handler is connected, so the push cannot arrive unnoticed.
    server.control("start_speaking", {{"user", test::kDemoUser}, {"room_id", "room7"}});
    EXPECT_TRUE(test::waitUntil([&] { return heard; }, std::chrono::seconds(10)));
}
