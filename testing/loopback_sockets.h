// Sockets on 127.0.0.1 with ephemeral ports, for tests that stand in for a networked radio.
//
//   LoopbackTcpListener listener;                  // listening, port chosen by the system
//   ConnectRadio("127.0.0.1", listener.Port());    // the code under test connects
//   UniqueFd connection = listener.Accept(1000);   // invalid on time-out
//   ScriptedPeer peer(std::move(connection), script);
//
//   LoopbackUdpPair udp;                            // two sockets connected to each other
//   ScriptedPeer peer(udp.TakeSecond(), script);   // the test talks on one end
//   ... the code under test uses udp.FirstFd() or sends to udp.SecondPort() ...
//
// Every descriptor is non-blocking and close-on-exec. Constructors throw std::system_error
// when the sockets cannot be made.
#pragma once

#include "testing/unique_fd.h"
#include "win/types.h"

#include <cstdint>

class LoopbackTcpListener {
public:
    LoopbackTcpListener();
    std::uint16_t Port() const { return port_; }
    int ListenFd() const { return listener_.Get(); }
    // Waits up to timeoutMs for one incoming connection.
    UniqueFd Accept(DWORD timeoutMs);
    // Stops listening: later connection attempts are refused.
    void Close() { listener_.Reset(); }

private:
    UniqueFd listener_;
    std::uint16_t port_ = 0;
};

// A client connection to 127.0.0.1:port, connected (or invalid) within timeoutMs.
UniqueFd ConnectLoopbackTcp(std::uint16_t port, DWORD timeoutMs = 1000);

// A UDP socket bound to 127.0.0.1 on an ephemeral port; *port receives the port.
UniqueFd OpenLoopbackUdpSocket(std::uint16_t* port);

class LoopbackUdpPair {
public:
    LoopbackUdpPair();
    int FirstFd() const { return first_.Get(); }
    int SecondFd() const { return second_.Get(); }
    std::uint16_t FirstPort() const { return first_port_; }
    std::uint16_t SecondPort() const { return second_port_; }
    // Hand one end over (to a ScriptedPeer, say); the pair keeps only the port number.
    UniqueFd TakeFirst() { return std::move(first_); }
    UniqueFd TakeSecond() { return std::move(second_); }

private:
    UniqueFd first_;
    UniqueFd second_;
    std::uint16_t first_port_ = 0;
    std::uint16_t second_port_ = 0;
};
