// What a memory transfer cannot be faster than, and how near a run comes to it: the bytes on
// the wire both ways at the line's speed (in the port's frame to the radio, in 10-bit bytes
// back, as the emulators answer), the waits the radio's driver gives
// each command (its first step after the command is taken, its step after the reply line),
// and the procedure's own fixed pauses. What a run takes beyond that is the emulated radio's
// lateness (its thread on a busy machine) and ours: thread wake-ups, timer lateness, message
// pumping, dialog updates.
#pragma once

#include "transfer/Load.h"

#include "testing/radio_emulator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TransferLimit {
public:
    // What the driver gives one command line: its waits from the reply line on until the next
    // line can go, and the pause its carriage return puts on the port, which holds the next
    // line's first byte until that long after the line has left.
    struct LineWaits {
        double afterReplyMs = 0;
        double pauseMs = 0;
    };
    // The driver's waits for a command line, by its text as the radio took it.
    using LineWaitsOf = std::function<LineWaits(const std::string& command)>;

    // `bitsHeard`: the bits of a byte to the radio in the port's frame; `waitMsPerCommand`:
    // the driver's own waits around one raw command.
    TransferLimit(unsigned baud, unsigned bitsHeard, double waitMsPerCommand)
        : baud_(baud), bitsHeard_(bitsHeard), waitMsPerCommand_(waitMsPerCommand) {}
    // The same for a driver whose waits differ from line to line.
    TransferLimit(unsigned baud, unsigned bitsHeard, LineWaitsOf lineWaits)
        : baud_(baud), bitsHeard_(bitsHeard), waitMsPerCommand_(0), lineWaits_(std::move(lineWaits)) {}

    // Times `transfer`, which moves `items` (channels, commands, objects) through `loader`
    // against `radio`; the run's clock takes only the transfer (see StartClock).
    template <typename Transfer>
    void Time(benchmark::State& state, RadioEmulator* radio, const CMemoryLoader& loader, double items,
              Transfer&& transfer) {
        const std::uint64_t heard = radio ? radio->BytesHeard() : 0;
        const std::uint64_t spoken = radio ? radio->BytesSpoken() : 0;
        const std::size_t commands = radio ? radio->Commands().size() : 0;
        const double radioLate = radio ? radio->ReplyLatenessMs() : 0;
        const DWORD paused = loader.PausedMs();
        start_ = std::chrono::steady_clock::now();
        transfer();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
        state.SetIterationTime(ms / 1000.0);
        elapsedMs_ += ms;
        items_ += items;
        waitsMs_ += double(loader.PausedMs() - paused);
        if (radio != nullptr) {
            const double bits = double(radio->BytesHeard() - heard) * bitsHeard_ +
                                double(radio->BytesSpoken() - spoken) * kAnswerBits;
            if (baud_ != 0) wireMs_ += bits * 1000.0 / double(baud_);
            waitsMs_ += double(radio->Commands().size() - commands) * waitMsPerCommand_;
            if (lineWaits_) waitsMs_ += LineWaitsMs(*radio, commands);
            radioLateMs_ += radio->ReplyLatenessMs() - radioLate;
        }
    }
    // Starts the running transfer's clock again: called as the operator answers the last of
    // the options the transfer asks for, whose showing and answering are the operator's time.
    void StartClock() { start_ = std::chrono::steady_clock::now(); }
    // Waits the driver gives that are not per raw command (the steps of a memory read).
    void AddWaits(double ms) { waitsMs_ += ms; }
    // Items counted once the transfer is over.
    void AddItems(double items) { items_ += items; }

    // The rate reached, the rate of the limit, the fraction of the limit reached, and per item
    // the time on the wire, in the driver's and the procedure's waits, lost by the emulated
    // radio's thread answering late, and ours.
    void Report(benchmark::State& state, const std::string& unit) const {
        if (items_ == 0 || elapsedMs_ == 0) return;
        const double limitMs = wireMs_ + waitsMs_;
        state.counters[unit + "_per_s"] = items_ * 1000.0 / elapsedMs_;
        state.counters["limit_" + unit + "_per_s"] = limitMs > 0 ? items_ * 1000.0 / limitMs : 0;
        state.counters["fraction"] = limitMs / elapsedMs_;
        state.counters["wire_ms_per_" + unit] = wireMs_ / items_;
        state.counters["waits_ms_per_" + unit] = waitsMs_ / items_;
        state.counters["radio_late_ms_per_" + unit] = radioLateMs_ / items_;
        state.counters["ours_ms_per_" + unit] = (elapsedMs_ - limitMs - radioLateMs_) / items_;
    }

private:
    // The emulators answer in bytes of a start bit, 8 data bits and a stop bit.
    static constexpr double kAnswerBits = 10;

    // The waits of the lines from number `from` on: each line's own, and the part of its
    // pause that its reply and those waits do not already cover.
    double LineWaitsMs(RadioEmulator& radio, std::size_t from) const {
        const std::vector<std::string> commands = radio.Commands();
        const std::vector<std::size_t> answers = radio.AnswerSizes();
        double ms = 0;
        for (std::size_t i = from; i < commands.size(); ++i) {
            const LineWaits waits = lineWaits_(commands[i]);
            ms += waits.afterReplyMs;
            if (i + 1 == commands.size() || baud_ == 0) continue;
            const double replyMs =
                i < answers.size() ? double(answers[i]) * kAnswerBits * 1000.0 / double(baud_) : 0;
            ms += std::max(0.0, waits.pauseMs - replyMs - waits.afterReplyMs);
        }
        return ms;
    }

    unsigned baud_;
    unsigned bitsHeard_;
    double waitMsPerCommand_;
    LineWaitsOf lineWaits_;
    double elapsedMs_ = 0;
    double wireMs_ = 0;
    double waitsMs_ = 0;
    double radioLateMs_ = 0;
    double items_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// A byte to the radio on a port of 8 data bits: a start bit, the data bits and one stop bit,
// or two (the stop bits code 1, which the AOR and trunk-tracker drivers fill in where the
// radio's section names none).
inline constexpr unsigned kOneStopBitFrame = 10;
inline constexpr unsigned kTwoStopBitFrame = 11;

// The driver waits around one raw command, in ms.
// AR8000 and AR8200: the first step 2 ms after the command is taken, the next 1 ms after the
// reply line.
inline constexpr double kAorRawCommandWaitMs = 3;
// The GSS scanners: the step 1 ms after the reply line, then 1 ms to the end of the command.
inline constexpr double kGssRawCommandWaitMs = 2;
// The Trunk Tracker family: 1 ms after the reply line.
inline constexpr double kTrunkTrackerRawCommandWaitMs = 1;
// The Trunk Tracker driver's pause after each line of its own (its CmdDelay default).
inline constexpr double kTrunkTrackerCmdDelayMs = 5;
