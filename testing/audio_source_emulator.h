// A receiver's digitised-audio connection, as the audio stream device meets it: UDP from a
// second loopback address (127.0.0.2) to the engine's side of the same port on 127.0.0.1.
// Start() sends, every few milliseconds, either a Ten-Tec 144-byte packet (0x80 0x50, a
// big-endian stamp counting from 1 at 12..15, 128 audio bytes) or a block of 16-bit PCM of
// an odd length; what the engine sends back (the keep-alive "@p_1") is collected.
#pragma once

#include "testing/unique_fd.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class AudioSourceEmulator {
public:
    enum class Kind { tentec_packets, pcm };
    static constexpr std::uint32_t kAddress = 0x7F000002; // 127.0.0.2

    AudioSourceEmulator();
    ~AudioSourceEmulator();
    AudioSourceEmulator(const AudioSourceEmulator&) = delete;
    AudioSourceEmulator& operator=(const AudioSourceEmulator&) = delete;

    std::uint16_t Port() const { return port_; }
    void Start(Kind kind);
    int Sent() const { return sent_.load(); }
    std::string Received();

private:
    void Run();

    UniqueFd socket_;
    std::uint16_t port_ = 0;
    Kind kind_ = Kind::tentec_packets;
    std::atomic<int> sent_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};
