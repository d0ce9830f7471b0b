// The GPIB pipe link: what the port layer does for a device of connection kind 4 (IEEE-488).
// The engine owns the server end of one local message pipe per GPIB address
// ("orvane_ieee_488_%02u" in the user's private runtime folder); the GPIB server library
// libhalvex.so, loaded from the engine's own library folder, connects to it as the client and
// relays each message to the instrument. The port thread then moves the bytes as for any port:
// one pipe message per write, each message read as one receive completion.
//
// connect, in order: a GPIB bus back end must be available (else SCAN_E_GPIB_LIBRARY), the pipe
// is created (else SCAN_E_GPIB_PIPE), the server library is loaded unless it is already
// (else SCAN_E_GPIB_SERVER; a library without HalvexServerControl counts as missing), and the
// server is told to serve the address with HalvexServerControl(address, 255). The listening
// descriptor goes to the port slot, whose port thread accepts the server's connection as the
// first read. close: HalvexServerControl(address, 0), and the library is freed when that
// answers 0 (no address left); then the pipe's name goes.
//
// Everything runs under engine_mutex. The library loads when the first GPIB port connects and
// is freed with the last, or at the library stop.
#pragma once

#include "core/port_layer.h"
#include "win/types.h"

#include <string>

// The server library's one export: (GPIB address, 255 on / 0 off) -> addresses now enabled.
using gpib_server_control_proc = BYTE (*)(BYTE address, BYTE enable);

// The server library's file name, looked for in the engine's own library folder.
inline constexpr const char GPIB_SERVER_LIBRARY_NAME[] = "libhalvex.so";
inline constexpr const char GPIB_SERVER_CONTROL_SYMBOL[] = "HalvexServerControl";

// The port layer's hook for kind 4, installed by the engine's start.
WORD gpib_link_connect(port_slot* slot, device* dev, int* listening_fd);
void gpib_link_close(port_slot* slot, device* dev);
void gpib_link_install();

// Library stop: frees the server library if it is still loaded.
void gpib_link_unload_server();
// The server library is loaded (or the stand-in below is in use).
bool gpib_link_server_loaded();

// The absolute path the server library is loaded from: libhalvex.so beside the engine's own
// code. A test linking the engine statically names the library it built instead (null restores
// the default).
void gpib_link_set_server_path(const char* absolute_path);
std::string gpib_link_server_path();
// Tests: a stand-in for the library's export, "loaded" and "freed" like the library itself but
// without loading anything (null restores the library).
void gpib_link_set_server_stand_in(gpib_server_control_proc control);
