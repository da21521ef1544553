/*
 * Finds the clips and pictures recorded with a session by their file names, and packs the clips
 * that have come due into a message's payload. Both loaders take the time offset from a name's
 * leading digits and return lists sorted by it. The packing step depends on that order: it walks
 * the clips with a cursor the caller keeps and stops at the first one not yet due. The lists hold
 * paths only, so a clip's bytes are read when it is attached, then split into access units that
 * become one payload item each.
 */
#include "vision/replay/RecordedSession.h"

#include "core/log/Log.h"
#include "proto/e_common.pb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace lumiaro::vision {

namespace {

constexpr char kTag[] = "PlaybackEvaluationDialog";

// A file that cannot be opened and an empty file look the same to the caller: both give an empty
// array.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QFileInfoList listed(const QString& folder, const QString& pattern)
{
    // QDir takes an empty path as the current directory, so without this check unrelated files
    // could be listed.
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryInfoList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

/// The first group of `pattern` matched against the whole name, as a number.
std::optional<qint64> offsetOf(const QString& name, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    // The conversion fails when the digits exceed 64 bits; such a name is then treated like one
    // that does not match.
    bool ok = false;
    const qint64 offset = match.captured(1).toLongLong(&ok);
    return ok ? std::optional(offset) : std::nullopt;
}

}

QList<QaClip> loadQaVideoClips(const QString& folder)
{
    // "1500_2_QA.h264" gives 1500. The listing's wildcard ignores case and accepts any prefix, so
    // this stricter, case-sensitive pattern decides what counts as a clip.
    static const QRegularExpression name(QStringLiteral("^(\\d+)_\\d+_QA\\.h264$"));
    QList<QaClip> clips;
    for (const QFileInfo& file : listed(folder, QStringLiteral("*_QA.h264"))) {
        const auto offset = offsetOf(file.fileName(), name);
        if (!offset)
            continue;
        // Only the last suffix is replaced: "1500_2_QA.h264" looks for "1500_2_QA.jpg". Without
        // that picture the path stays empty and the clip is kept.
        const QFileInfo image(file.dir().filePath(file.completeBaseName() + ".jpg"));
        clips.append({*offset, file.absoluteFilePath(),
                      image.exists() ? image.absoluteFilePath() : QString()});
    }
    // The listing is in text order, where "1000" comes before "200", so a numeric sort is needed;
    // being stable, it keeps name order among equal offsets.
    std::ranges::stable_sort(clips, {}, &QaClip::offsetMs);
    writeLog(LogInfo, kTag, "loadQaVideoClips: clips=%d", int(clips.size()));
    return clips;
}

QList<AqImage> loadAqImages(const QString& folder)
{
    static const QRegularExpression name(QStringLiteral("^(\\d+)_AQ(?:_\\d+)?\\.jpg$"));
    QList<AqImage> images;
    for (const QFileInfo& file : listed(folder, QStringLiteral("*_AQ*.jpg")))
        if (const auto offset = offsetOf(file.fileName(), name))
            images.append({*offset, file.absoluteFilePath()});
    std::ranges::stable_sort(images, {}, &AqImage::offsetMs);
    writeLog(LogInfo, kTag, "loadAqImages: images=%d", int(images.size()));
    return images;
}

QList<QByteArray> splitAnnexBFrames(const QByteArray& stream)
{
    struct Nal {
        qsizetype start;
        qsizetype payload;
    };
    const auto byte = [&](qsizetype i) { return std::uint8_t(stream[i]); };
    const qsizetype n = stream.size();
    QList<Nal> nals;
    // `i` is the position just after a possible start code. It may reach `n`, so a start code that
    // ends the stream is found too; its empty payload is skipped below.
    for (qsizetype i = 3; i <= n; ++i) {
        if (byte(i - 3) == 0 && byte(i - 2) == 0 && byte(i - 1) == 1) {
            // The extra zero of a four-byte start code goes with the unit it introduces. For 00 00
            // 00 01 67, `i` is 4, the start 0 and the payload 4.
            const qsizetype start = i - 3 > 0 && byte(i - 4) == 0 ? i - 4 : i - 3;
            nals.append({start, i});
        }
    }
    QList<QByteArray> units;
    qsizetype open = -1;
    bool holdsSlice = false;
    for (qsizetype k = 0; k < nals.size(); ++k) {
        const qsizetype p = nals[k].payload;
        const qsizetype e = k + 1 < nals.size() ? nals[k + 1].start : n;
        if (p >= e)
            continue;
        const int type = byte(p) & 0x1F;
        const bool slice = type == 1 || type == 5;
        // Headers open a new unit, and so does a slice whose first bit after the one-byte NAL
        // header is set, which means it starts at macroblock 0. Later slices of the same picture
        // have that bit clear and stay with it.
        const bool opens = type == 6 || type == 7 || type == 8 || type == 9 || type == 14
                           || (slice && p + 1 < e && (byte(p + 1) & 0x80));
        // A unit is cut only once it holds a slice, so headers gather in front of their picture.
        // Types 7, 8, 5, 1, both slices being first ones, give two units: 7-8-5 and 1.
        if (open < 0) {
            open = nals[k].start;
        } else if (holdsSlice && opens) {
            units.append(stream.mid(open, nals[k].start - open));
            open = nals[k].start;
            holdsSlice = false;
        }
        holdsSlice |= slice;
    }
    if (open >= 0)
        units.append(stream.mid(open));
    return units;
}

void attachPendingVideoPayload(const QList<QaClip>& clips, int& next, qint64 frameEndMs,
                               nexo::qz::common::MsgInfo& info)
{
    using namespace nexo::qz::common;
    // A clip at exactly `frameEndMs` waits for a later call. The cursor moves before the file is
    // read, so an unreadable clip is passed over and not tried again.
    while (next < clips.size() && clips[next].offsetMs < frameEndMs) {
        const QaClip& clip = clips[next++];
        const QList<QByteArray> units = splitAnnexBFrames(readAll(clip.h264Path));
        if (units.isEmpty()) {
            writeLog(LogWarning, kTag, "attachPendingVideoPayload: h264 为空或无法读取: %s",
                     clip.h264Path.toLocal8Bit().constData());
            continue;
        }
        const QByteArray jpeg = clip.jpgPath.isEmpty() ? QByteArray() : readAll(clip.jpgPath);
        for (qsizetype k = 0; k < units.size(); ++k) {
            PayloadDataItem* item = info.add_payload();
            item->set_payload_type(PAYLOAD_DATA_TYPE_VIDEO);
            PayloadVideoData* video = item->mutable_video();
            video->set_video_type(VIDEO_TYPE_H264);
            video->set_data(units[k].constData(), size_t(units[k].size()));
            if (k == 0)
                video->set_event(VIDEO_EVENT_BEGIN);
            // The picture travels with the clip's last unit. In a clip of one unit, the same item
            // carries both the begin event and the picture.
            if (k + 1 == units.size() && !jpeg.isEmpty()) {
                video->mutable_video_frames()->set_image_type(PAYLOAD_IMAGE_TYPE_JPG);
                video->mutable_video_frames()->set_image_data(jpeg.constData(),
                                                              size_t(jpeg.size()));
            }
        }
        PayloadDataItem* end = info.add_payload();
        end->set_payload_type(PAYLOAD_DATA_TYPE_VIDEO);
        end->mutable_video()->set_video_type(VIDEO_TYPE_H264);
        end->mutable_video()->set_event(VIDEO_EVENT_END);
        writeLog(LogInfo, kTag,
                 "attachPendingVideoPayload: offsetMs=%lld frameEndMs=%lld frames=%d jpgBytes=%d "
                 "file=%s",
                 clip.offsetMs, frameEndMs, int(units.size()), int(jpeg.size()),
                 QFileInfo(clip.h264Path).fileName().toLocal8Bit().constData());
    }
}

}
