#pragma once

#include <QMetaType>
#include <QString>

/// What the energy popup shows when the character has run out of energy.
struct EnergyLimitPopupData {
    QString text;
    QString iconUrl;
    QString thirdText; ///< left empty by the chat room
    int consumeScene = 0;
};

Q_DECLARE_METATYPE(EnergyLimitPopupData)
