#pragma once

#include "float/menu/FloatMiniMenuViewModel.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;

/// What the three small lists above the mini menu share: a top-level, never-activated window
/// painted in code, rows of 28 px and a hide 150 ms after the pointer leaves. GUI thread.
class MiniMenuPopupBase : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 28;
    static constexpr int kHideDelayMs = 150;

    int hoveredRow() const { return hovered_row_; }
    void hideWithDelay();

protected:
    MiniMenuPopupBase(const char* tag, int right_margin);

    /// Moves the corner inside the available area of its screen, then shows the popup.
    void showAtCorner(QPoint corner);
    virtual int shownRows() const = 0;
    void paintBackground(class QPainter& painter) const;
    void paintHighlight(QPainter& painter, int row, int width) const;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    const char* tag_;
    int right_margin_;
    QTimer* hide_timer_ = nullptr;
    int hovered_row_ = -1;
};

/// The list above the "more" icon: expand or collapse the pet, hide it, open the application.
class ActionPopup : public MiniMenuPopupBase {
    Q_OBJECT

public:
    struct Item {
        QString iconPath;
        QString text;
        bool enabled = true;
    };

    ActionPopup();
    void setItems(QList<Item> items) { items_ = std::move(items); }
    const QList<Item>& items() const { return items_; }
    /// Shows the list with its bottom-left near `anchor` (global); nothing without items.
    void showAt(QPoint anchor);

signals:
    void actionTriggered(int index);

protected:
    int shownRows() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QList<Item> items_;
};

/// The choice above the call icon between a voice call and push-to-talk, with their hotkeys.
class DialogModePopup : public MiniMenuPopupBase {
    Q_OBJECT

public:
    explicit DialogModePopup(FloatMiniMenuViewModel* view_model);
    void showAt(QPoint anchor);
    QString voiceCallText() const { return voice_call_text_; }
    QString pressTalkText() const { return press_talk_text_; }
    void refreshHotkeyTexts();

protected:
    int shownRows() const override { return 2; }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<FloatMiniMenuViewModel> view_model_;
    int mode_ = 0;
    QString voice_call_text_;
    QString press_talk_text_;
};

/// Ending or starting again the voice changer and the mouth substitute.
class FunctionSelectPopup : public MiniMenuPopupBase {
    Q_OBJECT

public:
    explicit FunctionSelectPopup(FloatMiniMenuViewModel* view_model);
    void showAt(QPoint anchor);
    void updateButtonVisibility();
    bool mouthRowShown() const { return mouth_active_ || mouth_offered_; }
    bool voiceRowShown() const { return voice_active_ || voice_offered_; }

protected:
    int shownRows() const override { return int(mouthRowShown()) + int(voiceRowShown()); }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void syncState();

    QPointer<FloatMiniMenuViewModel> view_model_;
    bool voice_active_ = false;
    bool mouth_active_ = false;
    bool voice_offered_ = false;
    bool mouth_offered_ = false;
    QPixmap mouth_icon_;
    QPixmap voice_icon_;
};
