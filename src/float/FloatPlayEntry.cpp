#include "float/FloatPlayEntry.h"

#include "float/FloatFullscreenWatch.h"
#include "game/PlayFollow.h"
#include "game/PlaySession.h"

#include <utility>

namespace lumiaro {

FloatPlayEntry::FloatPlayEntry(PlaySession& session, FloatFullscreenWatch& watch, Ball ball,
                               QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_sessionAlive(&session)
    , m_watch(watch)
    , m_ball(std::move(ball))
{
    m_session.follow().setView(this);
}

FloatPlayEntry::~FloatPlayEntry()
{
    // The application's children go in the order they were made, and the session comes first:
    // once it is gone, so is its follow, which knows this entry no more.
    if (m_sessionAlive)
        m_session.follow().dropView(this);
}

QString FloatPlayEntry::currentGameId() const
{
    return m_session.follow().currentGameId();
}

void FloatPlayEntry::onGameProcessStarted(const QString& gameId, int method)
{
    m_session.follow().gameProcessStarted(gameId, method);
}

void FloatPlayEntry::onGameProcessStopped(const QString& gameId)
{
    m_session.follow().gameProcessStopped(gameId);
}

void FloatPlayEntry::onToggleClicked()
{
    m_session.togglePlay(PlayOrigin::Ball);
}

void FloatPlayEntry::toggle(PlayOrigin origin)
{
    m_session.togglePlay(origin);
}

void FloatPlayEntry::startPlay()
{
    m_session.follow().startPlay();
}

void FloatPlayEntry::endPlay()
{
    m_session.follow().endPlay();
}

bool FloatPlayEntry::isGameStillRunning(const QString& gameId)
{
    return PlaySession::isGameStillRunning(gameId);
}

bool FloatPlayEntry::startFullscreenWatch()
{
    return m_watch.start();
}

bool FloatPlayEntry::stopFullscreenWatch()
{
    return m_watch.stop();
}

}
