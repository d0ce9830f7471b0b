// The emulated radios' common part: the thread on the master end, framing, faults and state.
#include "testing/radio_emulator.h"

#include "testing/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

// Noise that no model takes for a token or a line end.
constexpr char kNoise[] = "!\"$&'()*+,-./:;=?@[\\]^_`{|}~";
// The most of an answer written to the port at once: 33 ms of wire at 19,200 baud.
constexpr std::size_t kWirePieceBytes = 64;

} // namespace

RadioEmulator::RadioEmulator() {
    pty_.DrainAtLineSpeed();
}

RadioEmulator::~RadioEmulator() {
    Stop();
}

void RadioEmulator::Start() {
    thread_ = std::thread([this] { Run(); });
}

void RadioEmulator::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void RadioEmulator::SetFault(Fault fault) {
    std::lock_guard hold(mutex_);
    if (fault == fault_) return;
    previous_fault_ = fault_;
    previous_fault_until_ = pty_.BytesWritten();
    fault_ = fault;
}

void RadioEmulator::SetWireBaud(unsigned baud) {
    std::lock_guard hold(mutex_);
    wire_baud_ = baud;
}

void RadioEmulator::Vanish() {
    std::unique_lock hold(mutex_);
    vanish_ = true;
    if (!thread_.joinable()) {
        pty_.CloseMaster();
        vanished_ = true;
        return;
    }
    changed_.wait_for(hold, std::chrono::seconds(5), [this] { return vanished_; });
}

RadioEmulator::Channel RadioEmulator::Vfo() {
    std::lock_guard hold(mutex_);
    return vfo_;
}

void RadioEmulator::SetVfo(const Channel& vfo) {
    std::lock_guard hold(mutex_);
    vfo_ = vfo;
}

std::optional<RadioEmulator::Channel> RadioEmulator::Memory(int number) {
    std::lock_guard hold(mutex_);
    const auto found = memories_.find(number);
    if (found == memories_.end()) return std::nullopt;
    return found->second;
}

void RadioEmulator::SetMemory(int number, const Channel& channel) {
    std::lock_guard hold(mutex_);
    memories_[number] = channel;
}

void RadioEmulator::SetSignal(std::uint32_t frequency, std::uint8_t level) {
    std::lock_guard hold(mutex_);
    signals_[frequency] = level;
}

std::vector<std::string> RadioEmulator::Commands() {
    std::lock_guard hold(mutex_);
    return commands_;
}

std::vector<std::size_t> RadioEmulator::AnswerSizes() {
    std::lock_guard hold(mutex_);
    return answer_sizes_;
}

std::uint64_t RadioEmulator::BytesHeard() {
    std::lock_guard hold(mutex_);
    return bytes_read_;
}

bool RadioEmulator::WaitForCommands(std::size_t count, DWORD timeout_ms) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                             [&] { return commands_.size() >= count; });
}

bool RadioEmulator::WaitForCommand(const std::string& command, std::size_t from, DWORD timeout_ms,
                                   int times) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] {
        int seen = 0;
        for (std::size_t i = from; i < commands_.size(); ++i)
            if (commands_[i] == command && ++seen >= times) return true;
        return false;
    });
}

std::vector<std::uint32_t> RadioEmulator::Tunes() {
    std::lock_guard hold(mutex_);
    return tunes_;
}

bool RadioEmulator::TakeLine(std::string& input, char terminator, std::string* line) {
    const std::size_t end = input.find(terminator);
    if (end == std::string::npos) return false;
    *line = input.substr(0, end);
    input.erase(0, end + 1);
    return true;
}

void RadioEmulator::DropLeadingLineFeeds(std::string& input) {
    const std::size_t first = input.find_first_not_of('\n');
    input.erase(0, first == std::string::npos ? input.size() : first);
}

