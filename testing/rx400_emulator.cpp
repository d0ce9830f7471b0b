#include "testing/rx400_emulator.h"

#include "engine/scan_records.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct mode_letter {
    char letter;
    std::uint8_t mode;
};
constexpr mode_letter mode_letters[] = {{'A', MOD_AM}, {'U', MOD_USB},  {'L', MOD_LSB},
                                        {'C', MOD_CW}, {'K', MOD_RTTY}, {'F', MOD_FM}};

char Rx400LetterOf(std::uint8_t mode) {
    for (const mode_letter& m : mode_letters)
        if (m.mode == mode) return m.letter;
    return 'F';
}

constexpr int kAudioPeriodMs = 4;

} // namespace

Rx400Emulator::Rx400Emulator() {
    Start();
}

Rx400Emulator::~Rx400Emulator() {
    udp_stop_ = true;
    if (udp_thread_.joinable()) udp_thread_.join();
    Stop();
}

std::string Rx400Emulator::Setting(const std::string& tag) {
    auto lock = LockState();
    auto it = settings_.find(tag);
    return it == settings_.end() ? std::string() : it->second;
}

std::string Rx400Emulator::Answer(const std::string& command) {
    if (command.size() < 3) return {};
    const std::string tag = command.substr(1, 2);
    const std::string value = command.substr(3);
    if (command[0] == '*') {
        if (tag == "F1") {
            Channel tuned = vfo_;
            tuned.frequency = std::uint32_t(std::strtoul(value.c_str(), nullptr, 10));
            Tune(tuned);
        } else if (tag == "C7" && !value.empty()) {
            for (const mode_letter& m : mode_letters)
                if (m.letter == value[0]) vfo_.mode = m.mode;
        } else if (tag == "A0") {
            vfo_.attenuator = value == "1";
        } else if (tag == "C0") {
            memories_[std::atoi(value.c_str())] = vfo_;
        } else if (tag == "C8") {
            auto it = memories_.find(std::atoi(value.c_str()));
            Tune(it != memories_.end() ? it->second : Channel{});
        } else if (tag == "E1") {
            audio_on_ = true;
        } else if (tag == "E0") {
            audio_on_ = false;
        }
        settings_[tag] = value;
        return {};
    }
    if (command[0] != '?') return {};
    const std::uint8_t level = LevelAt(vfo_.frequency);
    const int squelch = settings_.count("S1") ? std::atoi(settings_["S1"].c_str()) : 20;
    char text[40];
    if (tag == "I2") return "I2\r";
    if (tag == "F1") {
        std::snprintf(text, sizeof text, "F1%010u\r", unsigned(vfo_.frequency));
        return text;
    }
    if (tag == "C7") return std::string("C7") + Rx400LetterOf(vfo_.mode) + "\r";
    if (tag == "A0") return std::string("A0") + (vfo_.attenuator ? "1" : "0") + "\r";
    if (tag == "S3") return "S3" + std::to_string(level) + "\r";
    if (tag == "S4") return "S4" + std::to_string(level >= squelch && level != 0 ? 0x80 : 0) + "\r";
    if (tag == "S6") return "S6" + std::to_string(int(level) - 127) + "\r";
    if (tag == "S1") return "S1" + std::to_string(squelch) + "\r";
    auto it = settings_.find(tag);
    return tag + (it != settings_.end() ? it->second : std::string("0")) + "\r";
}

std::uint16_t Rx400Emulator::ServeUdp() {
    // The engine binds the receiver's port number on its own side, so the receiver stands on
    // a second loopback address with that port, shared.
    udp_ = UniqueFd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(udp_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kUdpAddress);
    ::bind(udp_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(udp_.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t port = ntohs(address.sin_port);
    udp_thread_ = std::thread([this] { ServeDatagrams(); });
    return port;
}

void Rx400Emulator::ServeDatagrams() {
    sockaddr_in peer{};
    socklen_t peer_length = 0;
    std::uint32_t sequence = 0;
    std::uint64_t last_audio = NowMs();
    while (!udp_stop_) {
        pollfd fd{udp_.Get(), POLLIN, 0};
        ::poll(&fd, 1, kAudioPeriodMs);
        char buffer[2048];
        sockaddr_in from{};
        socklen_t from_length = sizeof from;
        const ssize_t n = ::recvfrom(udp_.Get(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                                     &from_length);
        std::string replies;
        bool audio = false;
        {
            auto lock = LockState();
            if (n > 0) {
                peer = from;
                peer_length = from_length;
                std::string line;
                for (ssize_t i = 0; i < n; ++i) {
                    if (buffer[i] != '\r') {
                        line += buffer[i];
                        continue;
                    }
                    replies += Answer(line);
                    line.clear();
                }
            }
            audio = audio_on_;
        }
        if (peer_length == 0) continue;
        if (!replies.empty())
            ::sendto(udp_.Get(), replies.data(), replies.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                     peer_length);
        if (audio && NowMs() - last_audio >= kAudioPeriodMs) {
            last_audio = NowMs();
            std::vector<unsigned char> packet(144, 0);
            packet[0] = 0x80;
            packet[1] = 0x50;
            ++sequence;
            for (int i = 0; i < 4; ++i)
                packet[12 + i] = static_cast<unsigned char>(sequence >> (24 - 8 * i));
            for (int i = 16; i < 144; ++i)
                packet[i] = static_cast<unsigned char>(i);
            ::sendto(udp_.Get(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                     peer_length);
            ++audio_sent_;
        }
    }
}
