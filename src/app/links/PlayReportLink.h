#pragma once

#include <QString>

#include <functional>

class QObject;

namespace lumiaro {

/// The room of the character on show, as the play reports name it; empty without a chat page.
struct PlayReportRoom {
    QString agentId;
    QString roomId;
};

/// Tells the server when buddy play starts and ends: the commerce service's play start and end
/// with the play session, and the room's game start (once a session) and game end. `room` names
/// the chat page's room at the moment of each report. The reports end with `owner`.
void linkPlayReports(QObject* owner, std::function<PlayReportRoom()> room);

/// The room's report that the played game's process ended.
void reportGameEnd(const PlayReportRoom& room, const QString& gameId);

}
