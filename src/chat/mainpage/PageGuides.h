#pragma once

#include "ui/guide/NoviceTutorialMask.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace lumiaro {

class ChatMainPage;

namespace chatpage {

/// The chat page's one-time guides: the add-friend hint the room asks for, the newcomer's
/// tutorial mask over the games card and the ability buttons, and the spotlight on the friend
/// button after an upgrade from 0.1.6. Each is shown once, and its flag is kept for the user.
class PageGuides : public QObject {
    Q_OBJECT
public:
    static constexpr int kTutorialDelayMs = 700;

    /// The widgets the newcomer's tutorial points at; either may be absent.
    struct TutorialTargets {
        QPointer<QWidget> gamesCard;
        QPointer<QWidget> abilities;
    };

    PageGuides(ChatMainPage* page, const TutorialTargets& targets);

    /// The page calls this on every show.
    void onPageShown();

    void onAddFriendGuideShouldShow(const QString& agentId);
    void showNoviceTutorialIfNeeded();
    void maybeShowVersionFeatureGuide();
    bool showFriendFeatureGuide();

    NoviceTutorialMask* noviceMask() const { return m_noviceMask; }
    /// A show's look for the newcomer's tutorial is still waiting for its delay.
    bool tutorialCheckPending() const { return m_tutorialChecksPending > 0; }

    /// -1, 0 or 1 as `version` is below, at or above `floor`, part by part as numbers.
    static int compareVersions(const QString& version, const QString& floor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChatMainPage* m_page;
    TutorialTargets m_targets;
    QPointer<NoviceTutorialMask> m_noviceMask;
    QPointer<QObject> m_watchedWindow;
    bool m_featureGuideStarted = false;
    int m_tutorialChecksPending = 0;
};

}

}
