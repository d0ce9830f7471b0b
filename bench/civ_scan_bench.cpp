// Channel steps per second of an R8500 (address 4A) and an R9500 (address 72) scanning a
// program of quiet channels through the exported interface, against a CI-V line emulator that
// spends the wire time of every byte in both directions at the radio's baud rate.
//
// Each channel step is the new frequency, acknowledged, then the one transmit area of the tune:
//   FE FE aa E0 05 <5 frequency bytes> FD                      -> FE FE E0 aa FB FD
//   FE FE aa E0 00 <5 frequency bytes> FD, F9 <lockup - byte time>,
//   FE FE aa E0 15 01 FD                                       -> FE FE E0 aa 15 01 00 FD
// each echoed by the line before the answer. The echo comes in as the frame goes out, as on a
// real line, and the F9 pause starts once the port's transmitter has drained: limit = the
// steps per second that (29 sent + 14 answered bytes) x 10 / baud and the lockup pause allow
// (the squelch request's first byte, and the R9500's 8 ms line time at 9600 baud, are part of
// the lockup; 25 kHz of tuning adds no slew time). fraction is steps_per_s / limit.
#include "engine/scan_api.h"

#include "testing/civ_bus_emulator.h"
#include "testing/message_sink.h"
#include "testing/packed_value.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "win/messages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

struct CivModel {
    int type;
    const char* name;
    const char* transceive_frequency; // the frame's start, in the emulator's hex form
};
constexpr CivModel kModels[] = {{28, "R8500", "FEFE4AE000"}, {116, "R9500", "FEFE72E000"}};
constexpr int kChannels = 20;
constexpr int kLockupMs = 10;
constexpr double kStepBytes = 29 + 14;

// The channel steps among the frames the radio received: one transceive frequency each.
std::size_t Steps(CivBusEmulator& radio, const CivModel& model) {
    std::size_t steps = 0;
    for (const std::string& frame : radio.Frames())
        if (frame.compare(0, 10, model.transceive_frequency) == 0) ++steps;
    return steps;
}

void BM_CivScanSteps(benchmark::State& state) {
    const unsigned baud = unsigned(state.range(0));
    const CivModel& model = kModels[state.range(1)];
    state.SetLabel(model.name);
    TemporaryVeltrimHome home;
    MessageSink sink;
    CivBusEmulator radio(model.type);
    radio.SetWireBaud(baud);
    std::ofstream(home.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << radio.PortPath() << "\n";
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);

    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = BYTE(model.type);
    record.Baud = WORD(baud);
    record.Dbits = 3;
    std::strncpy(record.PortName, "COM7", sizeof record.PortName);
    std::strncpy(record.radio_name, model.name, sizeof record.radio_name - 1);

    ScanProgramBuilder builder;
    for (int i = 0; i < kChannels; ++i) {
        const int channel = builder.AddSingle(460000000 + std::uint32_t(i) * 25000);
        scan_vfo_record& tuning = builder.Channel(channel).template_record;
        tuning.lockup = kLockupMs;
        tuning.id = ScanId(0xFFFFFFFF, 0);
    }
    const ScanProgramImage image = builder.Build();
    const std::uint32_t engine = scan_create_single_engine_ex(&record, image.Program(), sink.Hwnd(), 0);
    if (scan_status_is_error(engine)) {
        state.SkipWithError("the engine did not start");
        return;
    }
    // The first pass settles the radio's mode and levels.
    const auto wait_for = [&](std::size_t tunes) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (radio.Tunes().size() < tunes && std::chrono::steady_clock::now() < deadline)
            sink.WaitFor([](const PostedMessage&) { return false; }, 1);
        return radio.Tunes().size() >= tunes;
    };
    // Two tunes a step: the acknowledged frequency and the transceive one.
    std::size_t target = radio.Tunes().size() + 2 * kChannels;
    wait_for(target);

    const auto start = std::chrono::steady_clock::now();
    const std::size_t first = Steps(radio, model);
    for (auto _ : state) {
        target += 2 * kChannels;
        if (!wait_for(target)) {
            state.SkipWithError("the scan stopped");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double steps = double(Steps(radio, model) - first);

    scan_destroy_engine(std::uint16_t(engine));
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    MSG leftover;
    while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
    }

    const double rate = seconds > 0 ? steps / seconds : 0.0;
    const double byte_time = baud <= 9600 ? 9600 / baud * 8 : 8 / (baud / 9600);
    const double limit = 1000.0 / (kStepBytes * 10.0 * 1000.0 / baud + (kLockupMs - byte_time));
    state.counters["steps_per_s"] = rate;
    state.counters["limit"] = limit;
    state.counters["fraction"] = rate / limit;
}

BENCHMARK(BM_CivScanSteps)
    ->ArgsProduct({{9600, 19200}, {0, 1}})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
