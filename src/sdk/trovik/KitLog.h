#pragma once

namespace Trovik {

/// A line of the kit's own into the program's log, as "[date time.ms] [TrovikDiagnose] message".
void kitLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}
