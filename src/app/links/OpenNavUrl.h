#pragma once

#include <QString>

namespace lumiaro {

/// The program's one way into its link router: web links open in the browser, in-program links
/// run their route over the host window. `source` is the hot-launch trigger that brought the
/// link. The router's result code (`NavRouter::Result`). GUI thread.
int openNavUrl(const QString& url, int source);

}
