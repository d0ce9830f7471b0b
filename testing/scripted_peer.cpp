/*
 * Plays a list of steps against a file descriptor on its own thread and keeps one result for the
 * test to collect. The constructors start the thread, which takes the steps in order, gathers
 * input through poll and read while it waits, and ends at the first failed step or after the last.
 * Finish then stores the result and wakes Wait. A mutex guards what the threads exchange: gathered
 * input, current step, stop flag and result. Stop sets the flag and signals an eventfd that the
 * polls also watch, so a waiting step ends early; the destructor calls it too.
 */
#include "testing/scripted_peer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>

namespace {

// Longer input is cut to its first 256 bytes in both the text and the hex form, and each then ends
// in dots.
constexpr std::size_t kDescribeLimit = 256;
// How long a send may wait for room in the far end's buffer before the step fails.
constexpr std::int64_t kSendTimeoutMs = 2000;

std::int64_t NowMs() {
    using namespace std::chrono;
    // The steady clock keeps deadlines right when the system time is changed during a test.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const char* KindName(PeerStep::Kind kind) {
    switch (kind) {
    case PeerStep::Kind::Expect:
        return "expect";
    case PeerStep::Kind::Send:
        return "send";
    case PeerStep::Kind::Silence:
        return "silence";
    case PeerStep::Kind::Close:
        return "close";
    }
    return "?";
}

} // namespace

std::string BytesOf(std::initializer_list<std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Builds the quoted text and the hex list side by side in one pass. A byte without a printable
// form becomes a two-digit escape: 0x94 gives digits[9] and digits[4], so \x94 in the text and 94
// in the hex.
std::string DescribeBytes(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    const bool cut = bytes.size() > kDescribeLimit;
    if (cut) bytes = bytes.substr(0, kDescribeLimit);
    std::string text = "\"";
    std::string hex = "[";
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and the shifts below would
        // index outside the digit table.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\r':
            text += "\\r";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\t':
            text += "\\t";
            break;
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            if (byte >= 0x20 && byte < 0x7F) {
                text += char(byte);
            } else {
                text += "\\x";
                text += digits[byte >> 4];
                text += digits[byte & 0xF];
            }
        }
        if (hex.size() > 1) hex += ' ';
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    if (cut) {
        text += "...";
        hex += " ...";
    }
    return text + "\" " + hex + "]";
}

PeerScript& PeerScript::Expect(std::string_view bytes, DWORD timeoutMs) {
    steps_.push_back({PeerStep::Kind::Expect, std::string(bytes), timeoutMs});
    return *this;
}

PeerScript& PeerScript::Send(std::string_view bytes, DWORD delayMs) {
    steps_.push_back({PeerStep::Kind::Send, std::string(bytes), delayMs});
    return *this;
}

PeerScript& PeerScript::Silence(DWORD milliseconds) {
    steps_.push_back({PeerStep::Kind::Silence, {}, milliseconds});
    return *this;
}

PeerScript& PeerScript::Close() {
    steps_.push_back({PeerStep::Kind::Close, {}, 0});
    return *this;
}

ScriptedPeer::ScriptedPeer(int fd, PeerScript script, std::function<void()> closeDescriptor)
    : fd_(fd), script_(std::move(script)), close_descriptor_(std::move(closeDescriptor)),
      stop_event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    Start();
}

// fd_ is declared before owned_ and so is initialised first; the number must be read before the
// move hands the descriptor over.
ScriptedPeer::ScriptedPeer(UniqueFd fd, PeerScript script)
    : fd_(fd.Get()), owned_(std::move(fd)), script_(std::move(script)),
      stop_event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    Start();
}

void ScriptedPeer::Start() {
    // Without the event a waiting thread could not be woken, so construction fails here, before a
    // thread exists that would need joining.
    if (!stop_event_) throw std::system_error(errno, std::generic_category(), "eventfd");
    thread_ = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
    Stop();
}

// Sets the flag before signalling, so a thread woken from poll finds it set. Nothing reads the
// event back, so it stays readable and later polls return at once too. The joinable test lets the
// destructor follow an explicit Stop.
void ScriptedPeer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(stop_event_.Get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
}

// Running out of time here does not stop the peer: the answer is a snapshot with finished false,
// and a later call can still get the real result.
PeerResult ScriptedPeer::Wait(DWORD timeoutMs) {
    std::unique_lock lock(mutex_);
    finished_changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [this] { return result_.finished; });
    if (result_.finished) return result_;
    return {false, false,
            "still running at " + StepLabel(current_step_) + "; unconsumed " + DescribeBytes(unconsumed_)};
}

