// Library start and stop. The library starts itself when it is loaded (and, for code linked
// statically, on the first dispatch); engine_shutdown is also API instruction 2.
#pragma once

#include "win/types.h"

// The engine's version code; devices store it in VersionCode.
DWORD engine_build_code();

// Once per process, from any thread: creates engine_mutex and fills the timer node pool.
void engine_library_start();
// What the start does; engine_library_start calls it once.
void engine_init();
// Once per process: the port layer's hooks (driver entries, the dial-up wrapper, the GPIB
// link). Device open and reopen call it before they connect a port.
void engine_install_port_hooks();

// Frees every engine, closes every device, stops the engine's threads and the GPIB server,
// and closes the trace. The library stays usable afterwards: later calls find nothing open.
void engine_shutdown();
// engine_shutdown, then frees every timer node, queued or free (library unload).
void engine_release();
