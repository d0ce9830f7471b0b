#include "testing/audio_source_emulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <vector>

namespace {

constexpr int kPeriodMs = 4;
constexpr std::size_t kPcmBlock = 321; // odd: a sample straddles two blocks

} // namespace

AudioSourceEmulator::AudioSourceEmulator() {
    // The engine binds the same port number on its own side, shared.
    socket_ = UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(socket_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kAddress);
    ::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

AudioSourceEmulator::~AudioSourceEmulator() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void AudioSourceEmulator::Start(Kind kind) {
    kind_ = kind;
    thread_ = std::thread([this] { Run(); });
}

std::string AudioSourceEmulator::Received() {
    std::lock_guard lock(mutex_);
    return received_;
}

void AudioSourceEmulator::Run() {
    sockaddr_in engine{};
    engine.sin_family = AF_INET;
    engine.sin_port = htons(port_);
    engine.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::uint32_t stamp = 0;
    std::uint8_t sample_byte = 0;
    while (!stop_) {
        pollfd fd{socket_.Get(), POLLIN, 0};
        if (::poll(&fd, 1, kPeriodMs) > 0) {
            char buffer[512];
            const ssize_t n = ::recv(socket_.Get(), buffer, sizeof buffer, 0);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                received_.append(buffer, std::size_t(n));
            }
        }
        std::vector<std::uint8_t> block;
        if (kind_ == Kind::tentec_packets) {
            block.assign(144, 0);
            block[0] = 0x80;
            block[1] = 0x50;
            ++stamp;
            for (int i = 0; i < 4; ++i)
                block[12 + i] = std::uint8_t(stamp >> (24 - 8 * i));
            for (std::size_t i = 16; i < block.size(); ++i)
                block[i] = std::uint8_t(i);
        } else {
            block.resize(kPcmBlock);
            for (std::uint8_t& b : block)
                b = sample_byte++; // byte n of the stream is n mod 256
        }
        ::sendto(socket_.Get(), block.data(), block.size(), 0, reinterpret_cast<sockaddr*>(&engine),
                 sizeof engine);
        ++sent_;
    }
}
