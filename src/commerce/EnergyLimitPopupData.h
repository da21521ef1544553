#pragma once

#include <QMetaType>
#include <QString>

/// What the energy popup shows when the character has run out of energy.
struct EnergyLimitPopupData {
    QString content;
    QString iconUrl;
    QString extraText; ///< left empty by every producer
    int consumeScene = 0;
};

Q_DECLARE_METATYPE(EnergyLimitPopupData)
