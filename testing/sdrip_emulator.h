// An SDR-IP (or NetSDR) as its driver meets it: control messages over TCP on a loopback
// listener, sample data over UDP.
//
// Control messages are a little-endian header (bits 0..12 the length, 13..15 the type), an
// item code and its parameters. Requests are answered with the item and its value (0x0001 the
// receiver's name, 0x0004 [id, version], 0x0005 [status], 0x00B0 [0, 32-bit]); sets are echoed
// back as the receiver does. The listener accepts one connection at a time. Answers can be cut
// into pieces or joined with the next one (SetChunking), as TCP may deliver them.
//
// Data: SendData() sends 1028-byte packets numbered as asked from the data address
// (127.0.0.2) to the engine's side of the data port (127.0.0.1), each packet's samples filled
// with the low byte of its number.
#pragma once

#include "testing/loopback_sockets.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SdripEmulator {
public:
    explicit SdripEmulator(std::string name = "SDR-IP");
    ~SdripEmulator();
    SdripEmulator(const SdripEmulator&) = delete;
    SdripEmulator& operator=(const SdripEmulator&) = delete;

    std::uint16_t ControlPort() const { return listener_.Port(); }
    // The data socket's address (127.0.0.2) and port.
    static constexpr std::uint32_t kDataAddress = 0x7F000002;
    std::uint16_t DataPort() const { return data_port_; }

    // Received set and request messages, as "S 0018 01 02 01 10" (type, code, parameters).
    std::vector<std::string> Items();
    bool WaitForItems(std::size_t count, int timeout_ms);
    std::uint32_t Frequency();
    std::uint32_t SampleRate();
    int RunState();

    // No answers at all while set.
    void SetSilent(bool silent);
    // Answers go out in writes of `bytes` bytes (0: each answer in one write).
    void SetChunking(std::size_t bytes);
    // Sends data packets numbered `sequences` to the engine's data port.
    void SendData(const std::vector<std::uint16_t>& sequences);

private:
    void Run();
    std::string Answer(const std::vector<std::uint8_t>& message);

    std::string name_;
    LoopbackTcpListener listener_;
    UniqueFd data_;
    std::uint16_t data_port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> items_;
    std::uint32_t frequency_ = 0;
    std::uint32_t sample_rate_ = 0;
    int run_state_ = 0;
    bool silent_ = false;
    std::size_t chunk_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