bool RadioEmulator::AllDigits(const std::string& text, std::size_t from, std::size_t count) {
    if (text.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

bool RadioEmulator::TakeCommand(std::string& input, std::string* command) {
    DropLeadingLineFeeds(input);
    return TakeLine(input, '\r', command);
}

std::uint64_t RadioEmulator::NowMs() {
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RadioEmulator::Tune(const Channel& channel) {
    vfo_ = channel;
    tunes_.push_back(channel.frequency);
}

std::uint8_t RadioEmulator::LevelAt(std::uint32_t frequency) const {
    const auto found = signals_.find(frequency);
    return found == signals_.end() ? 0 : found->second;
}

std::string RadioEmulator::Disturb(const std::string& answer, Fault fault) const {
    if (answer.empty()) return answer;
    switch (fault) {
    case Fault::none:
        return answer;
    case Fault::silence:
        return {};
    case Fault::garbage: {
        std::string noise;
        for (std::size_t i = 0; i < answer.size(); ++i)
            noise += kNoise[(i * 7) % (sizeof kNoise - 1)];
        return noise;
    }
    case Fault::short_reply: {
        const std::string end = ReplyEnd();
        std::string body = answer;
        if (!end.empty() && body.size() >= end.size() &&
            body.compare(body.size() - end.size(), end.size(), end) == 0)
            body.resize(body.size() - end.size());
        body.resize(body.size() / 2);
        return body + end;
    }
    }
    return answer;
}

void RadioEmulator::Run() {
    std::string input;
    std::uint64_t last_command = NowMs();
    std::chrono::steady_clock::time_point rx_done{};
    // When the last byte the radio sent has reached the port.
    std::chrono::steady_clock::time_point tx_done{};
    while (!stop_) {
        {
            std::lock_guard hold(mutex_);
            if (vanish_) {
                pty_.CloseMaster();
                vanished_ = true;
                changed_.notify_all();
                return;
            }
        }
        const int fd = pty_.MasterFd();
        if (fd < 0) return;
        unsigned baud = 0;
        int quiet_ms = 5;
        {
            std::lock_guard hold(mutex_);
            quiet_ms = std::clamp(UnsolicitedDueMs(), 0, 5);
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, quiet_ms);
        char buffer[256];
        const ssize_t got = ready > 0 && (waiting.revents & POLLIN) ? ::read(fd, buffer, sizeof buffer) : 0;
        // When the last byte read came in.
        auto heard = std::chrono::steady_clock::now();
        if (got > 0) {
            input.append(buffer, std::size_t(got));
            {
                std::lock_guard hold(mutex_);
                bytes_read_ += std::uint64_t(got);
            }
            // The bytes to the radio take their time on the wire too: the radio has the last
            // of them only once every byte before it has come in.
            unsigned rx_baud = 0;
            unsigned sent_baud = 0;
            {
                std::lock_guard hold(mutex_);
                rx_baud = wire_baud_;
                sent_baud = pty_.BaudOfByte(bytes_read_ - 1);
            }
            if (rx_baud != 0) {
                const auto now = std::chrono::steady_clock::now();
                const auto line_free = pty_.LineFreeAt();
                if (sent_baud == rx_baud && line_free != std::chrono::steady_clock::time_point{}) {
                    // The slave sent them at this speed from the moment they were written: they
                    // are in once it has, however late this thread got round to reading them.
                    if (rx_done < line_free) rx_done = line_free;
                } else {
                    if (rx_done < now) rx_done = now;
                    rx_done += std::chrono::microseconds(std::uint64_t(got) * 10 * 1000000 / rx_baud);
                }
                std::this_thread::sleep_until(rx_done);
                heard = rx_done;
            }
        }
        // What goes back, in order: the line's echo of a command comes in as the command goes
        // out and has no wire time of its own; the rest does.
        std::vector<std::pair<std::string, bool>> out; // the bytes, and whether they are an echo
        std::size_t answers_end = 0;                   // the answers to commands come first
        {
            std::lock_guard hold(mutex_);
            std::string command;
            while (TakeCommand(input, &command)) {
                commands_.push_back(command);
                last_command = NowMs();
                // Where the command's last byte stands among all written decides its fault.
                const std::uint64_t command_end = bytes_read_ - input.size();
                const Fault fault = command_end <= previous_fault_until_ ? previous_fault_ : fault_;
                std::string answer = Disturb(Answer(command), fault);
                const std::size_t echo =
                    fault == Fault::none ? std::min(EchoBytes(command), answer.size()) : 0;
                answer_sizes_.push_back(answer.size() - echo);
                if (echo != 0) out.emplace_back(answer.substr(0, echo), true);
                out.emplace_back(answer.substr(echo), false);
            }
            answers_end = out.size();
            out.emplace_back(Disturb(Unsolicited(NowMs() - last_command), fault_), false);
            baud = wire_baud_;
            changed_.notify_all();
        }
        // The radio starts to answer as the command's last byte comes in (once what it sent
        // before is out), not when this thread got round to it: the thread's lateness on a busy
        // machine is no time on the wire.
        std::chrono::steady_clock::time_point sending = std::max(tx_done, heard);
        for (std::size_t part = 0; part < out.size(); ++part) {
            const auto& [bytes, echo] = out[part];
            // A long answer reaches the port as the wire carries it, a piece at a time: the
            // code under test may act on its first bytes (an audio block's header) long
            // before its last have come.
            const std::size_t piece = baud != 0 && !echo ? kWirePieceBytes : bytes.size();
            for (std::size_t at = 0; at < bytes.size(); at += piece) {
                const std::string_view some = std::string_view(bytes).substr(at, piece);
                // The bytes take their time on the wire: the radio is still sending them.
                if (baud != 0 && !echo) {
                    sending += std::chrono::microseconds(some.size() * 10 * 1000000 / baud);
                    tx_done = sending;
                    std::this_thread::sleep_until(sending);
                    // A reply this thread ends after its time, the code under test waits for
                    // the longer: a benchmark tells that time apart from its own.
                    const auto late = std::chrono::steady_clock::now() - sending;
                    if (part < answers_end && at + piece >= bytes.size() && late.count() > 0)
                        late_us_ += std::uint64_t(
                            std::chrono::duration_cast<std::chrono::microseconds>(late).count());
                }
                // The code under test may have the port closed for a while: what cannot be
                // written soon is lost, as on a cable with nobody listening.
                WriteBytes(fd, some, 200);
                if (!echo) bytes_spoken_ += some.size();
            }
        }
    }
}
