// Halvex's server: one thread relaying the engine's local pipes to instruments on the GPIB bus.
#pragma once

#include "win/sync.h"
#include "win/types.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

inline constexpr unsigned kGpibAddressCount = 32;
inline constexpr DWORD kTransferBufferSize = 256;
// TIMO, RQS and CMPL: armed before every send and receive, so the server hears about the
// completion (and polls at once) as well as about requests for service.
inline constexpr int kNotifyMask = 0x4900;
// What the callback asks for next: time-outs and requests for service.
inline constexpr int kNotifyRearmMask = 0x4800;
inline constexpr BYTE kServiceRequestMark = 0x1B;

// One enabled address: the client end of its pipe and its instrument.
struct CIeeeClient {
    int pipe_handle = -1;      // the local pipe; -1 once closed
    DWORD transfer_count = 0;  // bytes of the last pipe message in transfer_buffer
    int device_descriptor = 0; // from ibdev; negative when it failed
    bool device_opened = false;
    BYTE transfer_buffer[kTransferBufferSize] = {};
    // Replies get their own buffer: a serial poll may find a message while a command is being
    // relayed from transfer_buffer.
    BYTE reply_buffer[kTransferBufferSize] = {};
    BYTE gpib_address = 0;
    BYTE poll_status = 0; // status byte of the last serial poll
    // Replies (server thread) and service requests (notification thread) share the pipe.
    std::mutex write_mutex;
    // Held while a command is relayed and its reply fetched and forwarded, and while a service
    // request is polled and passed on: the request the instrument raises for a reply reaches
    // the engine after that reply, or the driver would act on it before it had the answer.
    std::mutex relay_mutex;

    bool HasDevice() const { return device_opened && device_descriptor >= 0; }
};

class CIeeeServer {
public:
    CIeeeServer();
    ~CIeeeServer();
    CIeeeServer(const CIeeeServer&) = delete;
    CIeeeServer& operator=(const CIeeeServer&) = delete;

    void Start();
    // Sets quit_event and waits for the thread, which closes every client before it ends. The
    // caller must hold nothing that the thread or the notification callback takes.
    void Stop();

    // The client of an address, kept alive for whoever holds it (the notification callback).
    std::shared_ptr<CIeeeClient> FindClient(unsigned address);

    Event refresh_event{true, false}; // the enable table changed
    Event poll_event{true, false};    // the bus reported a status change for some client
    Event quit_event{true, false};    // stop the thread

private:
    void Run();
    // The client set follows the enable table. False when an enabled address has no client
    // (its pipe is not offered yet).
    bool RefreshClients();
    // Serves pipes and polls until the client set must be rebuilt (true) or the thread must
    // end (false). While the set is not `complete` it is rebuilt after each quiet wait.
    bool ServeClients(bool complete);
    void OpenClient(unsigned address);
    void CloseClient(unsigned address);
    // False when the pipe broke and the client was closed.
    bool OnClientReadable(unsigned address);
    void OnPipeCommand(CIeeeClient& client);
    void ReadInstrumentReply(CIeeeClient& client);
    void PollClients();

    std::shared_ptr<CIeeeClient> clients_[kGpibAddressCount];
    std::mutex clients_mutex_; // slots, against the notification callback's look-ups
    std::atomic<bool> quit_requested_{false};
    std::thread thread_;
};

// CR becomes LF, then LF becomes ';', in every byte but the last two: a multi-line command
// reaches the instrument as one line of ';'-separated commands and keeps its closing CR LF.
void ConvertLineEnds(BYTE* bytes, DWORD count);

// One message to the engine, serialised with the client's other writes; errors are ignored.
void WriteClientMessage(CIeeeClient& client, const BYTE* bytes, DWORD count);

// The bus notification callback (see gpib::ibnotify).
int gpib_notify_callback(int ud, int status, int error, long count, void* refData);

// Library-wide state, in halvex.cpp.
struct HalvexState {
    std::mutex mutex; // guards everything below
    BYTE enable_table[kGpibAddressCount] = {};
    BYTE enabled_count = 0;
    CIeeeServer* active_server = nullptr;
    int board_timeout = 0;
    int board_descriptor = -1;
};
HalvexState& Halvex();
