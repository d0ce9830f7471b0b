#include "ieee_server.h"

#include "gpib/gpib.h"
#include "win/local_pipe.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The server's pause between passes and its wait for pipes and events.
constexpr DWORD kPassPauseMs = 10;
constexpr int kWaitMs = 10;

void* AddressReference(unsigned address) {
    return reinterpret_cast<void*>(std::uintptr_t(address));
}

void ArmNotification(const CIeeeClient& client) {
    if (client.HasDevice())
        gpib::ibnotify(client.device_descriptor, kNotifyMask, gpib_notify_callback,
                       AddressReference(client.gpib_address));
}

void RaiseThreadPriority() {
    // Above normal needs privileges that a desktop user rarely has; without them the thread
    // simply runs at the normal priority.
    setpriority(PRIO_PROCESS, unsigned(gettid()), -1);
}

} // namespace

void ConvertLineEnds(BYTE* bytes, DWORD count) {
    for (DWORD i = 0; i + 2 < count; ++i) {
        if (bytes[i] == '\r') bytes[i] = '\n';
        if (bytes[i] == '\n') bytes[i] = ';';
    }
}

void WriteClientMessage(CIeeeClient& client, const BYTE* bytes, DWORD count) {
    std::lock_guard lock(client.write_mutex);
    if (client.pipe_handle >= 0 && count > 0) SendLocalPipeMessage(client.pipe_handle, bytes, count);
}

int gpib_notify_callback(int, int status, int, long, void* refData) {
    const unsigned address = unsigned(reinterpret_cast<std::uintptr_t>(refData)) % kGpibAddressCount;
    std::shared_ptr<CIeeeClient> client;
    {
        HalvexState& halvex = Halvex();
        std::lock_guard lock(halvex.mutex);
        if (!halvex.active_server) return 0;
        client = halvex.active_server->FindClient(address);
        if (!client) return 0;
        halvex.active_server->poll_event.Set();
    }
    if ((status & gpib::SRQI) && client->HasDevice()) {
        const std::lock_guard relay(client->relay_mutex);
        char statusByte = 0;
        gpib::ibrsp(client->device_descriptor, &statusByte);
        // A failed poll has no status byte to pass on.
        if (!(gpib::ThreadIbsta() & gpib::ERR)) {
            const BYTE message[2] = {kServiceRequestMark, BYTE(statusByte)};
            WriteClientMessage(*client, message, 2);
        }
    }
    return kNotifyRearmMask;
}

CIeeeServer::CIeeeServer() = default;

CIeeeServer::~CIeeeServer() {
    Stop();
    for (unsigned address = 0; address < kGpibAddressCount; ++address)
        CloseClient(address);
}

void CIeeeServer::Start() {
    thread_ = std::thread([this] { Run(); });
}

