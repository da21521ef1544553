/*
 * Downloads a character's large picture and its two sets of speaking frames, and drops results
 * that come too late. holdFor clears the frames when the character changes, and loadListed then
 * starts the downloads that the materials name. The picture is checked against the last address
 * asked for, the frames against the user's current character. A frame set is published as a whole
 * once its last download has answered, with framesLoaded telling which slot it fills.
 */
#include "float/ball/BallRemotePictures.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "float/ball/FloatPageMaterials.h"
#include "ui/imagekit/ImageRequest.h"
#include "ui/imagekit/LegacyImageLoader.h"

#include <QPointer>

#include <memory>

namespace lumiaro {
namespace {

constexpr char kTag[] = "VyrPopupBall";
constexpr int kMaxFrames = 30;

QString printable(const QString& url)
{
    return addressForLog(url);
}

}

void BallRemotePictures::holdFor(const QString& agentId)
{
    // Holding for the same character again keeps the frames it already has.
    if (agentId == agent_id_)
        return;
    // Another character's speaking frames must not stay in use for this one.
    agent_id_ = agentId;
    large_frames_.clear();
    mini_frames_.clear();
    large_ready_ = false;
    mini_ready_ = false;
}

bool BallRemotePictures::loadLargePicture(const QString& url)
{
    // The address is kept even when empty, which makes a download still under way stale: after A
    // and then an empty one, A's answer no longer matches.
    large_url_ = url;
    if (url.isEmpty())
        return false;
    // The callback may run after this object is gone; the guarded pointer is null by then.
    QPointer<BallRemotePictures> self(this);
    ::loadPixmap(
        ImageRequest::fromSource(url), this,
        [self, url](const QPixmap& picture, const ImageResult&) {
            if (!self)
                return;
            if (url != self->large_url_) {
                writeLog(LogInfo, kTag, "loadRemoteMaxBg: stale callback, url='%s', skip",
                         qUtf8Printable(printable(url)));
                return;
            }
            if (picture.isNull())
                writeLog(LogWarning, kTag, "loadRemoteMaxBg: failed, url='%s', fallback to local",
                         qUtf8Printable(printable(url)));
            else
                writeLog(LogInfo, kTag, "loadRemoteMaxBg: success, url='%s', size=%dx%d",
                         qUtf8Printable(printable(url)), picture.width(), picture.height());
            // A failed download is told as well, with a null picture, so the listener can keep to
            // the local one.
            emit self->largePictureLoaded(picture);
        });
    return true;
}

void BallRemotePictures::loadListed(const FloatPageMaterials& materials, const QString& agentId)
{
    // With no address there is no callback to wait for, so the null picture is sent at once.
    if (!loadLargePicture(materials.float_max_url))
        emit largePictureLoaded(QPixmap());
    loadFrames(materials.float_max_animation, false, agentId);
    loadFrames(materials.float_min_animation, true, agentId);
}

void BallRemotePictures::loadFrames(const QStringList& urls, bool mini, const QString& agentId)
{
    // An empty list changes nothing: frames already loaded for the slot stay in use.
    if (urls.isEmpty())
        return;
    (mini ? mini_ready_ : large_ready_) = false;
    QStringList batch = urls;
    if (batch.size() > kMaxFrames) {
        writeLog(LogWarning, kTag,
                 "preloadRemoteAnimationFrames: urls.size()=%d exceeds cap %d, truncating",
                 int(batch.size()), kMaxFrames);
        // Only the first frames are kept: of 45 addresses, the first 30 are loaded.
        batch = batch.mid(0, kMaxFrames);
    }
    struct Batch {
        QList<QPixmap> frames;
        int pending = 0;
    };
    // The callbacks share the batch, which lives until the last of them is released.
    auto shared = std::make_shared<Batch>();
    // The list has its full length from the start, so each frame lands at its own index in
    // whatever order the downloads finish.
    shared->frames = QList<QPixmap>(batch.size());
    shared->pending = int(batch.size());
    QPointer<BallRemotePictures> self(this);
    for (qsizetype index = 0; index < batch.size(); ++index) {
        ::loadPixmap(
            ImageRequest::fromSource(batch[index]), this,
            [self, index, shared, mini, agentId](const QPixmap& picture, const ImageResult&) {
                if (!self)
                    return;
                const QString current = UserConfig::getCurrentAgentId();
                if (current != agentId) {
                    writeLog(LogInfo, kTag,
                             "preloadRemoteAnimationFrames: stale batch (agent_id='%s' != "
                             "current='%s'), skip",
                             qUtf8Printable(agentId), qUtf8Printable(current));
                    // A stale answer is not counted, so its batch cannot reach zero and publish
                    // frames of the earlier character.
                    return;
                }
                if (!picture.isNull())
                    shared->frames[index] = picture;
                // Failed frames count down too, or one failure would hold back the whole set. The
                // counter is a plain int, so the callbacks must come on one thread.
                if (--shared->pending > 0)
                    return;
                // One good frame is enough to publish the set: if 28 of 30 arrive, all 30 entries
                // are stored, two of them null.
                int valid = 0;
                for (const QPixmap& frame : shared->frames)
                    valid += frame.isNull() ? 0 : 1;
                if (valid == 0) {
                    writeLog(LogWarning, kTag,
                             "preloadRemoteAnimationFrames: all failed, keep local frames, "
                             "for_mini_slot=%d",
                             int(mini));
                    // The slot's ready flag was cleared when the load began and stays false here,
                    // so the built-in frames are used.
                    return;
                }
                (mini ? self->mini_frames_ : self->large_frames_) = shared->frames;
                (mini ? self->mini_ready_ : self->large_ready_) = true;
                emit self->framesLoaded(mini);
                writeLog(LogInfo, kTag,
                         "preloadRemoteAnimationFrames: done, valid=%d, for_mini_slot=%d", valid,
                         int(mini));
            });
    }
}

}
