#pragma once

#include <QList>
#include <QWidget>

class EnergyExchangeSelection;
struct EnergyExchangeLook;
class QLabel;
class QPushButton;

/// The energy exchange's quick amounts: a button for each amount the goods recommend that is not
/// negative, off where the balance does not reach, and "全部" for the whole balance. The amount
/// that is selected in an edit with text is drawn chosen.
class EnergyQuickBar : public QWidget {
    Q_OBJECT
public:
    explicit EnergyQuickBar(QWidget* parent);

    /// Replaces the buttons with those of `amounts` against the balance of `selection`.
    void setAmounts(const QList<int>& amounts, const EnergyExchangeSelection& selection);
    /// Whether no button was made yet.
    bool isEmpty() const { return m_buttons.isEmpty(); }
    /// Lays the title and the buttons out inside the bar at `look`'s scale.
    void relayout(const EnergyExchangeLook& look);
    /// Draws each button chosen or not after `selection`.
    void restyle(const EnergyExchangeLook& look, const EnergyExchangeSelection& selection,
                 bool hasText);

signals:
    /// A recommended amount within the balance was clicked.
    void picked(int amount);
    /// "全部" was clicked.
    void allPicked();

private:
    QLabel* m_title = nullptr;
    QList<QPushButton*> m_buttons;
};
