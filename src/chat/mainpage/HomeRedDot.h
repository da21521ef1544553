#pragma once

#include <QObject>

class RedDotService;

namespace lumiaro::chatpage {

/// The dot on the home button: mail waits in the room scene. Made, it asks the server for the
/// mailbox's and the home button's dots unless the service already knows the home button's; then
/// it tells of each change of the home button's dot, and of no other.
class HomeRedDot : public QObject {
    Q_OBJECT

public:
    /// Without a service nothing is asked and nothing is told.
    HomeRedDot(RedDotService* dots, QObject* parent);

signals:
    void changed(bool hasRedDot);
};

}
