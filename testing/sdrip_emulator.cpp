#include "testing/sdrip_emulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::string SdripMessage(int type, int code, const std::vector<std::uint8_t>& parameters) {
    const int length = int(parameters.size()) + 4;
    std::string bytes;
    bytes += char(length & 0xFF);
    bytes += char(((length >> 8) & 0x1F) | (type << 5));
    bytes += char(code & 0xFF);
    bytes += char(code >> 8);
    for (std::uint8_t p : parameters)
        bytes += char(p);
    return bytes;
}

void SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 100) < 0) return;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
            continue;
        }
        sent += std::size_t(n);
    }
}

} // namespace

SdripEmulator::SdripEmulator(std::string name) : name_(std::move(name)) {
    // The engine binds the data port on its own side, so the receiver stands on a second
    // loopback address with that port, shared.
    data_ = UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(data_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kDataAddress);
    ::bind(data_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(data_.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    data_port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
}

SdripEmulator::~SdripEmulator() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

std::vector<std::string> SdripEmulator::Items() {
    std::lock_guard lock(mutex_);
    return items_;
}

bool SdripEmulator::WaitForItems(std::size_t count, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (Items().size() >= count) return true;
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 5); // the emulator's own thread fills the list
    }
    return Items().size() >= count;
}

std::uint32_t SdripEmulator::Frequency() {
    std::lock_guard lock(mutex_);
    return frequency_;
}

std::uint32_t SdripEmulator::SampleRate() {
    std::lock_guard lock(mutex_);
    return sample_rate_;
}

int SdripEmulator::RunState() {
    std::lock_guard lock(mutex_);
    return run_state_;
}

void SdripEmulator::SetSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void SdripEmulator::SetChunking(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    chunk_ = bytes;
}

void SdripEmulator::SendData(const std::vector<std::uint16_t>& sequences) {
    sockaddr_in engine{};
    engine.sin_family = AF_INET;
    engine.sin_port = htons(data_port_);
    engine.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (std::uint16_t sequence : sequences) {
        std::vector<std::uint8_t> packet(1028, std::uint8_t(sequence & 0xFF));
        packet[0] = 0x04, packet[1] = 0x84;
        packet[2] = std::uint8_t(sequence), packet[3] = std::uint8_t(sequence >> 8);
        ::sendto(data_.Get(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&engine),
                 sizeof engine);
    }
}

std::string SdripEmulator::Answer(const std::vector<std::uint8_t>& message) {
    const int type = message[1] >> 5;
    const int code = message[2] | message[3] << 8;
    const std::vector<std::uint8_t> p(message.begin() + 4, message.end());
    char text[16];
    std::snprintf(text, sizeof text, "%c %04X", type == 0 ? 'S' : 'R', code);
    std::string logged = text;
    for (std::uint8_t b : p) {
        std::snprintf(text, sizeof text, " %02X", b);
        logged += text;
    }
    items_.push_back(logged);
    if (type == 1) {
        switch (code) {
        case 0x0001: {
            std::vector<std::uint8_t> name(name_.begin(), name_.end());
            name.push_back(0);
            return SdripMessage(0, code, name);
        }
        case 0x0002:
            return SdripMessage(0, code, {'1', '2', '3', 0});
        case 0x0003:
            return SdripMessage(0, code, {0x05, 0x00});
        case 0x0004:
            return p.empty() ? std::string() : SdripMessage(0, code, {p[0], 0x10, 0x00});
        case 0x0005:
            return SdripMessage(0, code, {std::uint8_t(run_state_ == 2 ? 12 : 11)});
        case 0x00B0:
            return SdripMessage(0, code, {0, 0x40, 0x42, 0x0F, 0x00});
        default:
            return std::string("\x02\x00", 2); // not supported
        }
    }
    if (code == 0x0018 && p.size() >= 4) run_state_ = p[1];
    if (code == 0x0020 && p.size() >= 5 && p[0] == 0) frequency_ = U32(p.data() + 1);
    if (code == 0x00B8 && p.size() >= 5) sample_rate_ = U32(p.data() + 1);
    return std::string(message.begin(), message.end());
}

void SdripEmulator::Run() {
    UniqueFd connection;
    std::vector<std::uint8_t> input;
    while (!stop_) {
        if (!connection) {
            connection = listener_.Accept(20);
            input.clear();
            continue;
        }
        pollfd fd{connection.Get(), POLLIN, 0};
        if (::poll(&fd, 1, 20) <= 0) continue;
        std::uint8_t buffer[4096];
        const ssize_t n = ::recv(connection.Get(), buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            connection.Reset();
            continue;
        }
        if (n < 0) continue;
        input.insert(input.end(), buffer, buffer + n);
        std::string answers;
        std::size_t chunk = 0;
        {
            std::lock_guard lock(mutex_);
            while (input.size() >= 4) {
                const std::size_t length = (input[0] | input[1] << 8) & 0x1FFF;
                if (length < 4) {
                    input.erase(input.begin());
                    continue;
                }
                if (input.size() < length) break;
                const std::vector<std::uint8_t> message(input.begin(), input.begin() + long(length));
                input.erase(input.begin(), input.begin() + long(length));
                const std::string answer = Answer(message);
                if (!silent_) answers += answer;
            }
            chunk = chunk_;
        }
        if (chunk == 0) {
            SendAll(connection.Get(), answers);
            continue;
        }
        for (std::size_t at = 0; at < answers.size(); at += chunk)
            SendAll(connection.Get(), answers.substr(at, chunk));
    }
}
