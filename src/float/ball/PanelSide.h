#pragma once

#include <QMetaType>

namespace lumiaro {

/// The side of the avatar on which the ball's panel opens.
enum class PanelSide { Left = 0, Right = 1 };

}

Q_DECLARE_METATYPE(lumiaro::PanelSide)