::testing::AssertionResult ScriptedPeer::Passed(DWORD timeoutMs) {
    const PeerResult result = Wait(timeoutMs);
    if (result.passed) return ::testing::AssertionSuccess() << result.message;
    return ::testing::AssertionFailure() << "scripted peer: " << result.message;
}

std::string ScriptedPeer::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::string ScriptedPeer::Unconsumed() const {
    std::lock_guard lock(mutex_);
    return unconsumed_;
}

// Takes no lock, because Wait calls it while holding the mutex, which is not recursive. The index
// counts from 0 and the label from 1; an empty script gives just "step 1 of 0".
std::string ScriptedPeer::StepLabel(std::size_t index) const {
    const auto& steps = script_.Steps();
    std::string label = "step " + std::to_string(index + 1) + " of " + std::to_string(steps.size());
    if (index >= steps.size()) return label;
    const PeerStep& step = steps[index];
    label += " (";
    label += KindName(step.kind);
    if (!step.bytes.empty()) label += " " + DescribeBytes(step.bytes);
    if (step.kind == PeerStep::Kind::Silence) label += " " + std::to_string(step.milliseconds) + " ms";
    return label + ")";
}

// Must be called without the mutex held. Run returns after each failure, also one that SendAll has
// reported, so a result is not overwritten by a later one.
void ScriptedPeer::Finish(bool passed, std::string message) {
    std::lock_guard lock(mutex_);
    result_ = {true, passed, std::move(message)};
    finished_changed_.notify_all();
}

// Reads whatever arrives until `enough` answers true or the deadline passes. Without
// `enough` it simply waits out the time, still collecting input. Answers whether `enough`
// was met; false also when stopped or when the input ended first.
bool ScriptedPeer::WaitForInput(std::int64_t deadlineMs, const std::function<bool()>& enough) {
    for (;;) {
        // Asked before the stop flag and before any read, so bytes left over from an earlier step
        // can meet this one without waiting.
        if (enough && enough()) return true;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return false;
        }
        const bool reading = !descriptor_closed_ && !end_of_input_;
        // No more input can come, so an Expect fails now instead of using up its time-out. A plain
        // wait goes on to its deadline.
        if (enough && !reading) return false;
        // Once the deadline has passed, one last look without waiting, so that bytes which
        // were already there (the thread may have been slow to run) still count.
        const std::int64_t remaining = std::max<std::int64_t>(deadlineMs - NowMs(), 0);
        const bool lastLook = remaining == 0;

        pollfd entries[2] = {{stop_event_.Get(), POLLIN, 0}, {fd_, POLLIN, 0}};
        // Once input has ended only the stop event is polled; a hung-up descriptor would report
        // ready each time and turn the wait into a busy loop. The clamp keeps a long DWORD time
        // within poll's int, and the loop waits again for the rest.
        const int ready = ::poll(entries, reading ? 2 : 1, int(std::min<std::int64_t>(remaining, INT_MAX)));
        // Any event on the descriptor, a hang-up included, goes on to the read, which is what
        // detects the end. A wake-up by the stop event alone loops back to the flag test.
        if (ready <= 0 || !reading || entries[1].revents == 0) {
            if (lastLook) return enough && enough();
            continue;
        }

        char buffer[4096];
        const ssize_t count = ::read(fd_, buffer, sizeof buffer);
        // EAGAIN and EINTR mean nothing was read this time. ECONNREFUSED can be a datagram socket
        // reporting an earlier send that found no listener, so it does not end the input either.
        if (count > 0) {
            std::lock_guard lock(mutex_);
            received_.append(buffer, std::size_t(count));
            unconsumed_.append(buffer, std::size_t(count));
        } else if (count == 0 || (errno != EAGAIN && errno != EINTR && errno != ECONNREFUSED)) {
            // A pty master reads EIO once no slave is open; a socket reads 0 at the far end's close.
            end_of_input_ = true;
        }
        if (lastLook) return enough && enough();
    }
}

