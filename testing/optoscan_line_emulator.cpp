// The OptoScan and OptoCom board on the fake serial port (see the header).
#include "testing/optoscan_line_emulator.h"

#include "engine/core/fake_port.h"
#include "engine/core/port_slot.h"
#include "engine/drivers/icom_opto/optoscan_link.h"

#include <algorithm>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr BYTE kAddress = 0x80;

std::uint32_t ReadBcd5(const std::string& frame, std::size_t at) {
    std::uint32_t hz = 0;
    for (int k = 4; k >= 0; --k) {
        const BYTE b = BYTE(frame[at + std::size_t(k)]);
        hz = hz * 100 + (b >> 4) * 10 + (b & 0x0F);
    }
    return hz;
}

// The port may close its end while the board still talks: that write fails instead of
// raising SIGPIPE, which would end the whole test program.
bool SendBytes(int fd, const void* data, std::size_t size) {
    return ::send(fd, data, size, MSG_NOSIGNAL) >= 0;
}

} // namespace

OptoScanLineEmulator::OptoScanLineEmulator(const std::string& name, bool optocom)
    : optocom_(optocom), port_(std::make_unique<fake_port>(name)), thread_([this] { Run(); }) {
    port_->SetLines(0);
}

OptoScanLineEmulator::~OptoScanLineEmulator() {
    stop_ = true;
    thread_.join();
}

std::string OptoScanLineEmulator::DevicePath() const {
    return port_->DevicePath();
}

void OptoScanLineEmulator::SetSignal(std::uint32_t frequency, std::uint8_t level) {
    std::lock_guard hold(mutex_);
    signals_[frequency] = level;
    if (frequency == frequency_) UpdateLines();
}

std::vector<std::uint32_t> OptoScanLineEmulator::Tunes() {
    std::lock_guard hold(mutex_);
    return tunes_;
}

int OptoScanLineEmulator::FrequencyFrames() {
    std::lock_guard hold(mutex_);
    return frequency_frames_;
}

int OptoScanLineEmulator::FastSwitches() {
    std::lock_guard hold(mutex_);
    return fast_switches_;
}

std::vector<std::string> OptoScanLineEmulator::Frames() {
    std::lock_guard hold(mutex_);
    return frames_;
}

unsigned OptoScanLineEmulator::PortSpeed() const {
    const termios settings = port_->Settings();
    const speed_t speed = cfgetospeed(&settings);
    return speed == B19200 ? 19200 : speed == B38400 ? 38400 : speed == B9600 ? 9600 : 0;
}

void OptoScanLineEmulator::SetStreamWords(std::vector<std::uint8_t> bytes) {
    std::lock_guard hold(mutex_);
    stream_ = std::move(bytes);
}

int OptoScanLineEmulator::StreamRepeats() {
    std::lock_guard hold(mutex_);
    return stream_repeats_;
}

void OptoScanLineEmulator::SetTalkGroup(std::uint32_t frequency, std::uint16_t id) {
    std::lock_guard hold(mutex_);
    talk_groups_[frequency] = id;
}

int OptoScanLineEmulator::TalkGroupReports() {
    std::lock_guard hold(mutex_);
    return talk_group_reports_;
}

void OptoScanLineEmulator::UseModem() {
    std::lock_guard hold(mutex_);
    modem_ = true;
    UpdateLines();
}

std::vector<std::string> OptoScanLineEmulator::ModemLines() {
    std::lock_guard hold(mutex_);
    return modem_lines_;
}

bool OptoScanLineEmulator::BehindModem() {
    std::lock_guard hold(mutex_);
    return modem_;
}

// Under mutex_. Carrier detect is the board's squelch; behind a modem it is the modem's
// carrier, with clear-to-send and data-set-ready on.
void OptoScanLineEmulator::UpdateLines() {
    if (modem_) {
        port_->SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON | (online_ ? PORT_LINE_DCD_ON : 0));
        return;
    }
    const auto level = signals_.find(frequency_);
    port_->SetLines(level != signals_.end() && level->second != 0 ? PORT_LINE_DCD_ON : 0);
}

// Under mutex_.
void OptoScanLineEmulator::TuneTo(std::uint32_t hz) {
    frequency_ = hz;
    tunes_.push_back(hz);
    UpdateLines();
}

