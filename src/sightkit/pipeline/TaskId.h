#pragma once

#include <string>

namespace grsdk {

/// A random version-4 UUID that ties one recognition's log lines and stages together.
std::string makeTaskId();

}
