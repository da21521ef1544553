#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QEvent;
class QWidget;

namespace lumiaro {
class ChatMainPage;
}

namespace lumiaro::chatpage {

class BotPanels;
class PageGuides;

/// The character's side of the chat page: its panels (name plate, ability column, pet panel,
/// update tip) and the one-time guides that point at them. What the panels ask for (the skins,
/// another character, the desktop pet) goes to the page.
class BotSection : public QObject {
    Q_OBJECT

public:
    explicit BotSection(ChatMainPage* page);

    /// Builds the panels in the page's main area, where `gamesCard` hides with the name plate,
    /// and the guides over them.
    void build(QWidget* gamesCard);
    void relayout();
    /// Hover of the ability entries, from the page's event filter.
    void filterEvent(QObject* watched, QEvent* event);
    /// The page was shown: the guides due now show.
    void onPageShown();
    /// The room asks for the add-friend hint of `agentId`.
    void onAddFriendGuideShouldShow(const QString& agentId);

    BotPanels* panels() const { return m_panels; }
    PageGuides* guides() const { return m_guides; }
    /// The name plate and the ability column, which the wardrobe hides.
    QList<QWidget*> mainPanel() const;

private:
    ChatMainPage* m_page;
    BotPanels* m_panels;
    PageGuides* m_guides = nullptr;
};

}
