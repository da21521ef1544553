#pragma once

#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/MiniMenuPopups.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;
class QVariantAnimation;

namespace lumiaro {
class CallModeVolumeService;
class GamePlayAreaView;
namespace buddy {
class BuddyPlayStatus;
}
namespace game {
class GameListManager;
}
class VolumeSliderPopup;
}

/// The small control bar beside the floating character: the call icon, the "more" icon with its
/// action list and, while a known game is around, the play area with its play button. Embedded
/// (a parent given) it lives in the ball's panel; standalone it is a never-activated top-level
/// window that can be dragged and remembers its place per character. GUI thread.
class PopupMiniMenuBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPendingMs = 8000;
    static constexpr int kShrinkMs = 260;
    static constexpr int kHoverMs = 50;
    static constexpr int kTopmostMs = 2000;

    /// Its play area shows the play session of `play` and its game out of `games`; both outlive
    /// the bar.
    PopupMiniMenuBar(FloatMiniMenuViewModel* view_model,
                     const lumiaro::buddy::BuddyPlayStatus& play,
                     lumiaro::game::GameListManager& games,
                     lumiaro::CallModeVolumeService& call_volume, QWidget* parent);
    ~PopupMiniMenuBar() override;

    void setFloatScale(double scale);
    double floatScale() const { return float_scale_; }
    void setFloatMinimized(bool minimized);
    bool floatMinimized() const { return float_minimized_; }
    void applyPlayAreaGeometry(const char* reason);
    bool embedded() const { return embedded_; }

    void hidePopups();
    QList<QRect> visiblePopupRects() const;
    /// What the bar paints: its band and, while it shows, the play area's band. Standalone, only
    /// this takes the pointer; clicks on the transparent rest reach the window below.
    QRegion visibleRegion() const;
    void clampToScreen();
    void startHoverCheck();
    void checkHoverArea();

    /// The top-left, inside the available area `area`, nearest to `wanted` for a bar of this size.
    QPoint clampedPosition(QPoint wanted, const QRect& area) const;

    int layoutState() const;
    QSize combinedSize() const { return {combined_width_, combined_height_}; }
    int barWidth() const { return bar_width_; }
    QRect callIconRect() const;
    QRect moreIconRect() const;
    QString callIconPath() const { return call_icon_path_; }
    bool playButtonPending() const { return play_button_pending_; }
    bool hoverActive() const { return hover_active_; }
    int animatedWidth() const { return animated_width_; }
    QLabel* callIcon() const { return call_icon_; }
    QLabel* moreIcon() const { return more_icon_; }
    QPushButton* playButton() const { return play_button_; }
    lumiaro::GamePlayAreaView* playArea() const { return play_area_; }
    ActionPopup* actionPopup() const { return action_popup_; }
    DialogModePopup* dialogModePopup() const { return dialog_mode_popup_; }

    /// The hover variant of an icon resource ("x.png" → "x_hover.png").
    static QString hoverPath(const QString& path);

    void setPlayButtonPending(bool pending, const char* reason);
    void updateCallIconForMode();
    void updateAppIconForFunctions();

signals:
    void minimizeBtnClicked();
    void hideFloatWindowBtnClicked();
    void openMainWindowBtnClicked();
    void combinedSizeChanged();
    void volumeBtnClicked(int target_voice);
    void micMuteToggled(bool muted);
    void volumeSwitchToggled(bool enabled);
    void strategyIconClicked();
    void toolCardExposed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    /// The second press of a double click is a press; its release clicks nothing.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int dp(double value) const;
    void relayout();
    void placeBadge();
    void startComboShrinkAnim(int from, int to);
    void loadIconToLabel(QLabel* label, const QString& path);
    void setCallIcon(const QString& path);
    void releasePressTalk(const char* log_text);
    void putOnTop();
    void storePosition();
    void onCallIconEnter();
    void onAppIconEnter();
    void onMoreIconEnter();
    void onVolumeBtnEnter();
    QRect volumeButtonRect() const;
    void scheduleDelayedHide();
    QRect topStrip() const;
    QRect barBand() const;
    QRect playAreaBand() const;
    void updateInputRegion();
    QRect globalRect(const QRect& local) const;

    int dialog_mode_cache_ = 0;
    QPointer<FloatMiniMenuViewModel> view_model_;
    lumiaro::CallModeVolumeService& call_volume_;
    bool embedded_ = false;
    bool float_minimized_ = false;
    bool drag_armed_ = false;
    bool drag_moved_ = false;
    bool press_talk_active_ = false;
    /// The left button is down for a double click's second press.
    bool second_press_ = false;
    QPoint drag_offset_;
    QPoint press_pos_;
    QPoint frame_origin_;
    QPoint dialog_popup_origin_;
    QPoint function_popup_origin_;
    QPoint action_popup_origin_;
    QTimer* topmost_timer_ = nullptr;
    QTimer* hover_timer_ = nullptr;
    bool hover_active_ = false;
    QPointer<DialogModePopup> dialog_mode_popup_;
    QPointer<FunctionSelectPopup> function_popup_;
    QPointer<ActionPopup> action_popup_;
    QPointer<lumiaro::VolumeSliderPopup> volume_slider_;
    QLabel* call_icon_ = nullptr;
    QLabel* hotkey_badge_ = nullptr;
    QLabel* function_entry_ = nullptr;
    QLabel* more_icon_ = nullptr;
    lumiaro::GamePlayAreaView* play_area_ = nullptr;
    QPushButton* play_button_ = nullptr;
    bool play_button_pending_ = false;
    QTimer* pending_timer_ = nullptr;
    int bar_width_ = 128;
    int bar_width_dp_ = 128;
    int call_icon_x_ = 11;
    int function_entry_x_ = 132;
    int more_icon_x_ = 169;
    bool more_icon_hovered_ = false;
    int bar_top_ = 0;
    int area_top_ = 0;
    int combined_width_ = 210;
    int combined_height_ = 42;
    double float_scale_ = 1.0;
    QVariantAnimation* shrink_animation_ = nullptr;
    int animated_width_ = -1;
    bool shrink_done_ = false;
    QString call_icon_path_;
    QString function_icon_path_;
    bool call_icon_hovered_ = false;
    bool function_entry_hovered_ = false;
    int last_state_ = 0;
};
