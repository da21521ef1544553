#pragma once

#include <QString>

namespace lumiaro {

/// What the strategy window says: on its image page, over a failed medium, and in the failures it
/// tells its owner.
namespace StrategyTexts {

/// The image page with nothing to show.
QString choose();
/// The image page while a medium loads.
QString loading();
/// The cover over a medium that failed, which retries on a click.
QString retry();
/// The player refused the video's address.
QString videoRefused();
/// The image's address is none.
QString imageAddressInvalid();
/// The image did not load, with the image loader's error `code`.
QString imageFailed(int code);
/// The system refused to keep the window out of the task bar, or to apply that, with its `code`.
QString taskbarHidingFailed(int code);
QString toolStyleRefreshFailed(int code);

}

}
