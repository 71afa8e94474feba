#pragma once
// Whether a debugger is attached to this process.

namespace Platform {

// A tracer is attached (the kernel's TracerPid of this process is not 0).
// False when that cannot be read.
bool IsDebuggerPresent();

}  // namespace Platform
