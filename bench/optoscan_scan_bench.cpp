// Channel steps per second of an OptoScan535 scanning quiet channels through the exported
// interface, against the CI-V line emulator spending the wire time of every byte at the line's
// baud rate, in its two ways of tuning:
// - full frames (Option1 set, no carrier-detect squelch): per step the frequency frame 00 with
//   a status request riding on it, FE FE 80 E0 00 <5> FD F9 <pause> FE FE 80 E0 7F 05 FD, echoed,
//   and the 10-byte status answer; the pause fills the board's lock-up (MinLockup 20 ms) less the
//   request's 7 bytes, and starts once the port's transmitter has drained;
// - fast switching (native mode): the step itself is an RTS toggle, after which the driver
//   gives the board MaxLockup (20 ms) before the engine samples; the next channel is preloaded
//   with 7F 0E (16 bytes, echoed, unanswered) while the board dwells, the driver raising the
//   sample time to the preload's 16 bytes at 1146 us each (at 9600 baud, scaled by the line's
//   speed) + 1 ms where that is later. A step takes the longer of the lock-up, that wait and
//   the preload's wire time.
// An echo comes in as its frame goes out, as on a real line: it adds no wire time.
// The pseudo-terminal carries no RTS, so the emulator does not retune on the toggle: the fast
// case counts the preload frames, one a step. limit: the steps per second the wire time and the
// waits allow; fraction = steps_per_s / limit.
#include "engine/scan_api.h"

#include "testing/civ_bus_emulator.h"
#include "testing/message_sink.h"
#include "testing/packed_value.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "win/messages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

namespace {

constexpr int kOptoScan535 = 19;
constexpr int kChannels = 20;
constexpr double kMaxLockupMs = 20; // the driver's default

// The driver's wait behind a preload: 16 bytes at 1146 us each at 9600 baud, scaled to the
// line's speed in whole steps, in whole milliseconds + 1.
unsigned PreloadWaitMs(unsigned baud) {
    const unsigned us = baud >= 9600 ? 16 * 1146 / (baud / 9600) : 16 * 1146 * (9600 / baud);
    return us / 1000 + 1;
}

std::size_t Steps(CivBusEmulator& radio, bool fast) {
    std::size_t steps = 0;
    for (const std::string& frame : radio.Frames())
        if (frame.compare(0, 10, fast ? "FEFE80E07F" : "FEFE80E000") == 0 &&
            (!fast || frame.compare(10, 2, "0E") == 0))
            ++steps;
    return steps;
}

void BM_OptoScanSteps(benchmark::State& state) {
    const unsigned baud = unsigned(state.range(0));
    const bool fast = state.range(1) != 0;
    TemporaryVeltrimHome home;
    MessageSink sink;
    CivBusEmulator radio(kOptoScan535);
    radio.SetWireBaud(baud);
    std::ofstream(home.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << radio.PortPath() << "\n";
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);

    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = kOptoScan535;
    record.Baud = WORD(baud);
    record.Dbits = 3;
    record.Option1 = fast ? 0 : 1;
    std::strncpy(record.PortName, "COM7", sizeof record.PortName);
    std::strncpy(record.radio_name, "OPTO", sizeof record.radio_name);

    ScanProgramBuilder builder;
    for (int i = 0; i < kChannels; ++i) {
        const int channel = builder.AddSingle(460000000 + std::uint32_t(i) * 25000);
        builder.Channel(channel).template_record.id = ScanId(0xFFFFFFFF, 0);
    }
    const ScanProgramImage image = builder.Build();
    const std::uint32_t engine = scan_create_single_engine_ex(&record, image.Program(), sink.Hwnd(), 0);
    if (scan_status_is_error(engine)) {
        state.SkipWithError("the engine did not start");
        return;
    }
    const auto wait_for = [&](std::size_t steps) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Steps(radio, fast) < steps && std::chrono::steady_clock::now() < deadline)
            sink.WaitFor([](const PostedMessage&) { return false; }, 1);
        return Steps(radio, fast) >= steps;
    };
    std::size_t target = Steps(radio, fast) + kChannels;
    wait_for(target);

    const auto start = std::chrono::steady_clock::now();
    const std::size_t first = Steps(radio, fast);
    for (auto _ : state) {
        target += kChannels;
        if (!wait_for(target)) {
            state.SkipWithError("the scan stopped");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double steps = double(Steps(radio, fast) - first);

    scan_destroy_engine(std::uint16_t(engine));
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    MSG leftover;
    while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
    }

    const double rate = seconds > 0 ? steps / seconds : 0.0;
    const double byte_ms = 10.0 * 1000.0 / baud;
    const double preload_wait_ms = double(PreloadWaitMs(baud));
    const double step_ms = fast ? std::max({kMaxLockupMs, preload_wait_ms, 16 * byte_ms})
                                : (11 + 7 + 10) * byte_ms + (20.0 - 7 * 9600.0 / baud);
    state.counters["steps_per_s"] = rate;
    state.counters["limit"] = 1000.0 / step_ms;
    state.counters["fraction"] = rate / (1000.0 / step_ms);
}

BENCHMARK(BM_OptoScanSteps)
    ->Args({9600, 0})
    ->Args({19200, 0})
    ->Args({9600, 1})
    ->Args({19200, 1})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
