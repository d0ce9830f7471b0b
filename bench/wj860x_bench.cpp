// The WJ-860x family through the exported interface against the WJ emulator on a
// pseudo-terminal, the emulator spending the wire time of every byte.
//   BM_Wj860xChannelSteps: VFO writes to a KZ-7391 at 9600 baud, alternating two frequencies
//     ("VOL30;FRQ...;SGV?" and the full status query with their replies: 21 + 70 bytes sent,
//     15 + 102 received, on average), after a first write that sets the receiver's other
//     settings too. Counters steps_per_s; limit, the writes per second the wire time of those
//     bytes (10 bits a byte) and the driver's waits allow (each reply line runs the next step
//     1 ms after it: 2 ms a write); fraction, steps_per_s / limit.
//   BM_Kz7398AudioDuringScan: a KZ-7398 at 19,200 baud scanning ten busy channels with a wave
//     sink attached, each held for its hit limit of 2 s. In a hit the driver polls every 20 ms
//     and runs its eleven status phases, each sent once the last query is answered and 50 ms
//     after it was sent; the five odd ones ask "AUD?" for a block of 800 audio bytes ("AUD
//     0,0800," + 800 bytes + LF: 812 on the wire), the six even ones query the status (SGV?
//     three times, and the FRQ, ATN and BWC groups: 14 + 14 + 14 + 41 + 34 + 45 bytes back).
//     The block's header is taken as it comes, so the next query may go while the block
//     streams; the line from the radio carries one rotation's bytes in (5 x 812 + 162) x 10 /
//     baud, and idles before each block until the poll after the status answer (on average
//     half the 20 ms poll period) has sent "AUD?" (5 bytes) to the radio, and through the
//     wait the second of the two back-to-back queries (phases 10 and 0) holds the next "AUD?"
//     for (50 ms less the SGV? round trip, plus half a poll period). Between two hits the tune
//     ("FRQ...;SGV?", 16 bytes out, 14 back) and the hit's first query, 50 ms after the
//     dwell's SGV?, carry no audio.
//     Counters audio_bytes_per_s; limit, the audio bytes a second those allow; fraction,
//     audio_bytes_per_s / limit; fraction_of_stream, against the 8000 bytes a second of the
//     8-bit 8 kHz stream, which a 19,200-baud line (1920 bytes a second) can never carry.
#include "engine/scan_api.h"

#include "testing/message_sink.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "testing/wj_emulator.h"
#include "win/messages.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr double kStreamBytesPerSecond = 8000;
constexpr double kBytesPerVfoWrite = 21 + 15 + 70 + 102;
constexpr double kStepWaitsMs = 2 * 1.0;

device RecordFor(std::uint8_t type, unsigned baud, const WjEmulator& radio, TemporaryVeltrimHome& home,
                 const char* name) {
    std::ofstream(home.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << radio.PortPath() << "\n";
    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = type;
    record.Baud = WORD(baud);
    record.Dbits = 3;
    record.Sbits = 1;
    std::strncpy(record.PortName, "COM7", sizeof record.PortName);
    std::snprintf(record.radio_name, sizeof record.radio_name, "%s", name);
    return record;
}

void DropLeftoverMessages() {
    MSG leftover;
    while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
    }
}

void BM_Wj860xChannelSteps(benchmark::State& state) {
    TemporaryVeltrimHome home;
    MessageSink sink;
    WjEmulator radio("KZ7391");
    radio.SetWireBaud(9600);
    device record = RecordFor(81, 9600, radio, home, "KZ-7391");
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);
    const uint32_t opened = scan_open_device_ex(&record, sink.Hwnd(), 0);
    sink.Pump();
    if (scan_status_is_error(opened)) {
        state.SkipWithError("the device did not open");
        return;
    }
    const uint16_t handle = uint16_t(opened);
    scan_vfo_record vfo;
    std::memset(&vfo, 0, sizeof vfo);
    const std::uint32_t frequencies[] = {145500000, 145525000};
    int turn = 0;
    std::int64_t failures = 0;
    // The first write sends every setting that differs from the receiver's; the timed ones
    // change the frequency alone.
    vfo.frequency = frequencies[1];
    if (scan_device_vfo_write(handle, &vfo) != 0) ++failures;
    sink.Pump();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vfo.frequency = frequencies[turn];
        turn ^= 1;
        if (scan_device_vfo_write(handle, &vfo) != 0) ++failures;
        sink.Pump();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["steps_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    const double limit = 1000.0 / (kBytesPerVfoWrite * 10.0 * 1000.0 / 9600.0 + kStepWaitsMs);
    state.counters["limit"] = limit;
    state.counters["fraction"] = seconds > 0 ? double(state.iterations()) / seconds / limit : 0.0;
    state.counters["failures"] = double(failures);
    scan_close_device(handle);
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    DropLeftoverMessages();
}

