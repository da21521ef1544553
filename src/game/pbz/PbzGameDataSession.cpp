#include "game/pbz/PbzGameDataSession.h"

#include "game/pbz/PbzGameDataReceiver.h"
#include "game/pbz/PbzModInstaller.h"

namespace lumiaro {
namespace {

const QString kPbzGameIdText = QString::number(kPbzGameId);

}

PbzGameDataSession::PbzGameDataSession(PbzGameDataReceiver* receiver)
    : m_receiver(receiver)
{
}

PbzGameDataSession::~PbzGameDataSession()
{
    stop();
}

void PbzGameDataSession::onPlayStatusChanged(bool playing, const QString& gameId)
{
    if (m_stopped)
        return;
    const bool want = playing && gameId == kPbzGameIdText && isPbzPluginCurrent(QString());
    if (want == m_active)
        return;
    m_active = want;
    if (!want) {
        m_receiver->stop();
        return;
    }
    if (!m_receiver->isRunning()) {
        m_receiver->advanceGeneration();
        m_receiver->start(QThread::InheritPriority);
    }
}

void PbzGameDataSession::stop()
{
    if (m_stopped)
        return;
    m_active = false;
    m_stopped = true;
    m_receiver->advanceGeneration();
    m_receiver->requestInterruption();
    m_receiver->wait();
}

}
