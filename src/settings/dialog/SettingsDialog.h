#pragma once

#include "ui/dialogs/OverlayDialog.h"
#include "ui/page/IPageAnalytics.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace lumiaro {

class SettingsBreadcrumbBar;
namespace settings {
class SettingsHost;
}
class SettingsNavStack;

/// The settings over the host window's page: a centred panel with the tabs on the left, the path
/// of the tab's pages and the pages themselves on the right. Each tab is built when first shown.
class SettingsDialog : public OverlayDialog, public IPageAnalytics {
    Q_OBJECT
    Q_INTERFACES(IPageAnalytics)
public:
    enum Tab { General = 0, BuddyPlay = 1, Shortcuts = 2 };

    static const QStringList& tabTitles();

    /// `host` is what the pages reach above them; it outlives the dialog.
    SettingsDialog(settings::SettingsHost& host, QWidget* parent, int tabIndex);

    /// Nothing for the current tab or a hidden one; a tab outside the list selects no page.
    void switchToTab(int index);
    int currentTab() const { return m_currentTab; }

    PageId pageId() const override { return PageId::SettingPage; }

    QWidget* panel() const { return m_panel; }
    double panelScale() const { return m_panelScale; }
    /// Null until the tab has been shown.
    SettingsNavStack* stackOf(int tab) const;
    SettingsNavStack* currentStack() const { return stackOf(m_currentTab); }
    QWidget* rootPageOf(int tab) const;
    QList<QPushButton*> tabButtons() const { return m_tabButtons; }
    QPushButton* backButton() const { return m_backButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    SettingsBreadcrumbBar* breadcrumb() const { return m_breadcrumb; }

signals:
    void screenPermissionChanged(bool granted);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUI();
    void updateLayout();
    void updateTabButtonStyle(int index, double scale);
    void updateBackButton();
    SettingsNavStack* ensureNavStack(int tab);
    QWidget* createTabPage(int tab);
    void pushSubPage(QWidget* page, const QString& title);
    void closeAndDelete();

    settings::SettingsHost& m_host;
    QWidget* m_panel = nullptr;
    QWidget* m_leftHeader = nullptr;
    QPushButton* m_backButton = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_tabColumn = nullptr;
    QWidget* m_verticalDivider = nullptr;
    QWidget* m_horizontalDivider = nullptr;
    QWidget* m_rightHeader = nullptr;
    SettingsBreadcrumbBar* m_breadcrumb = nullptr;
    QPushButton* m_closeButton = nullptr;
    QStackedWidget* m_pageArea = nullptr;
    QList<QPushButton*> m_tabButtons;
    QList<QPointer<QWidget>> m_rootPages;
    QList<QPointer<SettingsNavStack>> m_stacks;
    int m_currentTab = -1;
    double m_panelScale = 1.0;
    int m_panelRadius = 20;
};

}
