// The Ten-Tec RX400 as its driver meets it, on a pseudo-terminal and over UDP.
//
// Lines end in a carriage return: '*' sets, '?' asks and is answered with the two-character
// tag and its value ("?F1" -> "F10145500000"). "?I2" identifies the receiver. "*C0nnn" stores
// the VFO in memory nnn and "*C8nnn" recalls it. The levels are those SetSignal gave:
// "?S3" the level, "?S4" bit 0x80 set when it reaches the "S1" squelch, "?S6" level - 127.
//
// ServeUdp() answers datagrams on a loopback port as well (each reply to its sender); after
// "*E1nnnnn" the receiver sends 144-byte audio packets, numbered from 1, every few
// milliseconds until "*E0".
#pragma once

#include "testing/loopback_sockets.h"
#include "testing/radio_emulator.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

class Rx400Emulator : public RadioEmulator {
public:
    Rx400Emulator();
    ~Rx400Emulator() override;

    // Starts answering on a UDP port of kUdpAddress; answers the port.
    static constexpr std::uint32_t kUdpAddress = 0x7F000002; // 127.0.0.2
    std::uint16_t ServeUdp();
    int AudioPacketsSent() const { return audio_sent_.load(); }
    // The last value set with `tag` ("S1", "C3", ...), empty when never set.
    std::string Setting(const std::string& tag);

protected:
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override { return "\r"; }

private:
    void ServeDatagrams();

    std::map<std::string, std::string> settings_;
    bool audio_on_ = false;
    UniqueFd udp_;
    std::atomic<bool> udp_stop_{false};
    std::atomic<int> audio_sent_{0};
    std::thread udp_thread_;
};
