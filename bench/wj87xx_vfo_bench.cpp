// VFO writes to a WJ 8711 through the exported interface: on a pseudo-terminal at 9600 baud,
// the emulator spending the wire time of every byte in both directions, and over GPIB through
// Halvex to the emulator on the simulated bus. Each write tunes the other of two frequencies:
//   "FRQ14.2;SGV?" LF -> "SGV -135,0" LF, then "CTL?;AGT?;STS?" LF -> the status line (69 bytes)
// Counters: writes_per_s; on the serial line also limit, the writes per second that the wire
// time of those bytes (10 bits a byte) plus the driver's own waits allow (each reply moves the
// state machine on 1 ms later), and fraction = writes_per_s / limit.
#include "engine/scan_api.h"

#include "core/gpib_link.h"
#include "gpib/simulated_bus.h"
#include "testing/checkout_paths.h"
#include "testing/message_sink.h"
#include "testing/temporary_home.h"
#include "testing/wj_emulator.h"
#include "win/messages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kWj8711 = 67;
constexpr double kCommandBytes = 13 + 15; // the tuning line and the status query
constexpr double kReplyBytes = 11 + 69;   // the reading and the status
constexpr double kDriverWaitsMs = 1 + 1;

struct Run {
    double seconds = 0;
    std::int64_t failures = 0;
};

// Opens `record`, writes alternating frequencies for every iteration, closes.
Run WriteVfos(benchmark::State& state, device record, MessageSink& sink) {
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);
    Run run;
    const uint32_t opened = scan_open_device_ex(&record, sink.Hwnd(), 0);
    sink.Pump();
    if (scan_status_is_error(opened)) {
        state.SkipWithError("the device did not open");
        return run;
    }
    const uint16_t handle = uint16_t(opened);
    scan_vfo_record vfo;
    std::memset(&vfo, 0, sizeof vfo);
    vfo.modulation = MOD_AM;
    const std::uint32_t bandwidth = 6000;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&vfo) + 58, &bandwidth, sizeof bandwidth);
    const std::uint32_t frequencies[] = {14200000, 14300000};
    int turn = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vfo.frequency = frequencies[turn];
        turn ^= 1;
        if (scan_device_vfo_write(handle, &vfo) != 0) ++run.failures;
        sink.Pump();
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    scan_close_device(handle);
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    MSG leftover;
    while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
    }
    return run;
}

void BM_Wj87xxVfoWriteSerial(benchmark::State& state) {
    const unsigned baud = unsigned(state.range(0));
    TemporaryVeltrimHome home;
    MessageSink sink;
    WjEmulator radio("8711");
    radio.SetWireBaud(baud);
    std::ofstream(home.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << radio.PortPath() << "\n";
    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = kWj8711;
    record.Baud = WORD(baud);
    record.Dbits = 3;
    record.Sbits = 1;
    std::strncpy(record.PortName, "COM7", sizeof record.PortName);
    std::strncpy(record.radio_name, "WJ 8711", sizeof record.radio_name);
    const Run run = WriteVfos(state, record, sink);
    state.counters["writes_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    const double limit = 1000.0 / ((kCommandBytes + kReplyBytes) * 10.0 * 1000.0 / baud + kDriverWaitsMs);
    state.counters["limit"] = limit;
    state.counters["fraction"] = run.seconds > 0 ? double(state.iterations()) / run.seconds / limit : 0.0;
    state.counters["failures"] = double(run.failures);
}

void BM_Wj87xxVfoWriteGpib(benchmark::State& state) {
    TemporaryVeltrimHome home;
    MessageSink sink;
    setenv("VELTRIM_GPIB_BACKEND", "sim", 1);
#ifdef HALVEX_LIBRARY_IN_BUILD
    gpib_link_set_server_path(BuildPath(HALVEX_LIBRARY_IN_BUILD).c_str());
#endif
    gpib::SimulatedBus& bus = gpib::SimulatedBus::Instance();
    bus.Reset();
    WjEmulator radio("8711");
    auto instrument = std::make_shared<gpib::SimulatedInstrument>(radio.Identity());
    instrument->SetResponseHeaders(true);
    instrument->SetCommandHandler(radio.CommandHandler());
    bus.Attach(7, instrument);
    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = kWj8711;
    record.ConnectType = 4;
    record.Port = 7;
    const Run run = WriteVfos(state, record, sink);
    state.counters["writes_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failures"] = double(run.failures);
    bus.Reset();
    unsetenv("VELTRIM_GPIB_BACKEND");
}

BENCHMARK(BM_Wj87xxVfoWriteSerial)->Arg(9600)->Arg(19200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wj87xxVfoWriteGpib)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
