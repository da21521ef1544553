#pragma once

namespace lumiaro {

/// Whether this thread has a current GL context; GL objects are only deleted when it has.
bool hasCurrentGlContext();

}
