#pragma once

#include <QString>

/// Style sheets of the strategy window, one builder for each control's sheet.
namespace StrategyStyle {

/// The image view, the error text, the bottom bar's separator and the auto-wake caption lifted by
/// `paddingBottom`.
QString image();
QString error();
QString separator();
QString autoWake(int paddingBottom);

}