std::string OptoScanLineEmulator::Answer(const std::string& frame) {
    const std::string echo = "\xFE\xFE" + frame + "\xFD";
    if (frame.size() < 3 || BYTE(frame[0]) != kAddress) return echo;
    const std::string reply = std::string("\xFE\xFE\xE0", 3) + char(kAddress);
    std::lock_guard hold(mutex_);
    frames_.push_back(frame);
    const BYTE command = BYTE(frame[2]);
    if (command == 0x00 || command == 0x05) {
        if (frame.size() < 8) return echo;
        ++frequency_frames_;
        TuneTo(ReadBcd5(frame, 3));
        return command == 0x05 ? echo + reply + "\xFB\xFD" : echo;
    }
    if (command == 0x03) {
        std::string bcd;
        for (std::uint32_t hz = frequency_, k = 0; k < 5; ++k, hz /= 100)
            bcd += char(((hz % 100 / 10) << 4) | (hz % 10));
        return echo + reply + "\x03" + bcd + "\xFD";
    }
    if (command == 0x15) return echo + reply + std::string("\x15\x02\x00\x50\xFD", 5);
    if (command != 0x7F || frame.size() < 4) return echo + reply + "\xFB\xFD";
    switch (BYTE(frame[3])) {
    case 0x05:
        // The OptoCom adds its decoder-mode byte.
        return echo + reply + std::string("\x7F\x05\x01\x02\x00", 5) +
               (optocom_ ? std::string(1, char(decoder_mode_)) : "") + "\xFD";
    case 0x11:
        if (frame.size() >= 5) decoder_mode_ = BYTE(frame[4]);
        return echo + reply + "\xFB\xFD";
    case 0x09:
        return echo + reply + std::string("\x7F\x09", 2) + (optocom_ ? "PTC" : "535") + "\x15\x11\xFD";
    case 0x37: {
        if (frame.size() < 6) return echo + reply + "\xFA\xFD";
        // The key both ends derive from the challenge and this answer.
        const BYTE challenge[2] = {BYTE(frame[4]), BYTE(frame[5])};
        const BYTE answer[3] = {0x11, 0x22, 0x33};
        link_selector_ = optoscan_link_selector(challenge);
        link_index_ = challenge[1];
        link_key_ = optoscan_link_key(answer, link_selector_, link_index_);
        link_sequence_ = 0;
        linked_ = true;
        return echo + reply + std::string("\x7F\x37\x11\x22\x33\xFD", 6);
    }
    case 0x0E: // the board answers nothing to a preload
        if (frame.size() >= 9) {
            preload_ = ReadBcd5(frame, 4);
            preloaded_ = true;
        }
        return echo;
    default:
        return echo + reply + "\xFB\xFD";
    }
}

// The modem in front of the board: off line it answers each command line (OK, CONNECT to a
// dial) and takes it off `input`; on line it passes the bytes on until the escape.
std::string OptoScanLineEmulator::ModemTake(std::string& input) {
    std::lock_guard hold(mutex_);
    if (!modem_) return {};
    if (online_) {
        const std::size_t escape = input.find("+++");
        if (escape == std::string::npos) return {};
        online_ = false;
        UpdateLines();
        modem_pending_ = input.substr(escape);
        input.erase(escape);
    } else {
        modem_pending_ += input;
        input.clear();
    }
    std::string answers;
    for (std::size_t end = modem_pending_.find('\r'); end != std::string::npos;
         end = modem_pending_.find('\r')) {
        std::string line = modem_pending_.substr(0, end);
        modem_pending_.erase(0, end + 1);
        line.erase(0, line.find_first_not_of('\n'));
        modem_lines_.push_back(line);
        if (line.find("ATDT") != std::string::npos) {
            online_ = true;
            UpdateLines();
            input += modem_pending_; // what follows the dial is the board's
            modem_pending_.clear();
            return answers + "\r\nCONNECT 9600\r\n";
        }
        answers += "\r\nOK\r\n";
    }
    return answers;
}

