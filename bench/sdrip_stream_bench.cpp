// SDR-IP sample packets through the engine into the wide-band stream: the data endpoint device
// on UDP, the emulator sending 1028-byte packets in bursts of 16, the client draining the
// stream with scan_wide_next. Counters: packets_per_s taken into the stream, receiver_rate the
// receiver's own at 2 MS/s (16-bit I/Q: 8 MB/s, about 7,800 packets a second), lost_bursts
// those that never filled a buffer.
#include "engine/scan_api.h"

#include "testing/message_sink.h"
#include "testing/sdrip_emulator.h"
#include "testing/temporary_home.h"
#include "win/messages.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int kSdrIp = 125;
constexpr int kBurst = 16;
constexpr double kReceiverPacketsPerS = 2000000.0 * 4 / 1024;

void BM_SdripStream(benchmark::State& state) {
    TemporaryVeltrimHome home;
    MessageSink sink;
    SdripEmulator radio;
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);
    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = kSdrIp;
    record.Flags = 0x4000; // the data endpoint
    record.ConnectType = 2;
    record.ipv4_address = htonl(SdripEmulator::kDataAddress);
    record.IPPort = radio.DataPort();
    const uint32_t opened = scan_open_device_ex(&record, sink.Hwnd(), 0);
    sink.Pump();
    if (scan_status_is_error(opened) || scan_wide_open(uint16_t(opened), 1024 * kBurst, 8) != 0) {
        state.SkipWithError("the data endpoint did not open");
        return;
    }
    const uint16_t handle = uint16_t(opened);
    std::vector<std::uint8_t> buffer(1024 * kBurst);
    std::uint16_t sequence = 1;
    std::int64_t packets = 0;
    std::int64_t lost_bursts = 0;
    for (auto _ : state) {
        std::vector<std::uint16_t> burst;
        for (int i = 0; i < kBurst; ++i) {
            burst.push_back(sequence);
            sequence = sequence == 0xFFFF ? 1 : std::uint16_t(sequence + 1);
        }
        radio.SendData(burst);
        // One full buffer per burst; a burst the socket dropped part of never fills one.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        std::uint32_t length = 0;
        while (length == 0 && std::chrono::steady_clock::now() < until) {
            length = std::uint32_t(buffer.size());
            if (scan_wide_next(handle, buffer.data(), &length) != 0) length = 0;
            if (length == 0) ::poll(nullptr, 0, 0);
        }
        if (length == 0) ++lost_bursts;
        packets += length / 1024;
    }
    scan_wide_close(handle);
    scan_close_device(handle);
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    MSG leftover;
    while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
    }
    state.counters["packets_per_s"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
    state.counters["receiver_rate"] = kReceiverPacketsPerS;
    state.counters["lost_bursts"] = double(lost_bursts);
}

BENCHMARK(BM_SdripStream)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
