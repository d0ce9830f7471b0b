// VFO writes through the exported interface to the RX400 emulator on a pseudo-terminal at
// 57,600 baud, the emulator spending the wire time of every byte in both directions. Each write
// tunes the other of two frequencies: "*F1nnnnnnnnnn" CR and "?F1" CR go out, and the next
// write waits for the "F1nnnnnnnnnn" CR reply before it goes on 10 ms later.
// Counters: writes_per_s, and limit, the writes per second that those bytes (10 bits each)
// plus that 10 ms allow; fraction is writes_per_s / limit.
#include "engine/scan_api.h"

#include "testing/message_sink.h"
#include "testing/rx400_emulator.h"
#include "testing/temporary_home.h"
#include "win/messages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>

namespace {

constexpr int kRx400 = 117;
constexpr double kCommandBytes = 14 + 4; // the frequency and its query
constexpr double kReplyBytes = 13;       // the frequency reply
constexpr double kDriverWaitsMs = 10;

void BM_Rx400VfoWrite(benchmark::State& state) {
    const unsigned baud = unsigned(state.range(0));
    TemporaryVeltrimHome home;
    MessageSink sink;
    Rx400Emulator radio;
    radio.SetWireBaud(baud);
    std::ofstream(home.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << radio.PortPath() << "\n";
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);

    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = kRx400;
    record.Baud = WORD(baud);
    record.Dbits = 3;
    std::strncpy(record.PortName, "COM7", sizeof record.PortName);
    std::strncpy(record.radio_name, "RX400", sizeof record.radio_name);
    const uint32_t opened = scan_open_device_ex(&record, sink.Hwnd(), 0);
    sink.Pump();
    if (scan_status_is_error(opened)) {
        state.SkipWithError("the device did not open");
        return;
    }
    const uint16_t handle = uint16_t(opened);

    // The open left the receiver on 162.55 MHz FM, 20 squelch, filter 6: only the frequency
    // differs from write to write.
    scan_vfo_record vfo;
    std::memset(&vfo, 0, sizeof vfo);
    scan_device_vfo_read(handle, &vfo);
    sink.Pump();
    std::int64_t failures = 0;
    const std::uint32_t frequencies[] = {145500000, 146500000};
    int turn = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vfo.frequency = frequencies[turn];
        turn ^= 1;
        if (scan_device_vfo_write(handle, &vfo) != 0) ++failures;
        sink.Pump();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    scan_close_device(handle);
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    MSG leftover;
    while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
    }

    state.counters["writes_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    const double limit = 1000.0 / ((kCommandBytes + kReplyBytes) * 10.0 * 1000.0 / baud + kDriverWaitsMs);
    state.counters["limit"] = limit;
    state.counters["fraction"] = seconds > 0 ? double(state.iterations()) / seconds / limit : 0.0;
    state.counters["failures"] = double(failures);
}

BENCHMARK(BM_Rx400VfoWrite)->Arg(57600)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