// Reports its own failure through Finish, so the caller only has to return on false. The deadline
// covers the whole message, not each partial write.
bool ScriptedPeer::SendAll(const std::string& bytes, std::size_t stepIndex) {
    const std::int64_t deadline = NowMs() + kSendTimeoutMs;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished reader into an EPIPE error instead of a SIGPIPE that would
        // end the test process. A pty is not a socket and answers ENOTSOCK, hence the plain write.
        ssize_t count = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (count < 0 && errno == ENOTSOCK) count = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += std::size_t(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            Finish(false, StepLabel(stepIndex) + ": cannot send: " + std::strerror(errno));
            return false;
        }
        const std::int64_t remaining = deadline - NowMs();
        if (remaining <= 0) {
            Finish(false, StepLabel(stepIndex) + ": the far end took only " + std::to_string(done) + " of " +
                              std::to_string(bytes.size()) + " bytes within " +
                              std::to_string(kSendTimeoutMs) + " ms");
            return false;
        }
        // Waits for room or for Stop, at most until the deadline; input is not read meanwhile.
        pollfd entries[2] = {{stop_event_.Get(), POLLIN, 0}, {fd_, POLLOUT, 0}};
        ::poll(entries, 2, int(remaining));
        if (entries[0].revents != 0) {
            Finish(false, StepLabel(stepIndex) + ": stopped while sending");
            return false;
        }
    }
    return true;
}

void ScriptedPeer::Run() {
    const auto& steps = script_.Steps();
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const PeerStep& step = steps[index];
        {
            std::lock_guard lock(mutex_);
            current_step_ = index;
        }
        auto stopped = [this] {
            std::lock_guard lock(mutex_);
            return stopping_;
        };

        switch (step.kind) {
        case PeerStep::Kind::Expect: {
            const std::string& expected = step.bytes;
            std::size_t difference = std::string::npos;
            // Compares only the part both sides have. With "FA;" expected, "FA" matches so far and
            // waits for more, while "FB;" sets difference to 1 and ends the wait. Reading
            // unconsumed_ without the lock works because this thread is its only writer.
            auto enough = [&] {
                const std::size_t compared = std::min(unconsumed_.size(), expected.size());
                const auto mine =
                    std::mismatch(expected.begin(), expected.begin() + compared, unconsumed_.begin()).first;
                if (mine != expected.begin() + compared) difference = std::size_t(mine - expected.begin());
                return difference != std::string::npos || unconsumed_.size() >= expected.size();
            };
            const bool met = WaitForInput(NowMs() + step.milliseconds, enough);
            const std::string seen = DescribeBytes(unconsumed_);
            // Must come before the test of met, which is also true when the wait ended on a wrong
            // byte.
            if (difference != std::string::npos) {
                Finish(false, StepLabel(index) + ": received " + seen + ", first difference at byte " +
                                  std::to_string(difference));
                return;
            }
            if (met) {
                std::lock_guard lock(mutex_);
                // Takes only the bytes matched: if "FA;IF;" arrived for "FA;", then "IF;" stays
                // for the next Expect.
                unconsumed_.erase(0, expected.size());
                break;
            }
            std::string why;
            if (stopped())
                why = "stopped while waiting";
            else if (descriptor_closed_)
                why = "the descriptor was already closed";
            else if (end_of_input_)
                why = "the other end closed";
            else
                why = "timed out after " + std::to_string(step.milliseconds) + " ms";
            Finish(false, StepLabel(index) + ": " + why + "; received " + seen);
            return;
        }
        case PeerStep::Kind::Send:
        case PeerStep::Kind::Silence:
            // A send's delay and a silence are the same wait; input keeps being collected.
            WaitForInput(NowMs() + step.milliseconds, nullptr);
            // Without a condition WaitForInput answers false for a full wait and for a stop alike,
            // so the flag has to be asked.
            if (stopped()) {
                Finish(false, StepLabel(index) + ": stopped");
                return;
            }
            if (step.kind == PeerStep::Kind::Silence) break;
            // Only a Close step of this script rules out sending; after the far end's input has
            // ended, the send is still tried and reports its own error.
            if (descriptor_closed_) {
                Finish(false, StepLabel(index) + ": the descriptor was already closed");
                return;
            }
            if (!SendAll(step.bytes, index)) return;
            break;
        case PeerStep::Kind::Close:
            if (owned_) {
                owned_.Reset();
            } else if (close_descriptor_) {
                close_descriptor_();
            } else {
                Finish(false, StepLabel(index) + ": no way to close a borrowed descriptor (give a closer)");
                return;
            }
            // From here on waits leave fd_ alone, since the system may give the same number to
            // another file.
            descriptor_closed_ = true;
            break;
        }
    }
    // An empty script comes straight here and passes.
    Finish(true, "all " + std::to_string(steps.size()) + " steps done");
}