// A scrambled 7F 36 report of the talk group on the tuned channel, every 250 ms while the
// channel carries one and the decoder runs in its Motorola mode; empty otherwise.
std::string OptoScanLineEmulator::TalkGroupFrame() {
    std::lock_guard hold(mutex_);
    const auto group = talk_groups_.find(frequency_);
    const auto now = std::chrono::steady_clock::now();
    if (!optocom_ || !linked_ || decoder_mode_ != 5 || group == talk_groups_.end() || now < report_due_ ||
        signals_[frequency_] == 0)
        return {};
    report_due_ = now + std::chrono::milliseconds(250);
    ++talk_group_reports_;
    const std::uint16_t id = group->second;
    BYTE payload[] = {0x00, BYTE(id >> 12 & 15), BYTE(id >> 8 & 15), BYTE(id >> 4 & 15),
                      BYTE(link_sequence_++ & 0x7F)};
    optoscan_descramble(payload, int(sizeof payload), &link_key_, &link_index_, link_selector_);
    return std::string("\xFE\xFE\xE0", 3) + char(kAddress) + "\x7F\x36" +
           std::string(reinterpret_cast<const char*>(payload), sizeof payload) + "\xFD";
}

// The time `bytes` take on the line at the port's speed (10 bits a byte).
std::chrono::microseconds OptoScanLineEmulator::WireTime(std::size_t bytes) const {
    const termios settings = port_->Settings();
    const speed_t speed = cfgetospeed(&settings);
    const long baud = speed == B19200 ? 19200 : speed == B38400 ? 38400 : 9600;
    return std::chrono::microseconds(long(bytes) * 10'000'000L / baud);
}

void OptoScanLineEmulator::Run() {
    std::string input;
    bool rts = port_->Rts();
    auto stream_due = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point rx_done{};
    while (!stop_) {
        const int fd = port_->PeerFd();
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, 1);
        char buffer[256];
        const ssize_t got = ready > 0 ? ::read(fd, buffer, sizeof buffer) : 0;
        // A toggle made before the bytes just read were written is taken before them.
        if (port_->Rts() != rts) {
            rts = port_->Rts();
            std::lock_guard hold(mutex_);
            if (preloaded_) {
                ++fast_switches_;
                preloaded_ = false;
                TuneTo(preload_);
            }
        }
        if (optocom_ && port_->Dtr() && !BehindModem()) {
            // The stream replaces the board's answers; its words follow one another at the
            // line's speed. (Behind a modem, the port's DTR is the modem's.)
            std::vector<std::uint8_t> words;
            {
                std::lock_guard hold(mutex_);
                words = stream_;
            }
            input.clear();
            const auto now = std::chrono::steady_clock::now();
            if (words.empty() || now < stream_due) continue;
            // Counted before the bytes go: the receiver may act on a pass before this thread
            // runs again, and a count that lagged the pass would undercount what it could see.
            {
                std::lock_guard hold(mutex_);
                ++stream_repeats_;
            }
            if (!SendBytes(fd, words.data(), words.size())) {
                std::lock_guard hold(mutex_);
                --stream_repeats_;
                continue;
            }
            stream_due = now + WireTime(words.size());
            continue;
        }
        const std::string id_frame = TalkGroupFrame();
        if (!id_frame.empty()) {
            std::this_thread::sleep_for(WireTime(id_frame.size()));
            if (!SendBytes(fd, id_frame.data(), id_frame.size())) continue;
        }
        if (got <= 0) continue;
        input.append(buffer, std::size_t(got));
        // The bytes to the board take their time on the wire: it has the last of them only once
        // every byte before it has come in.
        const auto now = std::chrono::steady_clock::now();
        if (rx_done < now) rx_done = now;
        rx_done += WireTime(std::size_t(got));
        std::this_thread::sleep_until(rx_done);
        const std::string modem_answer = ModemTake(input);
        if (!modem_answer.empty() && !SendBytes(fd, modem_answer.data(), modem_answer.size())) continue;
        for (;;) {
            const std::size_t start = input.find("\xFE\xFE");
            const std::size_t end = input.find('\xFD', start == std::string::npos ? 0 : start);
            if (start == std::string::npos || end == std::string::npos) break;
            std::size_t body = start + 2;
            while (body < end && input[body] == '\xFE')
                ++body;
            std::string frame = input.substr(body, end - body);
            input.erase(0, end + 1);
            // The echo comes in as the frame goes out; the board's answer then takes its own
            // time on the wire.
            const std::string out = Answer(frame);
            const std::size_t echo = std::min(frame.size() + 3, out.size());
            if (!SendBytes(fd, out.data(), echo)) break;
            if (out.size() == echo) continue;
            std::this_thread::sleep_for(WireTime(out.size() - echo));
            if (!SendBytes(fd, out.data() + echo, out.size() - echo)) break;
        }
    }
}
