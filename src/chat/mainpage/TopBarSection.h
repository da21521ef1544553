#pragma once

#include <QObject>

class AgentInfoManager;
class CommerceService;
class RedDotService;

namespace lumiaro {
class BaseWidget;
}

namespace lumiaro::chatpage {

class ChatTopBar;
class HomeRedDot;

/// The chat page's title strip and what it answers: the window buttons ask the page as caption
/// buttons do (a close tells the host window first), the home button leads to the room scene, and
/// once the page follows the home red dot the button's badge wears it.
class TopBarSection : public QObject {
    Q_OBJECT

public:
    /// Builds the strip on `page`. `redDots` (may be null), `agents` and `commerce` outlive the
    /// section.
    TopBarSection(BaseWidget* page, RedDotService* redDots, AgentInfoManager& agents,
                  CommerceService& commerce);

    /// Asks for the home red dot and follows it from now on.
    void followHomeDot();
    /// The strip at the page's present size.
    void layout();
    /// The home button's icon and badge at the page's size once it has come to rest.
    void refreshHomeButton();
    void setMaximizedState(bool maximized);

    ChatTopBar* bar() const { return m_bar; }

signals:
    /// After the click is reported and the home red dot marked read.
    void homeClicked();
    /// The home red dot came or went; the badge follows it right after.
    void homeRedDotChanged(bool hasRedDot);

private:
    BaseWidget* m_page;
    RedDotService* m_redDots;
    ChatTopBar* m_bar;
    HomeRedDot* m_homeDot = nullptr;
};

}
