#pragma once

#include <string>

namespace test {

/// From now on the process's log lines are kept, for `logText`.
void startLogging();

/// Every line logged since `startLogging`.
std::string logText();

}
