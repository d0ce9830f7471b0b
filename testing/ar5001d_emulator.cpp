// The AR5001D emulator and its network server.
#include "testing/ar5001d_emulator.h"

#include "testing/fd_io.h"
#include "testing/loopback_sockets.h"
#include "testing/pseudo_terminal.h"
#include "testing/unique_fd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct ModeCode {
    std::uint8_t mode;
    const char* code;
};
constexpr ModeCode kModes[] = {
    {0 /* FM */, "00"}, {1 /* AM */, "02"}, {3 /* USB */, "04"}, {4 /* LSB */, "05"}, {5 /* CW */, "06"}};

const char* CodeOfMode(std::uint8_t mode) {
    for (const ModeCode& m : kModes)
        if (m.mode == mode) return m.code;
    return "00";
}

std::uint8_t ModeOfCode(const std::string& code) {
    for (const ModeCode& m : kModes)
        if (code == m.code) return m.mode;
    return 0;
}

bool Digits(const std::string& text, std::size_t at, std::size_t count) {
    if (text.size() < at + count) return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

std::string FieldText(const std::string& text, const char* name, std::size_t length) {
    const std::size_t at = text.find(name);
    if (at == std::string::npos || text.size() < at + std::strlen(name) + length) return {};
    return text.substr(at + std::strlen(name), length);
}

constexpr std::size_t kBandScopeBytes = 163;

} // namespace

Ar5001dEmulator::Ar5001dEmulator() {
    Start();
}

Ar5001dEmulator::~Ar5001dEmulator() {
    stop_server_ = true;
    if (server_.joinable()) server_.join();
    Stop();
}

std::string Ar5001dEmulator::ReplyEnd() const {
    return "\r\n";
}

bool Ar5001dEmulator::TakeCommand(std::string& input, std::string* command) {
    while (!input.empty() && input[0] == '\n')
        input.erase(0, 1);
    return TakeLine(input, '\r', command);
}

std::string Ar5001dEmulator::MemoryLine(int number) const {
    char text[96];
    const auto found = memories_.find(number);
    if (found == memories_.end()) {
        std::snprintf(text, sizeof text, "MX%03d ---", number % 1000);
        return text;
    }
    const Channel& memory = found->second;
    std::snprintf(text, sizeof text, "MX%03d RF%010u ST%06u MD%s AT0%c TMMEMORY  ", number % 1000,
                  memory.frequency, step_, CodeOfMode(memory.mode), memory.attenuator ? '1' : '0');
    return text;
}

std::string Ar5001dEmulator::Status() const {
    if (recalled_ >= 0) return MemoryLine(recalled_);
    char text[96];
    std::snprintf(text, sizeof text, "RF%010u ST%06u MD%s AT0%c", vfo_.frequency, step_,
                  CodeOfMode(vfo_.mode), vfo_.attenuator ? '1' : '0');
    return text;
}

std::string Ar5001dEmulator::Answer(const std::string& command) {
    const std::string end = ReplyEnd();
    if (command == "RX") return Status() + end;
    if (command == "LMX") {
        const std::uint8_t level = LevelAt(vfo_.frequency);
        char text[16];
        std::snprintf(text, sizeof text, "LM%03u.0%c", 140u - level / 2u, level != 0 ? 'P' : ' ');
        return text + end;
    }
    if (command == "FD") {
        std::string block = "FD\r";
        for (std::size_t i = 0; i < kBandScopeBytes; ++i)
            block += char(i);
        return block;
    }
    static const char* const kQueries[][2] = {
        {"AN", "AN10"},         {"AT", "AT00"},          {"AC", "AC0"},   {"IS", "IS+000"}, {"BW", "BW3"},
        {"CW", "CW0"},          {"LP", "LP0"},           {"HP", "HP0"},   {"NR", "NR0"},    {"NB", "NB0"},
        {"LS", "LS000"},        {"WF", "WF+0000000000"}, {"WR", "WR0"},   {"DA", "DA048"},  {"HN", "HN0"},
        {"FP", "FP0010000000"}, {"CN", "CN00"},          {"DC", "DC000"}, {"SC", "SC000"},  {"VL", "VL064"},
    };
    for (const auto& query : kQueries)
        if (command == query[0]) return query[1] + end;
    if (command.size() == 6 && command.compare(0, 2, "MR") == 0 && Digits(command, 2, 4)) {
        recalled_ = std::atoi(command.c_str() + 2);
        const auto found = memories_.find(recalled_);
        if (found != memories_.end()) Tune(found->second);
        return MemoryLine(recalled_) + end;
    }
    if (command == "MQ") {
        if (recalled_ >= 0) memories_.erase(recalled_);
        return end;
    }
    if (command.size() > 7 && command.compare(0, 2, "MX") == 0 && Digits(command, 2, 4)) {
        const std::string frequency = FieldText(command, " RF", 10);
        if (Digits(frequency, 0, 10)) {
            Channel memory;
            memory.frequency = std::uint32_t(std::strtoul(frequency.c_str(), nullptr, 10));
            memory.mode = ModeOfCode(FieldText(command, " MD", 2));
            memory.attenuator = FieldText(command, " AT", 1) == "1";
            memories_[std::atoi(command.c_str() + 2)] = memory;
        }
        return end;
    }
    Channel tuned = vfo_;
    if (command.size() == 12 && command.compare(0, 2, "RF") == 0 && Digits(command, 2, 10)) {
        tuned.frequency = std::uint32_t(std::strtoul(command.c_str() + 2, nullptr, 10));
        recalled_ = -1;
        Tune(tuned);
    } else if (command.size() == 4 && command.compare(0, 2, "MD") == 0) {
        tuned.mode = ModeOfCode(command.substr(2));
        Tune(tuned);
    } else if (command.size() == 3 && command.compare(0, 2, "AT") == 0) {
        tuned.attenuator = command[2] != '0';
        Tune(tuned);
    } else if (command.size() == 8 && command.compare(0, 2, "ST") == 0 && Digits(command, 2, 6)) {
        step_ = unsigned(std::atoi(command.c_str() + 2));
    } else if (command == "VE") {
        recalled_ = -1;
    }
    return end;
}

