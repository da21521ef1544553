#pragma once

#include <QObject>
#include <QString>

namespace lumiaro {

/// Tells the float window which character is current and hands it that character's float-page
/// materials, apart from where the setting and the agents' cache live. GUI thread.
class BotStateNotifier : public QObject {
    Q_OBJECT

public:
    static BotStateNotifier& instance();

    /// Announces `agentId`, then its materials (also when it has none).
    void notifyCurrentAgentIdChanged(const QString& agentId);

public slots:
    /// Fresh information of one agent: its materials are passed on only for the current one.
    void onAgentInfoUpdated(const QString& agentId);

signals:
    void currentAgentIdChanged(const QString& agentId);
    void floatPageMaterialsChanged(const QString& materialsJson);

private:
    BotStateNotifier();
};

}
