#pragma once

namespace testing_support {

/// On a crash, writes the signal and the stack that led to it to standard error before the
/// process dies of it as before, so that a crash in a run far away still names its place.
/// Does nothing under the address sanitizer, which reports crashes itself.
void reportFatalSignals();

}
