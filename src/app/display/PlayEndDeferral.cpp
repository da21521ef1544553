/*
 * A resolution change that arrives during play only sets m_pending; the next playingChanged(false)
 * clears it and queues the prompt.
 */
#include "app/display/PlayEndDeferral.h"

#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"

#include <QTimer>

#include <utility>

namespace lumiaro {

namespace {

constexpr char kLogTag[] = "ScreenChange";

}

PlayEndDeferral::PlayEndDeferral(buddy::BuddyPlayStatus& play, std::function<void()> showPrompt,
                                 QObject* parent)
    : QObject(parent)
    , m_play(play)
    , m_showPrompt(std::move(showPrompt))
{
    connect(&play, &buddy::BuddyPlayStatus::playingChanged, this,
            &PlayEndDeferral::onPlayingChanged);
}

bool PlayEndDeferral::holdWhilePlaying()
{
    if (!m_play.playing())
        return false;
    writeLog(LogInfo, kLogTag, "onResolutionChanged: suppressed during play, defer to play-end");
    m_pending = true;
    return true;
}

void PlayEndDeferral::onPlayingChanged(bool playing)
{
    if (playing || !m_pending)
        return;
    // Cleared before the prompt is queued, so a second end of play without a new change queues
    // nothing.
    m_pending = false;
    writeLog(LogInfo, kLogTag, "play-end: pending resolution change, defer show dialog");
    // With this as the context, the call is dropped if the object dies first.
    QTimer::singleShot(0, this, [this] {
        if (m_showPrompt)
            m_showPrompt();
    });
}

}
