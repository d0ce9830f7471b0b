// VFO writes through the exported interface to the AR8200 emulator on a pseudo-terminal, the
// emulator spending the wire time of every byte in both directions at the radio's baud rate.
// Each write tunes the other of two frequencies, so each one sends the frequency command, then
// asks for the status that confirms it:
//   "RF0145500000" CR LF -> CR LF, then "RX" CR LF -> "RF0145500000 ST012500 AU0 MD1 AT0" CR LF
// Counters: writes_per_s, and limit, the writes per second that the wire time of those bytes
// (10 bits a byte) plus the driver's own waits allow; fraction is writes_per_s / limit.
// Where a write's time goes, in ms:
//   wire_ms         the bytes both ways (18 sent, 37 received);
//   wait_reply_ms   the two replies (the acknowledgement and the status) each move the state
//                   machine on 1 ms later: the reply parser re-arms the step 1 ms ahead;
//   wait_status_ms  VFO write state 80 finds nothing left to send and asks for the status
//                   (state 81) 10 ms later;
//   rest_ms         what is left of the measured time: ours (thread wake-ups and the caller's
//                   wait; the emulator's own, too).
// The waits are the driver's steps as its state table gives them; nothing else waits.
#include "engine/scan_api.h"

#include "ar8200_bench_rig.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

constexpr double kCommandBytes = 14 + 4; // the frequency command and the status request
constexpr double kReplyBytes = 2 + 35;   // the acknowledgement and the status
constexpr double kReplyWaitsMs = 1 + 1;
constexpr double kStatusWaitMs = 10;
constexpr double kDriverWaitsMs = kReplyWaitsMs + kStatusWaitMs;

void BM_Ar8200VfoWrite(benchmark::State& state) {
    const unsigned baud = unsigned(state.range(0));
    Ar8200BenchRig rig(baud);
    MessageSink& sink = rig.Sink();
    device record = rig.Record();
    const uint32_t opened = scan_open_device_ex(&record, sink.Hwnd(), 0);
    sink.Pump();
    if (scan_status_is_error(opened)) {
        state.SkipWithError("the device did not open");
        return;
    }
    const uint16_t handle = uint16_t(opened);

    scan_vfo_record vfo;
    std::memset(&vfo, 0, sizeof vfo);
    vfo.step = 12500;
    std::int64_t failures = 0;
    std::uint32_t frequencies[] = {145500000, 146500000};
    int turn = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vfo.frequency = frequencies[turn];
        turn ^= 1;
        if (scan_device_vfo_write(handle, &vfo) != 0) ++failures;
        sink.Pump(); // the done message a wait saw end but left queued
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    scan_close_device(handle);

    state.counters["writes_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    const double wire_ms = (kCommandBytes + kReplyBytes) * 10.0 * 1000.0 / baud;
    const double limit = 1000.0 / (wire_ms + kDriverWaitsMs);
    state.counters["limit"] = limit;
    state.counters["fraction"] = seconds > 0 ? double(state.iterations()) / seconds / limit : 0.0;
    const double per_write_ms = state.iterations() > 0 ? seconds * 1000.0 / double(state.iterations()) : 0.0;
    state.counters["wire_ms"] = wire_ms;
    state.counters["wait_reply_ms"] = kReplyWaitsMs;
    state.counters["wait_status_ms"] = kStatusWaitMs;
    state.counters["rest_ms"] = per_write_ms - wire_ms - kDriverWaitsMs;
    state.counters["failures"] = double(failures);
}

BENCHMARK(BM_Ar8200VfoWrite)->Arg(4800)->Arg(9600)->Arg(19200)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
