#pragma once

#include <QString>

/// Style sheets of the log-in window and its web dialog, one builder for each control's
/// sheet.
namespace LoginStyle {

/// The caption over the supported games: white faded to `alpha`.
QString supportGames(int alpha);
/// The web dialog's cover while its page loads.
QString webLoading();

}
