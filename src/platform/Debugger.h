#pragma once

namespace platform {

/// True while a debugger or another tracer follows this process.
bool debuggerAttached();

}
