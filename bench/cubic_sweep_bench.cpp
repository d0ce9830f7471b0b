// Receiver-sweep blocks from a Cubic LCR-2000 through the exported interface, on a
// pseudo-terminal at 19,200 baud with the emulator spending the wire time of every byte and
// sending blocks as fast as the wire takes them. Each iteration waits for one
// WM_SCAN_DEVICE_DATA. A block of N samples is N + 11 bytes on the wire (STX, address, "TB",
// the header, the samples, CR).
// Counters: blocks_per_s; limit, the blocks per second the wire allows; fraction of it.
#include "engine/scan_api.h"

#include "testing/cubic_emulator.h"
#include "testing/message_sink.h"
#include "testing/temporary_home.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>

namespace {

constexpr unsigned kBaud = 19200;

void BM_CubicSweepBlocks(benchmark::State& state) {
    const auto samples = std::uint16_t(state.range(0));
    TemporaryVeltrimHome home;
    MessageSink sink;
    CubicEmulator radio(53);
    radio.SetWireBaud(kBaud);
    radio.SetBlockSamples(samples);
    radio.SetSweepPeriodMs(0);
    std::ofstream(home.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << radio.PortPath() << "\n";
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);
    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = 53;
    record.Baud = WORD(kBaud);
    record.Dbits = 3;
    record.Sbits = 2;
    std::strncpy(record.PortName, "COM7", sizeof record.PortName);
    const uint32_t opened = scan_open_device_ex(&record, sink.Hwnd(), 0);
    sink.Pump();
    if (scan_status_is_error(opened)) {
        state.SkipWithError("the device did not open");
        return;
    }
    const auto handle = uint16_t(opened);
    scan_vfo_record sweep;
    std::memset(&sweep, 0, sizeof sweep);
    sweep.frequency = sweep.low_limit = 14000000;
    sweep.high_limit = 14100000;
    sweep.step = 10000;
    sweep.dwell = 1;
    scan_spectrum(handle, &sweep);
    if (!sink.WaitFor(WM_SCAN_DEVICE_DATA, 10000)) {
        state.SkipWithError("no sweep block");
        return;
    }
    std::int64_t missing = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!sink.WaitFor(WM_SCAN_DEVICE_DATA, 2000)) ++missing;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    scan_device_break(handle);
    scan_close_device(handle);
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    const double limit = kBaud / 10.0 / (samples + 11.0);
    state.counters["blocks_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["limit"] = limit;
    state.counters["fraction"] = seconds > 0 ? double(state.iterations()) / seconds / limit : 0.0;
    state.counters["missing"] = double(missing);
}

BENCHMARK(BM_CubicSweepBlocks)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
