#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "float/ball/DesktopPictures.h"
#include "float/ball/VyrPopupBall.h"
#include "pet/views/VyrLive2DPet.h"
#include "ui/animation/FrameAnimationController.h"
#include "ui/imagekit/ImageRequest.h"
#include "ui/imagekit/LegacyImageLoader.h"

#include <QPointer>

#include <memory>

namespace {

constexpr char kTag[] = "VyrPopupBall";
constexpr int kMaxFrames = 30;
const QString kResources = QStringLiteral(":/Lumiaro/resources/");
const QString kDefaultPicture = QStringLiteral("bg_bot_desktop_default.png");
constexpr int kFrameCount = 4;

QString printable(const QString& url)
{
    return lumiaro::addressForLog(url);
}

}

using lumiaro::SpeakingState;

void VyrPopupBall::onFloatPageMaterialsChanged(const QString& materials_json)
{
    try {
        writeLog(LogInfo, kTag, "onFloatPageMaterialsChanged: %s",
                 qUtf8Printable(lumiaro::addressesForLog(materials_json)));
        materials_ = lumiaro::FloatPageMaterials::fromJson(materials_json);
        const QString agent = currentAgentId();
        const QString live2d = materials_.float_live2d_url;
        if (agent != remote_frames_agent_id_) {
            // Another character's speaking frames must not stay in use for this one.
            remote_frames_agent_id_ = agent;
            remote_max_frames_.clear();
            remote_mini_frames_.clear();
            remote_max_frames_ready_ = false;
            remote_mini_frames_ready_ = false;
        }
        loadDesktopBgForAgent(agent);
        const bool defer = shouldDeferAgentLayout(agent, live2d);
        if (defer)
            deferAgentLayout(agent);
        else
            applyAgentLayoutForAgent(agent);
        if (!defer)
            refreshLeftImageDisplay();
        if (live2d_pet_)
            live2d_pet_->handleMaterialsChange(live2d);
        applyPetStyleVisibility();
        loadRemoteMaxBg(materials_.float_max_url, agent);
        preloadRemoteAnimationFrames(materials_.float_max_animation, false, agent);
        preloadRemoteAnimationFrames(materials_.float_min_animation, true, agent);
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "onFloatPageMaterialsChanged exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onFloatPageMaterialsChanged unknown exception");
    }
}

void VyrPopupBall::loadRemoteMaxBg(const QString& url, const QString& agent_id)
{
    remote_max_bg_url_ = url;
    if (url.isEmpty()) {
        refreshLeftImageDisplay();
        if (!showsLive2DForCurrentBot())
            flushDeferredAgentLayout();
        return;
    }
    QPointer<VyrPopupBall> self(this);
    loadPixmap(ImageRequest::fromSource(url), this,
               [self, url, agent_id](const QPixmap& picture, const ImageResult&) {
                   if (!self)
                       return;
                   if (url != self->remote_max_bg_url_) {
                       writeLog(LogInfo, kTag, "loadRemoteMaxBg: stale callback, url='%s', skip",
                                qUtf8Printable(printable(url)));
                       return;
                   }
                   if (picture.isNull()) {
                       writeLog(LogWarning, kTag,
                                "loadRemoteMaxBg: failed, url='%s', fallback to local",
                                qUtf8Printable(printable(url)));
                   } else {
                       self->setDesktopPicture(picture);
                       writeLog(LogInfo, kTag, "loadRemoteMaxBg: success, url='%s', size=%dx%d",
                                qUtf8Printable(printable(url)), picture.width(), picture.height());
                   }
                   self->onMaxBgReady();
               });
}

void VyrPopupBall::preloadRemoteAnimationFrames(const QStringList& urls, bool for_mini_slot,
                                                const QString& agent_id)
{
    if (urls.isEmpty())
        return;
    (for_mini_slot ? remote_mini_frames_ready_ : remote_max_frames_ready_) = false;
    QStringList batch = urls;
    if (batch.size() > kMaxFrames) {
        writeLog(LogWarning, kTag,
                 "preloadRemoteAnimationFrames: urls.size()=%d exceeds cap %d, truncating",
                 int(batch.size()), kMaxFrames);
        batch = batch.mid(0, kMaxFrames);
    }
    struct Batch {
        QList<QPixmap> frames;
        int pending = 0;
    };
    auto shared = std::make_shared<Batch>();
    shared->frames = QList<QPixmap>(batch.size());
    shared->pending = int(batch.size());
    QPointer<VyrPopupBall> self(this);
    for (qsizetype index = 0; index < batch.size(); ++index) {
        loadPixmap(ImageRequest::fromSource(batch[index]), this,
                   [self, index, shared, for_mini_slot, agent_id](const QPixmap& picture,
                                                                  const ImageResult&) {
                       if (!self)
                           return;
                       const QString current = UserConfig::getCurrentAgentId();
                       if (current != agent_id) {
                           writeLog(LogInfo, kTag,
                                    "preloadRemoteAnimationFrames: stale batch (agent_id='%s' != "
                                    "current='%s'), skip",
                                    qUtf8Printable(agent_id), qUtf8Printable(current));
                           return;
                       }
                       if (!picture.isNull())
                           shared->frames[index] = picture;
                       if (--shared->pending > 0)
                           return;
                       int valid = 0;
                       for (const QPixmap& frame : shared->frames)
                           valid += frame.isNull() ? 0 : 1;
                       if (valid == 0) {
                           writeLog(LogWarning, kTag,
                                    "preloadRemoteAnimationFrames: all failed, keep local frames, "
                                    "for_mini_slot=%d",
                                    int(for_mini_slot));
                           return;
                       }
                       if (for_mini_slot) {
                           self->remote_mini_frames_ = shared->frames;
                           self->remote_mini_frames_ready_ = true;
                       } else {
                           self->remote_max_frames_ = shared->frames;
                           self->frame_controller_->setFrames(shared->frames);
                           self->remote_max_frames_ready_ = true;
                       }
                       writeLog(LogInfo, kTag,
                                "preloadRemoteAnimationFrames: done, valid=%d, for_mini_slot=%d",
                                valid, int(for_mini_slot));
                   });
    }
}

QStringList VyrPopupBall::buildFramePathsForRole(SpeakingState role) const
{
    const bool defaultCharacter = lumiaro::desktopPictureFor(currentAgentId()) == kDefaultPicture;
    const bool minimized = model()->minimized();
    QString prefix;
    if (role == SpeakingState::UserSpeaking)
        prefix = minimized ? QStringLiteral("float_min_user_speak")
                           : QStringLiteral("float_user_speak_mini");
    else if (defaultCharacter)
        prefix = minimized ? QStringLiteral("float_min_bot_default_speak")
                           : QStringLiteral("float_bot_speak_mini_default");
    else
        prefix = minimized ? QStringLiteral("float_min_bot_speak")
                           : QStringLiteral("float_bot_speak_mini");
    QStringList paths;
    for (int frame = 0; frame < kFrameCount; ++frame)
        paths.append(kResources + prefix + QString::number(frame) + QStringLiteral(".png"));
    return paths;
}
