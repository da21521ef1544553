#pragma once

#include "sdk/pharox/Events.h"

#include <QObject>
#include <QString>

#include <functional>

class AgentInfoManager;
class QWidget;

namespace lumiaro {
class GlobalVolumeService;
class IAudioCueService;
}

namespace lumiaro::chatpage {

/// The chat page's analytics: the character's id and name that its events carry, the page shown
/// with its three function buttons and a button for each known game, and each turn of the
/// program's speaker switch, which is reported and then sounded.
class PageReports : public QObject {
    Q_OBJECT

public:
    /// Gives the cue service of `page`, made as its child so that it lives as long as the page.
    using CueServiceMaker = std::function<IAudioCueService*(QWidget* page)>;

    /// Reports for the character `agentId`, named by `agents`, which outlives the reports; `page`
    /// owns them and gives their session. The speaker switch's cues play on the service that
    /// `makeCues` gives on the first turn; empty, that is the program's own cue player.
    PageReports(QWidget* page, AgentInfoManager& agents, const QString& agentId,
                CueServiceMaker makeCues = {});

    /// The character's id and name.
    ReportParams params() const;
    /// The page, each of its function buttons and a button for each known game, in the known
    /// games' order, were shown.
    void exposePage() const;
    /// Reports each turn of the speaker switch of `volume`, which outlives the reports, from now
    /// on, and plays "voice_open" when it turns on, "voice_close" when it turns off.
    void followSpeakerSwitch(GlobalVolumeService& volume);

private:
    void speakerSwitched(bool enabled);

    QWidget* m_page;
    AgentInfoManager& m_agents;
    const QString m_agentId;
    CueServiceMaker m_makeCues;
    IAudioCueService* m_cues = nullptr;
};

}
