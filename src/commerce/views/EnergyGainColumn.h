#pragma once

#include "commerce/views/EnergyExchangeLook.h"

#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

/// The energy exchange's right column, built into the exchange section: the title "兑换能量" with
/// the goods' validity, and the box with the energy the selected coins buy, both with the energy
/// badge.
class EnergyGainColumn {
public:
    /// Builds the header and the box as children of `section`, which owns them.
    explicit EnergyGainColumn(QWidget* section);

    void setEnergy(qint64 energy);
    /// An empty validity is hidden.
    void setValidity(const QString& validity);
    /// Lays the column out right of the arrow of side `arrowSide` at (`arrowX`, `arrowY`), its
    /// header's top at `top`.
    void relayout(const EnergyExchangeLook& look, int top, int arrowX, int arrowY, int arrowSide);

private:
    EnergyExchangeLook::ColumnOutline m_outline;
    QLabel* m_validity = nullptr;
    QLabel* m_amount = nullptr;
    QLabel* m_boxBadge = nullptr;
    QPixmap m_badge;
};
