#include "game/PlayMediaUrlService.h"

#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "PlayMediaUrlService";

}

PlayMediaUrlService::PlayMediaUrlService(const buddy::BuddyPlayStatus& play, QObject* parent)
    : QObject(parent)
    , m_play(play)
{
    connect(&m_play, &buddy::BuddyPlayStatus::playingChanged, this,
            &PlayMediaUrlService::onPlayingChanged);
}

void PlayMediaUrlService::setMediaUrl(bool isVideo, const QString& url)
{
    if (isVideo && url == m_videoUrl && m_imageUrl.isEmpty()) {
        writeLog(LogInfo, kLogTag, "视频 URL 重复下发，丢弃: %s", qUtf8Printable(url));
        return;
    }
    if (!isVideo && url == m_imageUrl && m_videoUrl.isEmpty()) {
        writeLog(LogInfo, kLogTag, "图片 URL 重复下发，丢弃: %s", qUtf8Printable(url));
        return;
    }
    (isVideo ? m_videoUrl : m_imageUrl) = url;
    (isVideo ? m_imageUrl : m_videoUrl).clear();
    m_hasNew = true;
    writeLog(LogInfo, kLogTag, "%s URL 到达: %s（另一类型已清空，has_new=true）",
             isVideo ? "视频" : "图片", qUtf8Printable(url));
    if (m_autoInvoke && m_play.playing()) {
        m_hasNew = false;
        writeLog(LogInfo, kLogTag, "自动唤起已开启，红点消除并触发自动唤起");
        emit stateChanged();
        emit autoInvokeRequested();
        return;
    }
    emit stateChanged();
}

void PlayMediaUrlService::markConsumed()
{
    if (!m_hasNew)
        return;
    m_hasNew = false;
    writeLog(LogInfo, kLogTag, "URL 已被用户点击消费，has_new=false");
    emit stateChanged();
}

void PlayMediaUrlService::setAutoInvoke(bool value)
{
    if (value == m_autoInvoke)
        return;
    m_autoInvoke = value;
    writeLog(LogInfo, kLogTag, "自动唤起开关变化: %d", value ? 1 : 0);
}

void PlayMediaUrlService::onPlayingChanged(bool playing)
{
    m_autoInvoke = true;
    if (m_videoUrl.isEmpty() && m_imageUrl.isEmpty() && !m_hasNew)
        return;
    writeLog(LogInfo, kLogTag, "陪玩状态变化(playing=%d)，清空媒体 URL 状态", playing ? 1 : 0);
    m_videoUrl.clear();
    m_imageUrl.clear();
    m_hasNew = false;
    emit stateChanged();
}

}
