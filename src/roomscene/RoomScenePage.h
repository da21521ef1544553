#pragma once

#include "ui/page/BaseWidget.h"
#include "ui/window/WindowCover.h"

#include <QElapsedTimer>
#include <QPointer>

class AgentInfoManager;
class MembershipCoinChip;
class MembershipTokenChip;
class PassportInfoWidget;
class QQuickWidget;
class QTimer;
class QuickScene;
class CommerceService;
class RedDotService;
class WindowControlWidget;

namespace lumiaro {
class MainWindowManager;
}

namespace lumiaro::roomscene {

class RoomSceneAnalyticsReporter;
class RoomSceneViewModel;
class RoomTopLeftBar;
class SnapshotOverlay;

/// The lobby of the host window: the Qt Quick room filling the page, with native buttons over it
/// (setting, feedback, mailbox; the window's caption buttons) and the passport card on request.
/// It is built on its first show and kept: later shows only refresh what the room shows. While
/// the user drags the window's border the scene is frozen and a scaled snapshot stands in for it,
/// so that the scene renders once per gesture. GUI thread.
class RoomScenePage : public BaseWidget {
    Q_OBJECT
public:
    static constexpr const char* kSceneUrl = "qrc:/Lumiaro/resources/qml/roomscene/RoomScene.qml";
    static constexpr int kResizeEndMs = 3000;
    static constexpr int kOverlayCheckMs = 16;
    static constexpr int kOverlayMaxMs = 400;
    static constexpr int kToastMs = 3000;

    /// The mailbox button follows `redDots`, the balance chips `commerce`, and the reports name
    /// the character from `agents`. `windows` is the navigator that hosts the page and opens the
    /// character selection. All four outlive the page.
    RoomScenePage(MainWindowManager& windows, RedDotService& redDots, AgentInfoManager& agents,
                  CommerceService& commerce, QWidget* parent = nullptr);
    ~RoomScenePage() override;

    void setMailboxRedDot(bool hasRedDot);
    /// Asks for the mailbox dialog over this page, which puts out the mailbox's red dots.
    void openMailbox(bool reportClick);
    /// The same without a click to report, for a link that leads to the mailbox.
    void openMailboxByRoute();
    void setDebugToolsVisible(bool visible);

    PageId pageId() const override;
    ReportParams extraParams() const override;
    void onHostWindowStateChanged() override;

    RoomSceneViewModel* viewModel() const { return m_viewModel; }
    QQuickWidget* quickWidget() const;
    RoomSceneAnalyticsReporter* reporter() const { return m_reporter; }
    RoomTopLeftBar* topLeftBar() const { return m_topLeftBar; }
    WindowControlWidget* windowControls() const { return m_windowControls; }
    MembershipCoinChip* coinChip() const { return m_coinChip; }
    MembershipTokenChip* tokenChip() const { return m_tokenChip; }
    SnapshotOverlay* snapshotOverlay() const { return m_snapshotOverlay; }
    PassportInfoWidget* passportCard() const;
    QWidget* passportMask() const { return m_passportMask.data(); }
    bool isResizeFrozen() const { return m_resizeFrozen; }
    /// The picture of the page left behind, while the first scene has not drawn yet.
    WindowCover* cover() const { return m_cover.data(); }

signals:
    /// The settings dialog, at `tab`, is wanted over the host window.
    void settingsRequested(int tab);
    /// The mailbox dialog is wanted over this page: an open one raised, else a new one shown. The
    /// dialog marks the mailbox's red dots read.
    void mailboxRequested();

protected:
    /// Until the scene is built the page shows what the window showed before it.
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void onHostGeometrySettled() override;

private:
    void enter(const QString& agentId);
    /// False without the Qt Quick plug-in.
    bool initQuickWidget();
    void releaseCoverOnFirstFrame();
    /// True while the first entry waits for the cover to be on the screen before building.
    bool waitForCover();
    void connectViewModel();
    void loadScene();
    void updateRoundedCorner();
    void applyRoundedCorner();
    void ensureTopLeftBar();
    void layoutTopLeftBar();
    void ensureTitleBar();
    void layoutTitleBar();
    void showPassportCard();
    void layoutPassportCard();
    void closePassportCard();
    void closeReportSession();
    void updateAnimations(bool windowActive);
    bool beginResizeFreeze();
    void endResizeFreeze();
    void checkOverlayHide();
    /// Reports the click when asked and asks for the mailbox; throws what its handlers throw.
    void askForMailbox(bool reportClick);

    MainWindowManager& m_windows;
    RedDotService& m_redDots;
    AgentInfoManager& m_agents;
    CommerceService& m_commerce;
    RoomSceneViewModel* m_viewModel = nullptr;
    /// The scene's view, and the scene through it.
    QWidget* m_quickWidget = nullptr;
    QuickScene* m_scene = nullptr;
    RoomSceneAnalyticsReporter* m_reporter;
    bool m_roundedEnabled = true;
    double m_cornerRadius = 8.0;
    bool m_resizeFrozen = false;
    QTimer* m_resizeEndTimer = nullptr;
    SnapshotOverlay* m_snapshotOverlay = nullptr;
    QTimer* m_overlayHideTimer = nullptr;
    QElapsedTimer m_unfreezeClock;
    bool m_scenePainted = false;
    RoomTopLeftBar* m_topLeftBar = nullptr;
    QPointer<PassportInfoWidget> m_passportCard;
    /// What the host window showed before its first scene, until that scene has drawn.
    QPointer<WindowCover> m_cover;
    bool m_waitingForCover = false;
    QPointer<QWidget> m_passportMask;
    WindowControlWidget* m_windowControls = nullptr;
    MembershipCoinChip* m_coinChip = nullptr;
    MembershipTokenChip* m_tokenChip = nullptr;
    bool m_windowFilterInstalled = false;
    bool m_building = false;
};

}
