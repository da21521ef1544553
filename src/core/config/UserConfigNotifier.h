#pragma once

#include <QObject>
#include <QString>

/// Tells the layers above of changes made through `UserConfig`.
class UserConfigNotifier : public QObject {
    Q_OBJECT

public:
    static UserConfigNotifier& instance();

signals:
    /// Emitted on the writer's thread each time the current agent has been stored.
    void currentAgentIdChanged(const QString& agentId);

private:
    UserConfigNotifier() = default;
};
