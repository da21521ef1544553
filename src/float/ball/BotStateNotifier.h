#pragma once

#include <QObject>
#include <QString>

class AgentInfoManager;

namespace lumiaro {

/// Tells the float window which character is current and hands it that character's float-page
/// materials, apart from where the setting and the agents' cache live. The float window owns one
/// and hands it to its ball. GUI thread.
class BotStateNotifier : public QObject {
    Q_OBJECT

public:
    /// Follows `agents`, which outlives it, from here on.
    explicit BotStateNotifier(AgentInfoManager& agents, QObject* parent = nullptr);

    /// Announces `agentId`, then its materials (also when it has none).
    void notifyCurrentAgentIdChanged(const QString& agentId);

public slots:
    /// Fresh information of one agent: its materials are passed on only for the current one.
    void onAgentInfoUpdated(const QString& agentId);

signals:
    void currentAgentIdChanged(const QString& agentId);
    void floatPageMaterialsChanged(const QString& materialsJson);

private:
    AgentInfoManager& agents_;
};

}
