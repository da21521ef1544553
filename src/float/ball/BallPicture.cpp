/*
 * Holds the character's picture and puts off decoding it. choose settles on a file and drops the
 * old pixels, picture() turns the waiting file into a pixmap once, and replace puts a finished
 * pixmap in its place. A non-empty file_ means that picture_ is not current yet; with decodeAhead
 * on, a worker prepares the image meanwhile.
 */
#include "float/ball/BallPicture.h"

#include "core/log/Log.h"
#include "float/ball/DesktopPictures.h"
#include "ui/imagekit/ImageFile.h"

#include <QImageReader>
#include <QtConcurrentRun>

#include <utility>

namespace lumiaro {
namespace {

constexpr char kTag[] = "VyrPopupBall";
const QString kResources = QStringLiteral(":/Lumiaro/resources/");
const QString kFallbackPicture = QStringLiteral("bg_bot_desktop.png");

}

void BallPicture::choose(const QString& agentId)
{
    const bool isMapped = hasOwnDesktopPicture(agentId);
    const QString resource = desktopPictureFor(agentId);
    QImageReader reader;
    openImageFile(reader, kResources + resource);
    const bool fallback = !reader.canRead();
    if (fallback)
        openImageFile(reader, kResources + kFallbackPicture);
    // The size is asked of the reader without decoding the pixels, and serves only the log line.
    const QSize size = reader.canRead() ? reader.size() : QSize(0, 0);
    picture_ = QPixmap();
    file_ = reader.canRead() ? reader.fileName() : QString();
    if (ahead_)
        startDecoding();
    writeLog(LogInfo, kTag,
             "loadDesktopBgForAgent: agent_id='%s', mapped=%s, res='%s', isnull_fallback=%s, "
             "final_size=%dx%d",
             qUtf8Printable(agentId), isMapped ? "yes" : "no", qUtf8Printable(resource),
             fallback ? "yes" : "no", size.width(), size.height());
}

const QPixmap& BallPicture::picture() const
{
    if (file_.isEmpty())
        return picture_;
    // file_ is emptied first, so a file that fails to decode is not tried again at each call.
    const QString file = std::exchange(file_, QString());
    // The worker's image counts only if it was started for this very file; result() waits if it is
    // still running.
    const bool ahead = decoding_.isValid() && decoding_file_ == file;
    picture_ = ahead ? QPixmap::fromImage(decoding_.result()) : readPixmapFile(file);
    decoding_ = {};
    decoding_file_.clear();
    // A file can pass canRead in choose and still fail to decode, so the common picture is tried
    // here too.
    if (picture_.isNull() && file != kResources + kFallbackPicture)
        picture_ = readPixmapFile(kResources + kFallbackPicture);
    return picture_;
}

void BallPicture::decodeAhead()
{
    ahead_ = true;
    startDecoding();
}

void BallPicture::startDecoding()
{
    if (file_.isEmpty() || decoding_file_ == file_)
        return;
    decoding_file_ = file_;
    // The worker makes a QImage, as a QPixmap belongs to the GUI thread; picture() converts it
    // there.
    decoding_ = QtConcurrent::run([file = file_] { return readImageFile(file); });
}

void BallPicture::replace(const QPixmap& picture)
{
    // Without this the next picture() would decode the waiting file over the replacement.
    file_.clear();
    picture_ = picture;
}

}
