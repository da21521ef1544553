#include "app/links/GameLink.h"

#include "game/BuddyPlayStatus.h"
#include "game/pbz/PbzGameDataSession.h"

#include <QCoreApplication>

namespace lumiaro {

QObject* linkGamePlay(PbzGameDataReceiver& receiver, QObject* parent)
{
    auto* session = new PbzGameDataSession(&receiver);
    session->setParent(parent);
    auto& status = buddy::BuddyPlayStatus::instance();
    QObject::connect(&status, &buddy::BuddyPlayStatus::playingChanged, session, [session] {
        const auto& now = buddy::BuddyPlayStatus::instance();
        session->onPlayStatusChanged(now.playing(), now.currentGameId());
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, session,
                     &PbzGameDataSession::stop);
    session->onPlayStatusChanged(status.playing(), status.currentGameId());
    return session;
}

}
