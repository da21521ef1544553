#pragma once

#include "commerce/views/EnergyExchangeLook.h"

#include <QPixmap>
#include <QString>

class QLabel;
class QTextEdit;
class QWidget;

/// The energy exchange's left column, built into the exchange section: the title "支付星币" with
/// the balance, and the box in which the user types the coins, with its placeholder while it is
/// empty, both with the coin badge.
class EnergyPayColumn {
public:
    /// Builds the header and the box as children of `section`, which owns them.
    explicit EnergyPayColumn(QWidget* section);

    QTextEdit* edit() const { return m_edit; }
    void setBalance(int coins);
    void setPlaceholder(const QString& text);
    /// Applies the amount's font at the current scale, and shows the placeholder while the
    /// amount is empty.
    void restyleEdit();
    /// Lays the column out from `left`, left of the arrow of side `arrowSide` at (`arrowX`,
    /// `arrowY`), its header's top at `top`.
    void relayout(const EnergyExchangeLook& look, int left, int top, int arrowX, int arrowY,
                  int arrowSide);

private:
    EnergyExchangeLook::ColumnOutline m_outline;
    QLabel* m_balanceTitle = nullptr;
    QLabel* m_balance = nullptr;
    QTextEdit* m_edit = nullptr;
    QLabel* m_placeholder = nullptr;
    QLabel* m_boxBadge = nullptr;
    QPixmap m_badge;
    int m_amountFontPx = 37;
    int m_placeholderFontPx = 20;
    int m_editHeight = 80;
};
