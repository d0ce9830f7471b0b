/*
 * Reads the line on its own thread, gathers command lines and answers them from the script, or
 * collects the bytes as data once a dial has connected. The thread holds mutex_ from the read to
 * the last reply byte, so the accessors see a chunk together with its replies. Take, Answer and
 * Write rely on the caller's lock, and on_connect_ runs under it too, so that callback must not
 * call the accessors.
 */
#include "testing/hayes_modem_emulator.h"

#include "win/clock.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

HayesModem::HayesModem(int fd, ModemScript script, std::function<void()> on_connect)
    : fd_(fd), script_(std::move(script)), on_connect_(std::move(on_connect)), thread_([this] { Run(); }) {}

HayesModem::~HayesModem() {
    // The event's descriptor is in Run's poll, so the thread wakes at once instead of after its
    // 1000 ms.
    stop_.Set();
    thread_.join();
}

std::size_t HayesModem::BytesReceived() {
    std::lock_guard hold(mutex_);
    return received_;
}

std::size_t HayesModem::BytesSent() {
    std::lock_guard hold(mutex_);
    return sent_;
}

std::vector<ModemLine> HayesModem::Lines() {
    std::lock_guard hold(mutex_);
    return lines_;
}

std::vector<std::string> HayesModem::Texts() {
    std::vector<std::string> texts;
    // Lines() locks and returns a copy; taking mutex_ here as well would deadlock.
    for (const ModemLine& line : Lines())
        texts.push_back(line.text);
    return texts;
}

std::vector<DWORD> HayesModem::DialTicks() {
    std::vector<DWORD> ticks;
    for (const ModemLine& line : Lines())
        if (line.text.rfind("ATDT", 0) == 0) ticks.push_back(line.tick);
    return ticks;
}

std::string HayesModem::Data() {
    std::lock_guard hold(mutex_);
    return data_;
}

void HayesModem::SendData(std::string_view bytes) {
    std::lock_guard hold(mutex_);
    Write(bytes);
}

void HayesModem::Run() {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_.PollDescriptor(), POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, 1000) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return;
        if (!(fds[0].revents & POLLIN)) continue;
        std::lock_guard hold(mutex_);
        char buffer[256];
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0) continue;
        received_ += std::size_t(got);
        for (ssize_t i = 0; i < got; ++i)
            Take(buffer[i]);
    }
}

void HayesModem::Take(char c) {
    if (online_) {
        data_.push_back(c);
        // The escape brings the modem back to its command mode.
        if (data_.size() >= 3 && data_.compare(data_.size() - 3, 3, "+++") == 0) {
            // The test looks at the tail of data_, so an escape split over two reads is found too.
            // "abc+++" leaves "abc" as data, and the plus signs begin the next command line.
            online_ = false;
            data_.resize(data_.size() - 3);
            pending_ = "+++";
        }
        return;
    }
    // Dropped so that "\r\n" ends one line, not two.
    if (c == '\n') return;
    if (c != '\r') {
        pending_.push_back(c);
        return;
    }
    lines_.push_back({pending_, GetTickCount()});
    Answer(pending_);
    pending_.clear();
}

void HayesModem::Answer(const std::string& line) {
    // Searched anywhere in the line, because after an escape "+++" stands in front of the next
    // command.
    if (line.find("ATDT") != std::string::npos) {
        const std::vector<std::string>& answers = script_.dial_answers;
        // With two answers, dials 0, 1 and 2 get answers 0, 1 and 1.
        const std::string answer = answers.empty() ? "" : answers[std::min(dials_, answers.size() - 1)];
        ++dials_;
        if (answer.empty()) return;
        if (answer.rfind("CONNECT", 0) == 0) {
            // On line and carrier come before the CONNECT text, so whoever reacts to the text
            // finds both in place.
            online_ = true;
            if (on_connect_) on_connect_();
        }
        Write("\r\n" + answer + "\r\n");
    } else if (script_.answers_commands) {
        Write("\r\nOK\r\n");
    }
}

void HayesModem::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(fd_, bytes.data(), bytes.size());
        // A full non-blocking descriptor counts as a failure too, and the remaining bytes are
        // dropped.
        if (put <= 0) {
            ADD_FAILURE() << "the modem could not answer";
            return;
        }
        sent_ += std::size_t(put);
        bytes.remove_prefix(std::size_t(put));
    }
}
