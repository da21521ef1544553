#pragma once

#include <QWidget>

class FloatBallVisibilityToggle;
class QLabel;

namespace lumiaro::botskin {

/// The card with the switch that makes the current skin the computer's wallpaper. The owner
/// keeps the switch's state.
class SkinSyncCard : public QWidget {
    Q_OBJECT

public:
    explicit SkinSyncCard(QWidget* parent = nullptr);

    /// After the owner moved or resized the card.
    void applyScale(double scale);

    FloatBallVisibilityToggle* syncToggle = nullptr;
    QWidget* row() const { return row_; }
    QLabel* textLabel() const { return text_; }

signals:
    void skinSyncToggled(bool checked);

private:
    QLabel* background_ = nullptr;
    QWidget* row_ = nullptr;
    QLabel* text_ = nullptr;
};

}
