// Pan display frames through the exported interface from the TCI pan emulator on a
// pseudo-terminal at 38,400 baud, the emulator spending the wire time of every byte. Each
// frame is 129 bytes (the start byte and 128 samples) answering a 1-byte poll.
// Counters: frames_per_s as read from the block store; configured, the rate set (0: none, the
// wire paces); wire_limit, the frames per second the wire allows; limit, the frames per second
// the driver's pacing allows: for a rate r of 1..26 it queues a pause of 1000 / r - 28 ms
// (whole milliseconds, in one, two or four pause items) before each poll, counting 28 ms for
// the frame, so a frame takes that pause and the poll and frame on the wire; fraction,
// frames_per_s / limit.
#include "engine/scan_api.h"

#include "testing/message_sink.h"
#include "testing/tci817x_emulator.h"
#include "testing/temporary_home.h"
#include "win/messages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr int kTciPan = 127;
constexpr double kBaud = 38400;
constexpr double kFrameBytes = 129 + 1;

// The pause the driver queues before each poll at `rate` frames a second, in ms.
int PacingPauseMs(int rate) {
    if (rate < 1 || rate > 26) return 0;
    const int b = 1000 / rate;
    if (b <= 28) return 0;
    const int c = b - 28;
    return c <= 255 ? c : c <= 511 ? 2 * (c / 2) : 4 * (c / 4);
}

void BM_TciPanFrames(benchmark::State& state) {
    const int rate = int(state.range(0));
    TemporaryVeltrimHome home;
    MessageSink sink;
    Tci817xPanEmulator pan;
    pan.SetWireBaud(unsigned(kBaud));
    std::ofstream(home.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << pan.PortPath() << "\n";
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);

    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = kTciPan;
    record.Option1 = BYTE(rate);
    record.Baud = WORD(kBaud);
    record.Dbits = 3;
    std::strncpy(record.PortName, "COM7", sizeof record.PortName);
    std::strncpy(record.radio_name, "TCI pan", sizeof record.radio_name);
    const uint32_t opened = scan_open_device_ex(&record, sink.Hwnd(), 0);
    sink.Pump();
    if (scan_status_is_error(opened)) {
        state.SkipWithError("the device did not open");
        return;
    }
    const uint16_t handle = uint16_t(opened);
    std::vector<std::uint8_t> block(scan_device_get_pan_block(handle, 0, nullptr) + 1000u);
    // Frames held before the clock starts are not counted.
    scan_device_get_pan_block(handle, std::uint32_t(block.size()), block.data());

    double frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sink.WaitFor(WM_SCAN_DEVICE_DONE, 2000);
        const std::uint32_t length =
            scan_device_get_pan_block(handle, std::uint32_t(block.size()), block.data());
        if (length < 12 || length > block.size()) continue;
        frames += block[6] | block[7] << 8;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    scan_close_device(handle);
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    MSG leftover;
    while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
    }

    const double frame_ms = kFrameBytes * 10.0 * 1000.0 / kBaud;
    const double wire_limit = 1000.0 / frame_ms;
    // Without a rate of 1..26 nothing paces the polls: the wire is the limit.
    const double limit = 1000.0 / (PacingPauseMs(rate) + frame_ms);
    state.counters["frames_per_s"] = seconds > 0 ? frames / seconds : 0.0;
    state.counters["configured"] = rate;
    state.counters["wire_limit"] = wire_limit;
    state.counters["limit"] = limit;
    state.counters["fraction"] = seconds > 0 ? frames / seconds / limit : 0.0;
}

BENCHMARK(BM_TciPanFrames)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Arg(0)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
