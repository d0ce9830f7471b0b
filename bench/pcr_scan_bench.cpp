// Channel tunes per second while an engine scans twenty quiet channels on the PCR-1000
// emulator, the emulator spending the wire time of every byte in both directions.
//
// Each channel costs the tuning command and the lockup request ("K0" + 16 characters, "H8"
// + 2), and the radio's acknowledgement and lockup report ("G000" CR LF, "H901" CR LF): 34
// bytes of 10 bits. At 9600 baud the link is kept at that rate ("Keep Baud rate at 9600
// BPS"); at 38400 the open moves the radio there.
// The radio sends its lockup report once the lockup time the request asks for has passed since
// the request came in ("H8" + hex(0x80 + lockup / 2): 24 ms for the default minimum lockup of
// 25 ms); the next channel is tuned on that report. The acknowledgement comes back while the
// lockup request still goes out and the radio locks, so a channel takes the tune, the request
// and the report on the wire (28 bytes) and the 24 ms between.
// Counters: tunes_per_s; wire_limit, the tunes per second the 34 bytes alone allow;
// lockup_limit, the tunes per second a real radio allows (the 28 bytes and its 24 ms); and
// fraction, the tunes against lockup_limit.
#include "engine/scan_api.h"

#include "testing/message_sink.h"
#include "testing/pcr_emulator.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "win/messages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>

namespace {

constexpr int kPcr1000 = 38;
constexpr double kBytesPerTune = 18 + 4 + 6 + 6;
constexpr double kBytesInLine = 18 + 4 + 6; // the acknowledgement overlaps the rest
constexpr double kRadioLockupMs = 24;
constexpr int kChannels = 20;
constexpr auto kRunTime = std::chrono::seconds(3);

void BM_Pcr1000ScanTunes(benchmark::State& state) {
    const unsigned baud = unsigned(state.range(0));
    TemporaryVeltrimHome home;
    MessageSink sink;
    PcrEmulator radio(9600);
    std::ofstream(home.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << radio.PortPath() << "\n";
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);

    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = kPcr1000;
    record.Baud = 9600;
    record.Dbits = 3;
    record.Option3 = baud == 9600 ? 0xFF : 0;
    std::strncpy(record.PortName, "COM7", sizeof record.PortName);
    std::strncpy(record.radio_name, "PCR1000", sizeof record.radio_name);

    ScanProgramBuilder builder;
    for (int i = 0; i < kChannels; ++i) {
        const int channel = builder.AddSingle(460000000u + std::uint32_t(i) * 25000u);
        builder.Channel(channel).template_record.id = ScanId(0xFFFFFFFF, 0);
    }
    const ScanProgramImage image = builder.Build();
    const std::uint32_t engine = scan_create_single_engine_ex(&record, image.Program(), sink.Hwnd(), 0);
    if (scan_status_is_error(engine)) {
        state.SkipWithError("the engine did not start");
        return;
    }

    double tunes = 0;
    double seconds = 0;
    for (auto _ : state) {
        // The open's own tunes are not counted: the first one starts the clock.
        while (radio.Tunes().empty())
            sink.WaitFor([](const PostedMessage&) { return false; }, 5);
        const std::size_t before = radio.Tunes().size();
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < kRunTime)
            sink.WaitFor([](const PostedMessage&) { return false; }, 20);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        tunes = double(radio.Tunes().size() - before);
    }
    scan_destroy_engine(std::uint16_t(engine));
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    MSG leftover;
    while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
    }

    const double rate = seconds > 0 ? tunes / seconds : 0;
    const double wire_limit = baud / (kBytesPerTune * 10.0);
    const double lockup_limit = 1000.0 / (kBytesInLine * 10.0 * 1000.0 / baud + kRadioLockupMs);
    state.counters["tunes_per_s"] = rate;
    state.counters["wire_limit"] = wire_limit;
    state.counters["lockup_limit"] = lockup_limit;
    state.counters["fraction"] = rate / lockup_limit;
    state.counters["link_baud"] = radio.Baud();
}

BENCHMARK(BM_Pcr1000ScanTunes)
    ->Arg(9600)
    ->Arg(38400)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