// ---- The network server --------------------------------------------------------------------

std::uint16_t Ar5001dEmulator::ServeTcp(const std::string& user, const std::string& password) {
    user_ = user;
    password_ = password;
    auto listener = std::make_shared<LoopbackTcpListener>();
    const std::uint16_t port = listener->Port();
    server_ = std::thread([this, listener] { Serve(listener->ListenFd()); });
    return port;
}

void Ar5001dEmulator::DropConnection() {
    drop_ = true;
}

std::vector<std::string> Ar5001dEmulator::LoginLines() {
    std::lock_guard hold(login_mutex_);
    return login_lines_;
}

void Ar5001dEmulator::Serve(int listener) {
    // The radio's side: the serial end the server talks to.
    UniqueFd radio(::open(PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!radio || !MakeTerminalRaw(radio.Get())) return;
    while (!stop_server_) {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 10) <= 0) continue;
        UniqueFd connection(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!connection) continue;
        ++connections_;
        drop_ = false;
        WriteBytes(connection.Get(), "330 user name please\r\n");
        enum class Login { user, password, refused, done } login = Login::user;
        std::string input;
        bool announce = true;
        while (!stop_server_ && !drop_) {
            pollfd fds[2] = {{connection.Get(), POLLIN, 0}, {radio.Get(), POLLIN, 0}};
            if (::poll(fds, 2, 10) <= 0) continue;
            char buffer[512];
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::read(connection.Get(), buffer, sizeof buffer);
                if (got <= 0) break;
                if (login == Login::done) {
                    // The audio stream's announcement follows the first command after the login.
                    if (announce) WriteBytes(connection.Get(), "231 A audio\r\n");
                    announce = false;
                    WriteBytes(radio.Get(), std::string(buffer, std::size_t(got)));
                } else {
                    input.append(buffer, std::size_t(got));
                    std::size_t end;
                    while (login != Login::done && (end = input.find('\r')) != std::string::npos) {
                        std::string line = input.substr(0, end);
                        input.erase(0, end + 1);
                        while (!line.empty() && line[0] == '\n')
                            line.erase(0, 1);
                        {
                            std::lock_guard hold(login_mutex_);
                            login_lines_.push_back(line);
                        }
                        if (login == Login::user && line == "USER " + user_) {
                            login = Login::password;
                            WriteBytes(connection.Get(), "331 password please\r\n");
                        } else if (login == Login::password) {
                            const bool right = line == "PASS " + password_;
                            login = right ? Login::done : Login::refused;
                            WriteBytes(connection.Get(),
                                       right ? "230 logged in\r\n" : "530 login incorrect\r\n");
                        }
                    }
                    if (login == Login::done && !input.empty()) {
                        if (announce) WriteBytes(connection.Get(), "231 A audio\r\n");
                        announce = false;
                        WriteBytes(radio.Get(), input);
                        input.clear();
                    }
                }
            }
            if (login == Login::done && (fds[1].revents & POLLIN)) {
                const ssize_t got = ::read(radio.Get(), buffer, sizeof buffer);
                if (got > 0) WriteBytes(connection.Get(), std::string(buffer, std::size_t(got)));
            }
        }
    }
}
