// NMEA sentences parsed by the GPS receiver driver, straight from its receive line into the
// position block: a GGA and an RMC in turn, each with its checksum checked.
// Counter: sentences_per_s.
#include "drivers/aor_uniden/nmea.h"
#include "drivers/professional/gps_receiver.h"
#include "testing/nmea_talker.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

void BM_GpsSentences(benchmark::State& state) {
    device dev;
    std::memset(&dev, 0, sizeof dev);
    dev.Type = GPS_RECEIVER_TYPE;
    dev.Option2 = 1;
    // The driver's line: the sentence without its '$', up to and with its CR.
    const std::string sentences[] = {
        NmeaTalker::Sentence("GPGGA,120000.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,").substr(1),
        NmeaTalker::Sentence("GPRMC,120000,A,4807.038,N,01131.000,E,10.0,084.4,010203,003.1,W").substr(1),
    };
    std::string lines[2];
    for (int i = 0; i < 2; ++i)
        lines[i] = sentences[i].substr(0, sentences[i].size() - 1); // keep CR, drop LF
    int turn = 0;
    for (auto _ : state) {
        gps_parse_sentence(&dev, lines[turn].c_str());
        turn ^= 1;
    }
    benchmark::DoNotOptimize(nmea_position(&dev));
    if (nmea_position(&dev).valid != 255) state.SkipWithError("no fix was stored");
    state.counters["sentences_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_GpsSentences);

} // namespace

BENCHMARK_MAIN();
