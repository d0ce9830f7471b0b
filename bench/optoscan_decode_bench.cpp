// Stream bytes through the OptoCom's control-channel decoders, against the line's own rate:
// the board sends its stream at 9600 baud, 960 bytes a second. Counter bytes_per_s.
#include "drivers/icom_opto/optoscan_decode.h"

#include "testing/optoscan_stream_encoder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_MotorolaOswDecoder(benchmark::State& state) {
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 64; ++i) {
        const std::vector<std::uint8_t> word =
            optoscan_stream::MotorolaStream(std::uint16_t(0x1000 + i), 0x064, {i % 30});
        stream.insert(stream.end(), word.begin(), word.end());
    }
    motorola_block block{};
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (std::uint8_t byte : stream)
            benchmark::DoNotOptimize(motorola_osw_feed(byte, &block));
        bytes += stream.size();
    }
    state.counters["bytes_per_s"] = benchmark::Counter(double(bytes), benchmark::Counter::kIsRate);
    state.counters["line_bytes_per_s"] = 960;
}
BENCHMARK(BM_MotorolaOswDecoder);

void BM_EdacsDecoder(benchmark::State& state) {
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 32; ++i) {
        const std::vector<std::uint8_t> frame =
            optoscan_stream::EdacsStream(0x0EC00000u | std::uint32_t(i), 0x0FD0A000u, i % 2 == 1, {i % 40});
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    edacs_block block{};
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (std::uint8_t byte : stream) {
            edacs_feed(byte, &block);
            benchmark::DoNotOptimize(edacs_take_event(&block));
        }
        bytes += stream.size();
    }
    state.counters["bytes_per_s"] = benchmark::Counter(double(bytes), benchmark::Counter::kIsRate);
    state.counters["line_bytes_per_s"] = 960;
}
BENCHMARK(BM_EdacsDecoder);

} // namespace

BENCHMARK_MAIN();
