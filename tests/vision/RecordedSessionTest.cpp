/*
 * Checks how a recorded session is read from its folder and fitted to the voice frames. One part
 * cuts an H.264 stream into pictures, another finds clips and images by the offsets in their file
 * names, and the last puts the clips that are due into a message. The list from loadQaVideoClips
 * is ordered by offset, and attachPendingVideoPayload relies on that as it walks the list with an
 * index the caller keeps between frames.
 */
#include "vision/replay/RecordedSession.h"

#include "proto/e_common.pb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumiaro::vision;
using namespace nexo::qz::common;

namespace {

// Takes ints so that values above 0x7F need no cast, and keeps zero bytes, at which a plain string
// literal would end.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int value : values)
        out.append(char(value));
    return out;
}

// A failed ASSERT leaves only this helper; the calling test is marked failed but goes on.
void write(const QDir& folder, const QString& name, const QByteArray& content = "x")
{
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

}

TEST(RecordedSession, SplitsAStreamIntoPicturesWithTheHeadersBeforeThem)
{
    const QByteArray sps = bytes({0, 0, 0, 1, 0x67, 0x42});
    const QByteArray pps = bytes({0, 0, 0, 1, 0x68, 0xCE});
    const QByteArray idr = bytes({0, 0, 1, 0x65, 0x88, 0x84});
    // The low five bits of the byte after a start code give the unit's type: 0x65 is an IDR slice,
    // 0x41 another slice. The next byte tells where a picture begins: 0x88 and 0x9A have the top
    // bit set, meaning the slice starts at the first macroblock, while 0x10 continues the picture
    // before it.
    const QByteArray secondSlice = bytes({0, 0, 1, 0x65, 0x10, 0x22});
    const QByteArray pSlice = bytes({0, 0, 1, 0x41, 0x9A, 0x02});
    // Headers join the picture that follows them. Bytes ahead of the first start code are dropped,
    // and a stream without one gives no pictures.
    const struct {
        QByteArray stream;
        QList<QByteArray> units;
    } cases[] = {
        {sps + pps + idr + pSlice, {sps + pps + idr, pSlice}},
        {sps + pps + idr + secondSlice + pSlice, {sps + pps + idr + secondSlice, pSlice}},
        {bytes({9, 9}) + idr, {idr}},
        {bytes({0, 0}), {}},
        {{}, {}},
    };
    for (const auto& [stream, units] : cases)
        EXPECT_EQ(splitAnnexBFrames(stream), units) << stream.toHex().toStdString();
}

TEST(RecordedSession, FindsClipsAndPicturesByTheOffsetsInTheirNames)
{
    QTemporaryDir temporary;
    const QDir folder(temporary.path());
    // x_QA has no offset and 2000_aq is in lower case, so both are passed over.
    for (const char* name : {"1500_3_QA.h264", "1500_3_QA.jpg", "700_1_QA.h264", "x_QA.h264",
                             "2000_AQ_2.jpg", "2000_AQ.jpg", "2000_aq.jpg", "150_AQ.jpg"})
        write(folder, name);
    const QList<QaClip> clips = loadQaVideoClips(temporary.path());
    ASSERT_EQ(clips.size(), 2);
    // Ordered as numbers: as text, "1500" would come before "700".
    EXPECT_EQ(clips[0].offsetMs, 700);
    EXPECT_TRUE(clips[0].jpgPath.isEmpty());
    EXPECT_EQ(clips[1].offsetMs, 1500);
    EXPECT_TRUE(clips[1].jpgPath.endsWith("1500_3_QA.jpg"));
    const QList<AqImage> images = loadAqImages(temporary.path());
    ASSERT_EQ(images.size(), 3);
    EXPECT_EQ(images[0].offsetMs, 150);
    // At equal offsets the name without a suffix comes before "_2".
    EXPECT_TRUE(images[1].path.endsWith("2000_AQ.jpg"));
    EXPECT_TRUE(images[2].path.endsWith("2000_AQ_2.jpg"));
}

TEST(RecordedSession, AttachesEachDueClipFromBeginToEndToTheFrameItFallsIn)
{
    QTemporaryDir temporary;
    const QDir folder(temporary.path());
    const QByteArray picture = bytes({0, 0, 0, 1, 0x67, 0, 0, 1, 0x65, 0x88});
    const QByteArray next = bytes({0, 0, 1, 0x41, 0x9A});
    write(folder, "250_1_QA.h264", picture + next);
    write(folder, "250_1_QA.jpg", "JPEG");
    write(folder, "260_2_QA.h264", picture);
    write(folder, "270_3_QA.h264", "no start code");
    const QList<QaClip> clips = loadQaVideoClips(temporary.path());
    int nextClip = 0;
    MsgInfo first;
    // The frame ends at 100 ms and the first clip is due at 250, so nothing is attached and the
    // index stays at 0.
    attachPendingVideoPayload(clips, nextClip, 100, first);
    EXPECT_EQ(first.payload_size(), 0);
    MsgInfo third;
    attachPendingVideoPayload(clips, nextClip, 300, third);
    // All three clips begin before 300 ms. The one without a start code adds no payload but is
    // still counted, so later frames don't try it again.
    EXPECT_EQ(nextClip, 3);
    // Three for the clip of two pictures, two for the clip of one, which needs no entry between
    // its begin and its end.
    ASSERT_EQ(third.payload_size(), 5);
    EXPECT_EQ(third.payload(0).video().event(), VIDEO_EVENT_BEGIN);
    EXPECT_FALSE(third.payload(0).video().has_video_frames());
    EXPECT_EQ(third.payload(1).video().data(), next.toStdString());
    EXPECT_EQ(third.payload(1).video().video_frames().image_data(), "JPEG");
    EXPECT_EQ(third.payload(2).video().event(), VIDEO_EVENT_END);
    EXPECT_TRUE(third.payload(2).video().data().empty());
    EXPECT_EQ(third.payload(3).video().event(), VIDEO_EVENT_BEGIN);
    EXPECT_FALSE(third.payload(3).video().has_video_frames());
    EXPECT_EQ(third.payload(4).video().event(), VIDEO_EVENT_END);
    for (const PayloadDataItem& item : third.payload())
        EXPECT_EQ(item.payload_type(), PAYLOAD_DATA_TYPE_VIDEO);
}
