// The AR5001D emulator and its network server.
#include "testing/ar5001d_emulator.h"

#include "testing/fd_io.h"
#include "testing/pseudo_terminal.h"
#include "testing/unique_fd.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace {

// The codes have gaps, so they are kept as text beside the mode instead of serving as a table
// index.
struct ModeCode {
    std::uint8_t mode;
    const char* code;
};
constexpr ModeCode kModes[] = {
    {0 /* FM */, "00"}, {1 /* AM */, "02"}, {3 /* USB */, "04"}, {4 /* LSB */, "05"}, {5 /* CW */, "06"}};

constexpr std::size_t kBandScopeBytes = 163;
constexpr char kStreamPrefix = 'A'; // as the "231" line announces it

} // namespace

// The Deferred constructor does not start the thread. Starting it here, with the object built,
// lets its virtual calls reach this class's overrides.
Ar5001dEmulator::Ar5001dEmulator() : Ar5000Emulator(Deferred{}) {
    Start();
}

Ar5001dEmulator::~Ar5001dEmulator() {
    // The server thread uses this object's members and its port, so it is joined before Stop. Its
    // waits are short, so it soon sees the flag; without a ServeTcp call there is no thread to
    // join.
    stop_server_ = true;
    if (server_.joinable()) server_.join();
    Stop();
}

std::string Ar5001dEmulator::ModeText(std::uint8_t mode) const {
    for (const ModeCode& m : kModes)
        if (m.mode == mode) return m.code;
    return "00";
}

// Compares the whole text, so codes between the listed ones, such as "01" or "03", give no mode.
std::optional<std::uint8_t> Ar5001dEmulator::ModeOf(const std::string& text) const {
    for (const ModeCode& m : kModes)
        if (text == m.code) return m.mode;
    return std::nullopt;
}

std::string Ar5001dEmulator::LevelLine(std::uint8_t level) const {
    char text[16];
    // The number falls as the level rises, by one for every two steps: 0x80 gives 140 - 64 = 76,
    // "LM076.0P", and 0 gives "LM140.0 ". Level 255 still leaves 13, so the unsigned subtraction
    // cannot wrap.
    std::snprintf(text, sizeof text, "LM%03u.0%c", 140u - level / 2u, level != 0 ? 'P' : ' ');
    return text;
}

std::optional<std::string> Ar5001dEmulator::SettingReply(const std::string& command) const {
    static const char* const kQueries[][2] = {
        {"AN", "AN10"},         {"AT", "AT00"},          {"AC", "AC0"},   {"IS", "IS+000"}, {"BW", "BW3"},
        {"CW", "CW0"},          {"LP", "LP0"},           {"HP", "HP0"},   {"NR", "NR0"},    {"NB", "NB0"},
        {"LS", "LS000"},        {"WF", "WF+0000000000"}, {"WR", "WR0"},   {"DA", "DA048"},  {"HN", "HN0"},
        {"FP", "FP0010000000"}, {"CN", "CN00"},          {"DC", "DC000"}, {"SC", "SC000"},  {"VL", "VL064"},
    };
    for (const auto& query : kQueries)
        if (command == query[0]) return std::string(query[1]);
    return std::nullopt;
}

// Only FD is handled here; the other commands go through the base class, which calls back into
// this class's overrides for modes, levels and settings.
std::string Ar5001dEmulator::Answer(const std::string& command) {
    if (command != "FD") return Ar5000Emulator::Answer(command);
    std::string block = "FD\r";
    // The bytes count up from 0 to 162 and so include CR and LF values. A reader has to count the
    // bytes after "FD" and CR instead of looking for a line end, and no line end follows.
    for (std::size_t i = 0; i < kBandScopeBytes; ++i)
        block += char(i);
    return block;
}

// ---- The network server --------------------------------------------------------------------

std::uint16_t Ar5001dEmulator::ServeTcp(const std::string& user, const std::string& password) {
    // Both are set before the thread starts, so Serve can read them without a lock. Call this once
    // per object: assigning to a std::thread that is still joinable ends the program.
    user_ = user;
    password_ = password;
    auto listener = std::make_shared<LoopbackTcpListener>();
    const std::uint16_t port = listener->Port();
    // The thread's copy of the shared pointer keeps the listener alive after this function
    // returns.
    server_ = std::thread([this, listener] { Serve(*listener); });
    return port;
}

