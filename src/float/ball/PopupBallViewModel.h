#pragma once

#include "float/ball/PanelSide.h"
#include "float/ball/PopupBallModel.h"
#include "float/menu/SpeakingState.h"

#include <QObject>
#include <QRect>

namespace lumiaro {

/// Turns the ball's model into requests for its widgets, and decides the side of its panel.
class PopupBallViewModel : public QObject {
    Q_OBJECT

public:
    explicit PopupBallViewModel(QObject* parent = nullptr);

    PopupBallModel* model() const { return model_; }
    PanelSide panelSide() const { return panel_side_; }

    void showButtonPanel() { model_->setButtonPanelVisible(true); }
    void hideButtonPanel() { model_->setButtonPanelVisible(false); }
    void hideMiniChatPanel() { model_->setMiniChatPanelVisible(false); }
    /// Asks for the panel once more even when the flag is already set.
    void showMiniChatPanel();
    /// Back to the state of a ball that was never used.
    void reset();
    /// `Right` while the panel fits right of `content` inside `available`, else `Left`.
    void updatePanelSide(const QRect& content, int panelWidth, int gap, const QRect& available);

    /// Where the pointer is, and what keeps the panel open, as the ball sees them now.
    struct Hover {
        bool minimized = false;
        /// The pointer is over the avatar, the panel or the menu's popups, or near them.
        bool inside = false;
        /// The wheel zoomed the avatar a moment ago.
        bool zooming = false;
        /// A drag, a shown text, someone speaking or the input's focus holds the panel open.
        bool held = false;
    };
    /// The panel opens while the pointer is near, and closes once it is gone and nothing holds
    /// it; the docked ball and a zoom close it.
    void followHover(const Hover& hover);

public slots:
    void onChatButtonClicked() { emit chatButtonClicked(); }
    void onVoiceButtonClicked();
    void onExpandButtonClicked() { emit expandButtonClicked(); }

signals:
    void requestUpdateButtonPanel(bool visible);
    void requestUpdateMiniChatPanel(bool visible);
    void requestUpdateVideoPanel(bool visible);
    void requestUpdateVoiceIcon(bool active);
    void requestUpdateChatText(const QString& text);
    void requestUpdateSpeakingState(lumiaro::SpeakingState state);
    void requestMinimized(bool minimized);
    void requestUpdateCallActive(bool active);
    void requestUpdateGameRunning(bool running);
    void requestUpdateVoiceChangerActive(bool active);
    void panelSideChanged(lumiaro::PanelSide side);
    void chatButtonClicked();
    void voiceButtonClicked();
    void expandButtonClicked();
    void clicked();
    void doubleClicked();

private:
    PopupBallModel* model_;
    PanelSide panel_side_ = PanelSide::Right;
};

}
