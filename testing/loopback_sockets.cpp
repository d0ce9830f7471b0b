/*
 * Makes IPv4 loopback sockets by binding to port 0 and asking the system which port it chose.
 * Setting up a listener or a pair throws on failure, while accepting and connecting give back an
 * invalid descriptor for the test to check. As the sockets are non-blocking, those two wait in
 * WaitReady for at most the caller's time-out.
 */
#include "testing/loopback_sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>

namespace {

sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Has to directly follow the failed call, before anything else changes errno.
[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::uint16_t BoundPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) Fail("getsockname");
    return ntohs(address.sin_port);
}

UniqueFd BoundSocket(int type, std::uint16_t* port) {
    UniqueFd fd(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) Fail("socket");
    const sockaddr_in address = LoopbackAddress(0);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) Fail("bind");
    *port = BoundPort(fd.Get());
    return fd;
}

// Also true when poll reports an error or hang-up, so the caller must still check the outcome.
bool WaitReady(int fd, short events, DWORD timeoutMs) {
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeoutMs == INFINITE ? -1 : int(timeoutMs));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

} // namespace

LoopbackTcpListener::LoopbackTcpListener() {
    listener_ = BoundSocket(SOCK_STREAM, &port_);
    // The system completes connections into this queue before Accept is called, so one thread can
    // connect first and accept afterwards.
    if (::listen(listener_.Get(), 4) != 0) Fail("listen");
}

UniqueFd LoopbackTcpListener::Accept(DWORD timeoutMs) {
    if (!listener_ || !WaitReady(listener_.Get(), POLLIN, timeoutMs)) return UniqueFd();
    return UniqueFd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

UniqueFd ConnectLoopbackTcp(std::uint16_t port, DWORD timeoutMs) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return fd;
    const sockaddr_in address = LoopbackAddress(port);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    // EINPROGRESS is the normal start of a non-blocking connect; the socket turns writable once
    // the attempt is settled.
    if (errno != EINPROGRESS || !WaitReady(fd.Get(), POLLOUT, timeoutMs)) return UniqueFd();
    // Writable does not mean connected: a refused attempt ends the wait as well, and only SO_ERROR
    // tells the two apart.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return UniqueFd();
    return fd;
}

UniqueFd OpenLoopbackUdpSocket(std::uint16_t* port) {
    return BoundSocket(SOCK_DGRAM, port);
}

LoopbackUdpPair::LoopbackUdpPair() {
    first_ = OpenLoopbackUdpSocket(&first_port_);
    second_ = OpenLoopbackUdpSocket(&second_port_);
    // Both sockets must be bound by now, since each connects to the other's port. Once connected
    // they need no address to send, and they receive datagrams from each other only.
    const sockaddr_in to_second = LoopbackAddress(second_port_);
    const sockaddr_in to_first = LoopbackAddress(first_port_);
    if (::connect(first_.Get(), reinterpret_cast<const sockaddr*>(&to_second), sizeof to_second) != 0 ||
        ::connect(second_.Get(), reinterpret_cast<const sockaddr*>(&to_first), sizeof to_first) != 0)
        Fail("connect");
}