// The audio of a KZ-7398 scan (see the file's opening comment).
constexpr double kAudioBaud = 19200;
constexpr double kAudioHitMs = 2000;
constexpr double kAudioBlockBytes = 800;
constexpr double kAudioAnswerBytes = 11 + kAudioBlockBytes + 1; // "AUD 0,0800,", the block, LF
constexpr double kStatusAnswerBytes = 3 * 14 + 41 + 34 + 45;    // the even phases' answers
constexpr double kQueryBytes = 5;                               // "AUD?" or "SGV?" and LF
constexpr double kSignalAnswerBytes = 14;
constexpr double kTuneBytes = 16 + 14; // "FRQ...;SGV?" and its answer
constexpr double kStatusGapMs = 50;
constexpr double kHitPollMs = 20;

double AudioByteMs(double bytes) {
    return bytes * 10.0 * 1000.0 / kAudioBaud;
}

double AudioLimit() {
    const double rotation_ms = AudioByteMs(5 * kAudioAnswerBytes + kStatusAnswerBytes) +
                               5 * (kHitPollMs / 2 + AudioByteMs(kQueryBytes)) +
                               (kStatusGapMs - AudioByteMs(kQueryBytes + kSignalAnswerBytes)) +
                               kHitPollMs / 2;
    const double hit_rate = 5 * kAudioBlockBytes * 1000.0 / rotation_ms;
    const double change_ms = AudioByteMs(kTuneBytes) + kStatusGapMs;
    return hit_rate * kAudioHitMs / (kAudioHitMs + change_ms);
}

std::atomic<std::uint64_t> audio_bytes{0};

void CountAudio(void*, const std::uint8_t*, std::uint32_t length, std::uint32_t, std::uint32_t,
                std::uint32_t) {
    audio_bytes += length;
}

void BM_Kz7398AudioDuringScan(benchmark::State& state) {
    TemporaryVeltrimHome home;
    MessageSink sink;
    WjEmulator radio("KZ7398");
    radio.SetWireBaud(unsigned(kAudioBaud));
    device record = RecordFor(114, unsigned(kAudioBaud), radio, home, "KZ-7398");
    ScanProgramBuilder builder;
    for (std::uint32_t i = 0; i < 10; ++i) {
        const std::uint32_t frequency = 460000000 + i * 25000;
        const int channel = builder.AddSingle(frequency);
        builder.Channel(channel).template_record.hit_limit = BYTE(kAudioHitMs / 1000);
        builder.Channel(channel).template_record.id = ScanId(0xFFFFFFFF, 0);
        radio.SetSignal(frequency, 70);
    }
    const ScanProgramImage image = builder.Build();
    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);
    const std::uint32_t engine = scan_create_single_engine_ex(&record, image.Program(), sink.Hwnd(), 0);
    if (scan_status_is_error(engine)) {
        state.SkipWithError("the scan did not start");
        return;
    }
    scan_engine status;
    scan_engine_status(std::uint16_t(engine), &status);
    const std::uint16_t handle = status.main_handle;
    scan_device_wave_interface(handle, &CountAudio, nullptr);
    const auto start = std::chrono::steady_clock::now();
    audio_bytes = 0;
    for (auto _ : state)
        sink.WaitFor([](const PostedMessage&) { return false; }, 100); // the scan runs meanwhile
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = seconds > 0 ? double(audio_bytes.load()) / seconds : 0;
    state.counters["audio_bytes_per_s"] = rate;
    state.counters["limit"] = AudioLimit();
    state.counters["fraction"] = rate / AudioLimit();
    state.counters["fraction_of_stream"] = rate / kStreamBytesPerSecond;
    scan_device_wave_interface(handle, nullptr, nullptr);
    scan_destroy_engine(std::uint16_t(engine));
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    DropLeftoverMessages();
}

BENCHMARK(BM_Wj860xChannelSteps)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kz7398AudioDuringScan)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
