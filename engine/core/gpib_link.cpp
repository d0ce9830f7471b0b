#include "core/gpib_link.h"

#include "core/dispatcher.h"
#include "gpib/gpib.h"
#include "win/dynamic_library.h"
#include "win/file_kit.h"
#include "win/local_pipe.h"

#include <mutex>
#include <unistd.h>

namespace {

// The pipe of one port slot. The listening descriptor belongs to the slot from the connect on
// (the port thread swaps it for the server's connection), so the record keeps only what names
// the pipe and holds the name: the socket file's path and its lock.
struct gpib_pipe {
    LocalPipeServer server; // listen_fd is -1 once the slot holds the descriptor
    BYTE address;
    bool in_use;
    bool enabled; // the server was told to serve the address
};

gpib_pipe pipes[SCAN_MAX_PORTS];

HMODULE server_module = nullptr;
gpib_server_control_proc server_control = nullptr;
gpib_server_control_proc stand_in = nullptr;
bool stand_in_loaded = false;

std::mutex path_mutex;
std::string server_path_override;

gpib_pipe* pipe_of(const port_slot* slot) {
    const DWORD handle = port_slot_handle(slot);
    return handle == 0 ? nullptr : &pipes[handle - 1];
}

// The name goes while the lock still keeps another engine from creating the pipe anew; a
// listening descriptor not yet handed to the slot goes with it.
void remove_pipe(gpib_pipe* pipe) {
    if (pipe->server.path[0]) RemoveFile(pipe->server.path);
    CloseLocalPipeServer(&pipe->server);
    *pipe = gpib_pipe{};
}

bool server_loaded() {
    return server_control != nullptr;
}

WORD load_server() {
    if (stand_in) {
        server_control = stand_in;
        stand_in_loaded = true;
        return SCAN_OK;
    }
    const std::string path = gpib_link_server_path();
    HMODULE module = path.empty() ? nullptr : LoadLibraryAbsolute(path.c_str());
    if (!module) return ENGINE_ERROR(SCAN_E_GPIB_SERVER);
    // A library without the export is no server: it is never called.
    auto control =
        reinterpret_cast<gpib_server_control_proc>(GetProcAddress(module, GPIB_SERVER_CONTROL_SYMBOL));
    if (!control) {
        FreeLibrary(module);
        return ENGINE_ERROR(SCAN_E_GPIB_SERVER);
    }
    server_module = module;
    server_control = control;
    return SCAN_OK;
}

void unload_server() {
    if (server_module) FreeLibrary(server_module);
    server_module = nullptr;
    server_control = nullptr;
    stand_in_loaded = false;
}

bool valid_address(WORD address) {
    return address >= 1 && address <= 30 && address != 21;
}

} // namespace

WORD gpib_link_connect(port_slot* slot, device*, int* listening_fd) {
    gpib_pipe* pipe = pipe_of(slot);
    if (!pipe || !listening_fd) return ENGINE_ERROR(SCAN_E_SLOT_NOT_IN_USE);
    if (pipe->in_use) gpib_link_close(slot, nullptr); // a connect without a close before it
    // The pipe's name and the server's address must be the same address.
    if (!valid_address(slot->port_number)) return ENGINE_ERROR(SCAN_E_GPIB_ADDRESS);
    const BYTE address = BYTE(slot->port_number);

    if (!gpib::BackendAvailable()) return ENGINE_ERROR(SCAN_E_GPIB_LIBRARY);
    LocalPipeServer server;
    if (!CreateLocalPipeServer(GpibPipeName(address), &server)) return ENGINE_ERROR(SCAN_E_GPIB_PIPE);
    pipe->server = server;
    pipe->address = address;
    pipe->in_use = true;

    if (!server_loaded()) {
        const WORD status = load_server();
        if (status != SCAN_OK) {
            remove_pipe(pipe);
            return status;
        }
    }
    // From here the server connects within about 10 ms; the port thread accepts it.
    *listening_fd = pipe->server.listen_fd;
    pipe->server.listen_fd = -1;
    server_control(address, 255);
    pipe->enabled = true;
    return SCAN_OK;
}

void gpib_link_close(port_slot* slot, device*) {
    gpib_pipe* pipe = pipe_of(slot);
    if (!pipe || !pipe->in_use) return;
    // With the last address off the server thread has ended when this returns.
    if (pipe->enabled && server_control && server_control(pipe->address, 0) == 0) unload_server();
    remove_pipe(pipe);
}

void gpib_link_install() {
    static const port_gpib_link link{gpib_link_connect, gpib_link_close};
    port_set_gpib_link(&link);
}

void gpib_link_unload_server() {
    unload_server();
}

bool gpib_link_server_loaded() {
    return server_module != nullptr || stand_in_loaded;
}

void gpib_link_set_server_path(const char* absolute_path) {
    std::lock_guard hold(path_mutex);
    server_path_override = absolute_path ? absolute_path : "";
}

std::string gpib_link_server_path() {
    {
        std::lock_guard hold(path_mutex);
        if (!server_path_override.empty()) return server_path_override;
    }
    char folder[4096];
    if (!ModuleFolderOf(reinterpret_cast<const void*>(&gpib_link_connect), folder, sizeof folder)) return {};
    return std::string(folder) + "/" + GPIB_SERVER_LIBRARY_NAME;
}

void gpib_link_set_server_stand_in(gpib_server_control_proc control) {
    stand_in = control;
}
