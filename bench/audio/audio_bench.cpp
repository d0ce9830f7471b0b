// Four recorders taking 16 kHz audio to disk (how much faster than real time), the tone
// reader's time per second of audio, and the chain walk over 10,000 segments.
#include "dravik/audio_file.h"
#include "dravik/audio_log.h"
#include "dravik/mixer.h"
#include "dravik/scan_app.h"
#include "dravik/wave_tone_decoder.h"
#include "testing/temporary_home.h"
#include "win/clock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<BYTE> Audio16(DWORD rate, double seconds) {
    std::vector<BYTE> bytes(std::size_t(rate * seconds) * 2);
    for (std::size_t i = 0; i < bytes.size() / 2; ++i) {
        const double t = double(i) / rate;
        const auto sample =
            std::int16_t(9000 * std::sin(2 * kPi * 700 * t) + 3000 * std::sin(2 * kPi * 127.3 * t));
        bytes[2 * i] = BYTE(sample & 0xFF);
        bytes[2 * i + 1] = BYTE((sample >> 8) & 0xFF);
    }
    return bytes;
}

// Each iteration: one second of 16-bit audio at 16 kHz into each of four recorders, written to
// their files. "realtime" is seconds of audio recorded per second of time.
void BM_FourRecordersAt16kHz(benchmark::State& state) {
    TemporaryVeltrimHome home;
    SetAudioBackEnd(std::make_unique<NullAudioBackEnd>());
    CMixer::BuildAudioDeviceList(1);
    std::vector<std::unique_ptr<CAudioLog>> logs;
    for (int i = 0; i < 4; ++i) {
        const std::string section = "Bench" + std::to_string(i) + "_AudioRecorder";
        CScanApp::GetScanApp()->WriteProfileStringA(
            section.c_str(), "RecordingFile", home.DataPath("BENCH" + std::to_string(i) + ".QWQ").c_str());
        CScanApp::GetScanApp()->WriteProfileInt(section.c_str(), "Mode", 1);
        auto log = std::make_unique<CAudioLog>(section, "Bench");
        log->m_audioInput = -5;
        log->Create(0, 0);
        log->SetRole(AUDIO_ROLE_RECORDER);
        logs.push_back(std::move(log));
    }
    const std::vector<BYTE> second = Audio16(16000, 1.0);
    const std::size_t packet = 640; // 20 ms, as a driver hands it over
    dal record{};
    SetField(record, dal_field::Frequency, 460025000);
    for (auto& log : logs)
        log->ProcessRequest(2, &record, GetLongTimeNow());
    for (auto _ : state) {
        for (std::size_t offset = 0; offset < second.size(); offset += packet)
            for (auto& log : logs) {
                CAudioLog::DriverWaveInterface(log.get(), second.data() + offset, std::uint32_t(packet),
                                               16000, 16, 1);
                log->ProcessWIMData(0, 0);
            }
    }
    for (auto& log : logs)
        log->ProcessRequest(1, nullptr, GetLongTimeNow());
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(second.size()) * 4);
    logs.clear();
    SetAudioBackEnd(nullptr);
}
BENCHMARK(BM_FourRecordersAt16kHz)->Unit(benchmark::kMillisecond);

// Each iteration decodes one second of 8 kHz audio (voice with a CTCSS tone under it).
void BM_ToneDecoderPerAudioSecond(benchmark::State& state) {
    CWaveToneDecoder decoder;
    const std::vector<BYTE> second = Audio16(8000, 1.0);
    const WAVEFORMATEX format = PcmFormat(8000, 16);
    for (auto _ : state)
        decoder.ProcessData(second.data(), DWORD(second.size()), format);
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ToneDecoderPerAudioSecond)->Unit(benchmark::kMillisecond);

// Each iteration walks a file of 10,000 segments from its first header to its data end.
void BM_Walk10000Segments(benchmark::State& state) {
    TemporaryVeltrimHome home;
    const std::string path = home.DataPath("walk.qwq");
    {
        CAudioFile file;
        file.Open(path, PcmFormat(8000, 8));
        const std::vector<BYTE> audio(160, 0x80);
        dal record{};
        for (DWORD n = 1; n <= 10000; ++n) {
            file.SegmentStart(record, n);
            file.SegmentAppend(audio.data(), DWORD(audio.size()));
            file.SegmentEnd();
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY);
    DWORD dataEnd = 0, chainBase = 0;
    ValidateAudioFile(fd, &dataEnd, &chainBase, nullptr);
    for (auto _ : state) {
        std::size_t segments = 0;
        WalkSegmentChain(fd, chainBase + 32, dataEnd, [&](DWORD, const wlseg&) {
            ++segments;
            return true;
        });
        benchmark::DoNotOptimize(segments);
    }
    ::close(fd);
}
BENCHMARK(BM_Walk10000Segments)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
