// Halvex: the library's one export, its state, and what happens when it is loaded and unloaded.
#include "ieee_server.h"

#include "gpib/gpib.h"
#include "win/dialogs.h"

#include <cstdio>
#include <type_traits>

namespace {

// Plain statics, nothing on the heap: this library is unloaded and loaded again, and its
// state must go with it.
HalvexState halvex_state;
static_assert(std::is_trivially_destructible_v<HalvexState>);
// One control call at a time, held across the wait for a stopping server. The server thread
// and the notification callback never take it, so that wait cannot block them.
std::mutex control_mutex;

// Set when the library is loaded; the board is set up by the first control call after that,
// outside the dynamic loader's lock (a message box may come up).
bool board_set_up_pending = false;

void SetUpBoard() {
    HalvexState& halvex = Halvex();
    halvex.board_timeout = gpib::T100ms;
    halvex.board_descriptor = gpib::ibfind("GPIB0");
    // Each call in turn; the first that fails stops the set-up.
    gpib::ibsic(halvex.board_descriptor);
    if (!(gpib::ThreadIbsta() & gpib::ERR)) gpib::ibsre(halvex.board_descriptor, 1);
    if (!(gpib::ThreadIbsta() & gpib::ERR)) gpib::ibtmo(halvex.board_descriptor, halvex.board_timeout);
    if (!(gpib::ThreadIbsta() & gpib::ERR)) gpib::ibconfig(halvex.board_descriptor, gpib::IbcAUTOPOLL, 1);
    const int status = gpib::ThreadIbsta();
    if (!(status & gpib::ERR)) return;
    char text[512];
    std::snprintf(text, sizeof text,
                  "An error was encountered initializing the IEEE-488 controller:\n\n\tError:\t%X\n\n"
                  "Make sure the controller is connected and configured with the correct board address.\n\n"
                  "Please check the documentation for your controller for more information on this error.",
                  unsigned(status));
    MessageBoxA(0, text, "IEEE-488 Controller Error", MB_OK | MB_ICONERROR);
}

// Stops the server, if any, and waits until its thread has closed every client. Control lock
// held, state lock not.
void StopServer() {
    CIeeeServer* server;
    {
        std::lock_guard lock(Halvex().mutex);
        server = Halvex().active_server;
    }
    if (!server) return;
    server->Stop();
    {
        std::lock_guard lock(Halvex().mutex);
        Halvex().active_server = nullptr;
    }
    delete server;
}

__attribute__((constructor)) void HalvexLoaded() {
    board_set_up_pending = true;
}

__attribute__((destructor)) void HalvexUnloading() {
    std::lock_guard control(control_mutex);
    StopServer();
}

} // namespace

HalvexState& Halvex() {
    return halvex_state;
}

extern "C" __attribute__((visibility("default"))) BYTE HalvexServerControl(BYTE address, BYTE enable) {
    std::lock_guard control(control_mutex);
    if (board_set_up_pending) {
        board_set_up_pending = false;
        SetUpBoard();
    }

    HalvexState& halvex = Halvex();
    BYTE count;
    {
        std::lock_guard lock(halvex.mutex);
        address %= kGpibAddressCount;
        BYTE& entry = halvex.enable_table[address];
        // Only a change between on and off counts: 255 after 1 is still one address.
        if ((entry != 0) == (enable != 0)) {
            entry = enable;
            return halvex.enabled_count;
        }
        entry = enable;
        if (enable != 0) {
            if (halvex.enabled_count < kGpibAddressCount) ++halvex.enabled_count;
        } else if (halvex.enabled_count > 0) {
            --halvex.enabled_count;
        }
        count = halvex.enabled_count;
        if (count != 0) {
            if (halvex.active_server) {
                halvex.active_server->refresh_event.Set();
            } else {
                halvex.active_server = new CIeeeServer;
                halvex.active_server->Start();
            }
            return count;
        }
    }
    // The last address went off: wait, holding nothing the server thread needs, until the
    // thread has closed every client. Its bus calls give up at once when told to quit, so the
    // wait is short.
    StopServer();
    return count;
}
