#pragma once

#include "sdk/pharox/Events.h"

#include <QObject>
#include <QString>

class AgentInfoManager;
class QWidget;

namespace lumiaro {
class GlobalVolumeService;
}

namespace lumiaro::chatpage {

/// The chat page's analytics: the character's id and name that its events carry, the page shown
/// with its three function buttons, and each turn of the program's speaker switch.
class PageReports : public QObject {
    Q_OBJECT

public:
    /// Reports for the character `agentId`, named by `agents`, which outlives the reports; `page`
    /// owns them and gives their session.
    PageReports(QWidget* page, AgentInfoManager& agents, const QString& agentId);

    /// The character's id and name.
    ReportParams params() const;
    /// The page and each of its function buttons were shown.
    void exposePage() const;
    /// Reports each turn of the speaker switch of `volume`, which outlives the reports, from now
    /// on.
    void followSpeakerSwitch(GlobalVolumeService& volume);

private:
    void speakerSwitched(bool enabled) const;

    const QWidget* m_page;
    AgentInfoManager& m_agents;
    const QString m_agentId;
};

}
