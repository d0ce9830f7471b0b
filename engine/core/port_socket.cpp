// Network ports (TCP and UDP sockets), the GPIB pipe's local socket, and the reads and writes
// of every kind of port.
#include "core/port_io.h"

#include "core/device_wait.h"
#include "core/dispatcher.h"
#include "core/fake_port.h"
#include "core/port_layer.h"
#include "win/local_pipe.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

WORD fail_socket(port_slot* slot, WORD status) {
    ::close(slot->handle);
    slot->handle = -1;
    slot->io = port_io::none;
    return ENGINE_ERROR(status);
}

} // namespace

socket_keepalive socket_keepalive_for(BYTE connection_kind) {
    // The probes fit inside the time-out a wait for the device allows: a quarter of it quiet,
    // then five probes spread over the rest.
    const DWORD timeout_ms = device_wait_timeout(connection_kind, 0, 0);
    constexpr int kProbes = 5;
    socket_keepalive keepalive{};
    keepalive.idle_s = std::max(1, int(timeout_ms / 4000));
    keepalive.interval_s = std::max(1, (int(timeout_ms / 1000) - keepalive.idle_s) / kProbes);
    keepalive.count = kProbes;
    keepalive.user_timeout_ms = unsigned(timeout_ms);
    return keepalive;
}

WORD socket_open(port_slot* slot, const device* dev) {
    const bool stream = slot->socket_type == PORT_SOCKET_STREAM;
    const int fd = ::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return ENGINE_ERROR(SCAN_E_SOCKET_CREATE);
    slot->handle = fd;
    slot->io = stream ? port_io::stream_socket : port_io::datagram_socket;

    const int receive_size = PORT_SOCKET_RECEIVE_BUFFER;
    const int send_size = PORT_SOCKET_SEND_BUFFER;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_size, sizeof receive_size) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send_size, sizeof send_size) != 0)
        return fail_socket(slot, SCAN_E_SOCKET_BUFFERS);

    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(slot->port_number);
    remote.sin_addr.s_addr = slot->ipv4_address;

    if (stream) {
        const int on = 1;
        if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
            return fail_socket(slot, SCAN_E_SOCKET_NODELAY);
        const socket_keepalive keepalive =
            socket_keepalive_for(dev ? dev->ConnectType : BYTE(CONNECT_NETWORK));
        // Best effort, as the buffers' sizes are not: a socket without them still works.
        setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &keepalive.idle_s, sizeof keepalive.idle_s);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &keepalive.interval_s, sizeof keepalive.interval_s);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &keepalive.count, sizeof keepalive.count);
        setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &keepalive.user_timeout_ms,
                   sizeof keepalive.user_timeout_ms);
    } else {
        // The receiver streams to the same port number on our side. Address reuse gives the
        // bind the sharing that a wildcard bind has by default elsewhere: it may sit beside a
        // socket bound to one address with that port (another program's, or a test's peer).
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(slot->port_number);
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            return fail_socket(slot, SCAN_E_SOCKET_BIND);
    }

    // A TCP connect may take many seconds; it is started here and finished by the port thread,
    // so neither the caller nor the engine mutex waits for it.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
        if (!stream || errno != EINPROGRESS) return fail_socket(slot, SCAN_E_SOCKET_CONNECT);
        slot->connecting = 0xFF;
    }
    return SCAN_OK;
}

int socket_finish_connect(port_slot* slot) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(slot->handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    if (error == 0) slot->connecting = 0;
    return error;
}

bool pipe_accept(port_slot* slot) {
    // Only the user's own server may take the instruments' traffic.
    const int connection = AcceptLocalPipeConnection(slot->handle);
    if (connection < 0) return false;
    ::close(slot->handle);
    slot->handle = connection;
    ++slot->handle_generation;
    slot->pipe_listening = 0;
    return true;
}

ssize_t port_io_read(port_slot* slot, BYTE* buffer, DWORD length) {
    ssize_t got;
    do {
        if (slot->io == port_io::serial)
            got = ::read(slot->handle, buffer, length);
        else
            got = ::recv(slot->handle, buffer, length, 0);
    } while (got < 0 && errno == EINTR);
    return got;
}

ssize_t port_io_write(port_slot* slot, const BYTE* data, DWORD length) {
    ssize_t sent;
    do {
        if (slot->io == port_io::serial)
            sent = ::write(slot->handle, data, length);
        else
            sent = ::send(slot->handle, data, length, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent > 0 && slot->io == port_io::fake && slot->fake) slot->fake->RecordWrite(std::size_t(sent));
    return sent;
}

WORD port_resolve_record_host(device* record) {
    const BYTE kind = record->ConnectType;
    if ((kind != CONNECT_NETWORK && kind != CONNECT_NET_DIAL_UP) || record->ipv4_address != 0xFFFFFFFFu ||
        record->host_name[0] == 0)
        return SCAN_OK;
    char host[sizeof record->host_name + 1] = {};
    std::memcpy(host, record->host_name, sizeof record->host_name);
    DWORD address = 0;
    if (port_resolve_host(host, &address) != SCAN_OK) return SCAN_E_HOST_UNRESOLVED;
    record->ipv4_address = address;
    return SCAN_OK;
}

WORD port_resolve_host(const char* host, DWORD* ipv4_address) {
    if (!host || !*host || !ipv4_address) return SCAN_E_HOST_UNRESOLVED;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return SCAN_E_HOST_UNRESOLVED;
    *ipv4_address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return SCAN_OK;
}
