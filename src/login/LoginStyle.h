#pragma once

#include <QString>

/// Style sheets of the log-in window and its web dialog, one builder for each control's
/// sheet.
namespace LoginStyle {

/// The window's black page, its clear form, its white agreement and remember captions, and the
/// small window buttons it names.
QString page();
/// The page's own minimise and close buttons: a grey under the pointer, and the caption red.
QString minimizeButton();
QString closeButton();

/// The caption over the supported games: white faded to `alpha`.
QString supportGames(int alpha);
/// The web dialog's cover while its page loads.
QString webLoading();

}
