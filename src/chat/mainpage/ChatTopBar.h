#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>

class AgentInfoManager;
class MembershipCoinChip;
class MembershipTokenChip;
class QLabel;
class QRect;
class QPushButton;
class QWidget;
class CommerceService;
class RedDotService;
class WindowBackWidget;
class WindowControlWidget;

namespace lumiaro::chatpage {

/// The chat page's own title strip: the window buttons at the top right, a back strip (hidden
/// here) and the home button at the top left, which leads to the room scene and wears a badge
/// while there is new mail. Its widgets are children of the page. GUI thread.
class ChatTopBar : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kHomeIcon = ":/Lumiaro/resources/main_home.png";
    static constexpr const char* kHomeHoverIcon = ":/Lumiaro/resources/main_home_hover.png";
    static constexpr const char* kMailBadgeIcon = ":/Lumiaro/resources/main_home_email_icon.png";
    static constexpr const char* kMailBadgeText = "新邮件";

    /// Builds the widgets on `page`; the window buttons ask the page, as caption buttons do. The
    /// badge follows `redDots`, which outlives the bar; without it there is none. `agents` name
    /// the character in its events and outlive the bar. The balance chips show `commerce`, which
    /// outlives the bar.
    ChatTopBar(QWidget* page, RedDotService* redDots, AgentInfoManager& agents,
               CommerceService& commerce);

    void layout();
    /// The icon at the button's present size and the badge as the home red dot says.
    void refreshHomeButton();
    /// Window buttons, then the home button, over whatever was shown on the page since.
    void raise();
    void setMaximizedState(bool maximized);
    /// While the wardrobe is open the chips report from there, and from the chat page after.
    void setChipsReportContext(bool inWardrobe);

    WindowControlWidget* windowButtons() const { return m_windowButtons; }
    QPushButton* homeButton() const { return m_homeButton; }
    QLabel* mailBadge() const { return m_mailBadge; }
    WindowBackWidget* backStrip() const { return m_backStrip; }
    MembershipCoinChip* coinChip() const { return m_coinChip; }
    MembershipTokenChip* tokenChip() const { return m_tokenChip; }

signals:
    void minimizeRequested();
    void maximizeRequested();
    void closeRequested();
    /// After the click is reported and the home red dot marked read.
    void homeClicked();

private:
    void onHomeButtonClicked();
    void layoutChips(const QRect& windowButtons);

    QPointer<QWidget> m_page;
    QPointer<RedDotService> m_redDots;
    AgentInfoManager& m_agents;
    WindowControlWidget* m_windowButtons;
    WindowBackWidget* m_backStrip;
    QPushButton* m_homeButton;
    QLabel* m_mailBadge;
    MembershipCoinChip* m_coinChip;
    MembershipTokenChip* m_tokenChip;
};

/// The badge picture with its caption, at `width` x `height` logical pixels.
QPixmap renderMailBadge(int width, int height, int fontPixelSize, double devicePixelRatio);

}