void CIeeeServer::Stop() {
    quit_requested_ = true; // breaks off a bus call that waits
    quit_event.Set();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::shared_ptr<CIeeeClient> CIeeeServer::FindClient(unsigned address) {
    std::lock_guard lock(clients_mutex_);
    return clients_[address % kGpibAddressCount];
}

void CIeeeServer::Run() {
    RaiseThreadPriority();
    gpib::SetThreadCancelFlag(&quit_requested_);
    // Each outer pass: a short pause (cut short by quit), then the client set follows the
    // enable table, then the pipes are served until the set must change.
    while (!quit_event.Wait(kPassPauseMs)) {
        const bool complete = RefreshClients();
        if (!ServeClients(complete)) break;
    }
    // Every client goes before the thread ends, so a caller waiting for the end knows that no
    // pipe, device or notification of this server is left.
    for (unsigned address = 0; address < kGpibAddressCount; ++address)
        CloseClient(address);
    gpib::SetThreadCancelFlag(nullptr);
}

bool CIeeeServer::RefreshClients() {
    BYTE table[kGpibAddressCount];
    {
        HalvexState& halvex = Halvex();
        std::lock_guard lock(halvex.mutex);
        std::memcpy(table, halvex.enable_table, sizeof table);
    }
    bool complete = true;
    for (unsigned address = 0; address < kGpibAddressCount && !quit_requested_; ++address) {
        const bool present = FindClient(address) != nullptr;
        if (table[address] && !present) {
            OpenClient(address);
            if (!FindClient(address)) complete = false;
        } else if (!table[address] && present) {
            CloseClient(address);
        }
    }
    return complete;
}

bool CIeeeServer::ServeClients(bool complete) {
    std::vector<pollfd> waits;
    std::vector<unsigned> addresses;
    for (unsigned address = 0; address < kGpibAddressCount; ++address) {
        if (const auto& client = clients_[address]) {
            waits.push_back({client->pipe_handle, POLLIN, 0});
            addresses.push_back(address);
        }
    }
    const std::size_t clientCount = waits.size();
    for (Event* event : {&refresh_event, &poll_event, &quit_event})
        waits.push_back({event->PollDescriptor(), POLLIN, 0});

    for (;;) {
        const int ready = poll(waits.data(), waits.size(), kWaitMs);
        if (ready < 0 && errno != EINTR) return true; // rebuilt after the next pause
        if (quit_event.IsSet()) return false;
        if (ready <= 0) {
            PollClients();
            // An enabled address whose pipe was not there yet is tried again on the next pass;
            // nothing else would end this loop for it.
            if (!complete) return true;
            continue;
        }
        bool rebuild = false;
        for (std::size_t i = 0; i < clientCount; ++i)
            if (waits[i].revents != 0 && !OnClientReadable(addresses[i])) rebuild = true;
        if (quit_event.IsSet()) return false;
        if (rebuild) return true;
        if (refresh_event.IsSet()) {
            refresh_event.Reset();
            return true;
        }
        if (poll_event.IsSet()) PollClients();
    }
}

void CIeeeServer::OpenClient(unsigned address) {
    const int pipe = ConnectLocalPipe(GpibPipeName(address));
    if (pipe < 0) return; // no pipe yet: tried again on the next pass
    auto client = std::make_shared<CIeeeClient>();
    client->pipe_handle = pipe;
    client->gpib_address = BYTE(address);
    client->device_descriptor = gpib::ibdev(0, int(address), 0, Halvex().board_timeout, 1, 0);
    client->device_opened = true;
    {
        // In its slot before notifications are armed, so the callback finds it.
        std::lock_guard lock(clients_mutex_);
        clients_[address] = client;
    }
    // Without a device the client stays: commands still go out by address.
    if (!client->HasDevice()) return;
    gpib::ibtmo(client->device_descriptor, gpib::T3s);
    ArmNotification(*client);
    gpib::ibclr(client->device_descriptor);
}

void CIeeeServer::CloseClient(unsigned address) {
    std::shared_ptr<CIeeeClient> client;
    {
        std::lock_guard lock(clients_mutex_);
        client = std::move(clients_[address % kGpibAddressCount]);
    }
    if (!client) return;
    // Releasing the descriptor stops its notifications and waits out a callback still running,
    // so nothing calls into this library once the server has gone.
    if (client->HasDevice()) gpib::ibonl(client->device_descriptor, 0);
    std::lock_guard lock(client->write_mutex);
    if (client->pipe_handle >= 0) close(client->pipe_handle);
    client->pipe_handle = -1;
}

bool CIeeeServer::OnClientReadable(unsigned address) {
    const std::shared_ptr<CIeeeClient> client = FindClient(address);
    if (!client) return true;
    // Relay every message that is already there.
    while (!quit_requested_) {
        bool truncated = false;
        const long got = ReceiveLocalPipeMessage(client->pipe_handle, client->transfer_buffer,
                                                 kTransferBufferSize, &truncated);
        if (got > 0) {
            // The engine's messages are at most 100 bytes; a longer one is not a command.
            if (truncated) continue;
            client->transfer_count = DWORD(got);
            OnPipeCommand(*client);
            continue;
        }
        if (got < 0 && errno == EAGAIN) return true;
        // End of link (or a socket error, which only a broken link gives): the address stays
        // enabled and the next pass connects again once the engine offers the pipe.
        CloseClient(address);
        return false;
    }
    return true;
}

void CIeeeServer::OnPipeCommand(CIeeeClient& client) {
    const std::lock_guard relay(client.relay_mutex);
    ConvertLineEnds(client.transfer_buffer, client.transfer_count);
    ArmNotification(client);
    gpib::Send(0, gpib::MakeAddr(client.gpib_address, 0), client.transfer_buffer, long(client.transfer_count),
               gpib::DABend);
    if (gpib::ThreadIbsta() & gpib::ERR) return;
    // Bounded by the count: a full 256-byte message leaves no room for a terminator.
    if (std::memchr(client.transfer_buffer, '?', client.transfer_count)) ReadInstrumentReply(client);
}

void CIeeeServer::ReadInstrumentReply(CIeeeClient& client) {
    ArmNotification(client);
    gpib::Receive(0, gpib::MakeAddr(client.gpib_address, 0), client.reply_buffer, kTransferBufferSize,
                  gpib::STOPend);
    if (gpib::ThreadIbsta() & gpib::ERR) return; // time-out or bus error: no reply
    // The bus library's count is not trusted beyond the buffer it filled.
    const long count = std::min<long>(gpib::ThreadIbcntl(), long(kTransferBufferSize));
    if (count > 0) WriteClientMessage(client, client.reply_buffer, DWORD(count));
}

void CIeeeServer::PollClients() {
    poll_event.Reset();
    for (unsigned address = 0; address < kGpibAddressCount && !quit_requested_; ++address) {
        const std::shared_ptr<CIeeeClient> client = FindClient(address);
        if (!client || !client->HasDevice()) continue;
        const std::lock_guard relay(client->relay_mutex);
        char status = 0;
        gpib::ibrsp(client->device_descriptor, &status);
        // Without a fresh status byte an old one would trigger a read again and again.
        if (gpib::ThreadIbsta() & gpib::ERR) continue;
        client->poll_status = BYTE(status);
        if ((client->poll_status & 0x50) == 0x50) ReadInstrumentReply(*client); // RQS and MAV
    }
}
