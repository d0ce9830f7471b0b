// Channel steps of an engine scanning quiet channels on the NRD-535 emulator through the
// exported interface, at 4,800 baud with the wire time of every byte spent both ways. Each
// step sends "H1" and the frequency (13 characters and the pauses behind their CRs), then the
// squelch polls ("Q" CR, answered "Q1" CR) until the observations are in.
// Counters: steps_per_s, counted as the frequencies the radio was tuned to (each channel differs
// from the one before); limit, the steps per second that a step's bytes (13 sent to tune, "Q"
// CR sent and "Q1" CR received: 18 bytes of 10 bits at 4800 baud) and the driver's pauses of
// `CmdDelay` (5 ms) behind the two tuning CRs allow (the one behind the poll's CR passes while
// the answer comes in); fraction, steps_per_s / limit.
#include "engine/scan_api.h"

#include "testing/message_sink.h"
#include "testing/nrd535_emulator.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "win/messages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>

namespace {

constexpr int kNrd535 = 10;
constexpr double kBaud = 4800;
constexpr double kStepBytes = 3 + 10 + 2 + 3;
constexpr double kCmdDelayMs = 5; // the driver's default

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
    const double limit = 1000.0 / (kStepBytes * 10.0 * 1000.0 / kBaud + 2 * kCmdDelayMs);
    state.counters["steps_per_s"] = rate;
    state.counters["limit"] = limit;
    state.counters["fraction"] = rate / limit;
}

BENCHMARK(BM_Nrd535ChannelSteps)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