void Ar5001dEmulator::DropConnection() {
    // Serve sees the flag on its next pass and closes the connection by leaving the inner loop; it
    // then accepts a new one.
    drop_ = true;
}

std::vector<std::string> Ar5001dEmulator::LoginLines() {
    // The server thread appends while a test reads, so the copy is made under the lock.
    // StreamLines does the same.
    std::lock_guard hold(lines_mutex_);
    return login_lines_;
}

std::vector<std::string> Ar5001dEmulator::StreamLines() {
    std::lock_guard hold(lines_mutex_);
    return stream_lines_;
}

// Serves one connection at a time: login lines are handled here, later commands go to the emulated
// serial port, and what the port answers goes back to the client.
void Ar5001dEmulator::Serve(LoopbackTcpListener& listener) {
    // The radio's side: the serial end the server talks to.
    UniqueFd radio(::open(PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    // Raw mode keeps the terminal from echoing or translating bytes, which would damage CR-ended
    // commands and the binary FD block.
    if (!radio || !MakeTerminalRaw(radio.Get())) return;
    while (!stop_server_) {
        UniqueFd connection = listener.Accept(10);
        if (!connection) continue;
        ++connections_;
        // Clears a drop meant for an earlier connection, which would otherwise end this one at
        // once.
        drop_ = false;
        WriteBytes(connection.Get(), "330 user name please\r\n");
        // Moves from user to password and then to done or refused. A wrong user line gets no
        // answer and leaves the state as it is; after a refusal further lines are logged but not
        // answered.
        enum class Login { user, password, refused, done } login = Login::user;
        std::string input;
        bool announce = true;
        while (!stop_server_ && !drop_) {
            pollfd fds[2] = {{connection.Get(), POLLIN, 0}, {radio.Get(), POLLIN, 0}};
            // A timeout or an interrupted wait goes back to the loop condition, so stop and drop
            // requests are noticed within about 10 ms.
            if (::poll(fds, 2, 10) <= 0) continue;
            char buffer[512];
            // Hang-ups and errors are read as well, so that read returns zero or less and the
            // session ends below.
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::read(connection.Get(), buffer, sizeof buffer);
                if (got <= 0) break;
                input.append(buffer, std::size_t(got));
                std::string line;
                // The radio's own framing: lines ended by CR, the LF after each dropped.
                while (TakeCommand(input, &line)) {
                    if (login != Login::done) {
                        {
                            // The inner block releases the lock before anything is written to the
                            // connection.
                            std::lock_guard hold(lines_mutex_);
                            login_lines_.push_back(line);
                        }
                        if (login == Login::user && line == "USER " + user_) {
                            login = Login::password;
                            WriteBytes(connection.Get(), "331 password please\r\n");
                        } else if (login == Login::password) {
                            const bool right = line == "PASS " + password_;
                            login = right ? Login::done : Login::refused;
                            std::string answer = right ? "230 logged in\r\n" : "530 login incorrect\r\n";
                            // Puts both lines into a single write, so the client can receive the
                            // announcement together with the login reply. Clearing announce
                            // prevents a second one.
                            if (right && stream_with_login_) {
                                answer += "231 A audio\r\n";
                                announce = false;
                            }
                            WriteBytes(connection.Get(), answer);
                        }
                        // Login lines never reach the radio.
                        continue;
                    }
                    // The audio stream's announcement follows the first command after the login.
                    if (announce) WriteBytes(connection.Get(), "231 A audio\r\n");
                    announce = false;
                    // The stream's commands carry its prefix and are the server's own.
                    if (line.size() >= 2 && line[0] == kStreamPrefix && line[1] >= 'a' && line[1] <= 'z') {
                        // The lower-case second letter is what separates these from radio commands
                        // that also begin with A, such as "AT" or "AN".
                        std::lock_guard hold(lines_mutex_);
                        stream_lines_.push_back(line);
                        continue;
                    }
                    // TakeCommand removed the CR, and the emulator at the other end of the port
                    // needs it to recognise the command.
                    WriteBytes(radio.Get(), line + "\r");
                }
            }
            // Until the login is done the radio's output is left unread in the port.
            if (login == Login::done && (fds[1].revents & POLLIN)) {
                const ssize_t got = ::read(radio.Get(), buffer, sizeof buffer);
                // The explicit length keeps zero bytes, with which the data of an FD block begins.
                // Chunks are passed on as read, without regard to line ends.
                if (got > 0) WriteBytes(connection.Get(), std::string(buffer, std::size_t(got)));
            }
        }
    }
}
