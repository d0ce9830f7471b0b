// Channel steps of an engine scanning quiet channels on the NRD-535 emulator through the
// exported interface, at 4,800 baud with the wire time of every byte spent both ways. Each
// step sends "H1" and the frequency (13 characters and the pauses behind their CRs), then the
// squelch poll ("Q" CR, answered "Q1" CR) once the driver's sample time has come.
// Counters: steps_per_s, counted as the frequencies the radio was tuned to (each channel differs
// from the one before); limit, the steps per second that the driver's waits and the wire allow:
// after tuning the driver sets the engine's sample time to `CmdDelay` (5 ms) + the 13
// characters at 1146 us each at 9600 baud (times 9600 / 4800) + the channel's lock-up
// (`MinLockup`, 20 ms), in whole milliseconds, which outlasts the 13 characters on the wire and the two
// `CmdDelay` pauses behind their CRs; then "Q" CR goes out and "Q1" CR comes back (5 bytes of 10 bits);
// fraction, steps_per_s / limit.
#include "engine/scan_api.h"

#include "testing/message_sink.h"
#include "testing/nrd535_emulator.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "win/messages.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

namespace {

constexpr int kNrd535 = 10;
constexpr double kBaud = 4800;
constexpr double kTuneBytes = 3 + 10;
constexpr double kPollBytes = 2 + 3;
constexpr double kCmdDelayMs = 5;   // the driver's default
constexpr double kMinLockupMs = 20; // the driver's default

void BM_Nrd535ChannelSteps(benchmark::State& state) {
    TemporaryVeltrimHome home;
    MessageSink sink;
    Nrd535Emulator radio;
    radio.SetWireBaud(4800);
    std::ofstream(home.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << radio.PortPath() << "\n";
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);

    ScanProgramBuilder builder;
    for (std::uint32_t i = 0; i < 10; ++i) {
        const int channel = builder.AddSingle(14000000 + i * 25000);
        builder.Channel(channel).template_record.id = ScanId(0xFFFFFFFF, 0);
    }
    const ScanProgramImage image = builder.Build();
    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = kNrd535;
    record.Baud = 4800;
    record.Dbits = 3;
    record.Sbits = 1;
    std::strncpy(record.PortName, "COM7", sizeof record.PortName);
    std::strncpy(record.radio_name, "NRD-535", sizeof record.radio_name);
    const std::uint32_t engine = scan_create_single_engine_ex(&record, image.Program(), sink.Hwnd(), 0);
    if (scan_status_is_error(engine)) {
        state.SkipWithError("the engine did not start");
        return;
    }
    const std::uint16_t handle = std::uint16_t(engine);
    while (std::uint32_t(radio.Tunes().size()) < 10)
        sink.WaitFor(0, 5);

    const std::uint32_t first = std::uint32_t(radio.Tunes().size());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::uint32_t target = std::uint32_t(radio.Tunes().size()) + 10;
        while (std::uint32_t(radio.Tunes().size()) < target)
            sink.WaitFor(0, 5);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint32_t steps = std::uint32_t(radio.Tunes().size()) - first;
    scan_destroy_engine(handle);
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    MSG leftover;
    while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
    }
    const double rate = seconds > 0 ? steps / seconds : 0.0;
    const double byte_ms = 10.0 * 1000.0 / kBaud;
    // In whole milliseconds, as the driver counts them.
    const double sample_wait_ms =
        kCmdDelayMs +
        double((int(kTuneBytes) * 1146 * (9600 / int(kBaud)) + 1000 * int(kMinLockupMs)) / 1000);
    const double tune_ms = std::max(kTuneBytes * byte_ms + 2 * kCmdDelayMs, sample_wait_ms);
    const double limit = 1000.0 / (tune_ms + kPollBytes * byte_ms);
    state.counters["steps_per_s"] = rate;
    state.counters["limit"] = limit;
    state.counters["fraction"] = rate / limit;
}

BENCHMARK(BM_Nrd535ChannelSteps)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
