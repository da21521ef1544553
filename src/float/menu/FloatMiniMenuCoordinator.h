#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class VyrPopupBall;
class PopupMiniMenuBar;
class FloatMiniMenuViewModel;

/// Ties the mini menu to the floating ball: hands the shared view model to the ball (which builds
/// its embedded bar), shows a standalone bar at its stored place while the ball is minimized, and
/// turns the menu's requests into ball actions. GUI thread.
namespace lumiaro {
class FloatAnalyticsReporter;
}

class FloatMiniMenuCoordinator : public QObject {
    Q_OBJECT

public:
    FloatMiniMenuCoordinator(VyrPopupBall* ball, QObject* parent);
    ~FloatMiniMenuCoordinator() override;

    FloatMiniMenuViewModel* viewModel() const { return view_model_; }
    /// The standalone bar's volume, microphone and tool card reports go there; may be null.
    void setAnalytics(lumiaro::FloatAnalyticsReporter* reporter);
    PopupMiniMenuBar* miniMenu() const { return mini_menu_; }

    void onMinimizedChanged(bool minimized);
    void onVisibleChanged(bool visible);
    void forceCheck();

    /// Where a standalone bar of `bar`'s size goes: its stored place for the current character,
    /// moved onto its screen, else beside the primary screen's left edge.
    static QPoint placement(const PopupMiniMenuBar& bar);

signals:
    void volumeSwitchToggled(bool enabled);
    void strategyIconClicked();
    /// The function list asks to switch the voice changer on again.
    void startVoiceChangerRequested();

private:
    void ensureMiniMenu();
    void wire();
    void refreshCallHotkeyText();

    QPointer<VyrPopupBall> ball_;
    QPointer<lumiaro::FloatAnalyticsReporter> analytics_;
    QPointer<PopupMiniMenuBar> mini_menu_;
    FloatMiniMenuViewModel* view_model_ = nullptr;
};
