// The answer guard and the SOAP decoder at the guard's limits: the largest answer the guard lets
// through for the decoder's costliest reading (every element, attribute, attribute name and
// namespace declaration the guard allows), read by the decoder; the guard's own reading of an
// answer of the most bytes an answer may have; and the refusal of an answer that hides 200,000
// attributes behind "<!->".
#include "web_database/answer_guard.h"
#include "web_database/tests/decoder_reading.h"
#include "web_database/web_service.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// 32 nested elements that declare a namespace each, 15,625 elements of 64 attributes each (with
// the declarations, 1,000,000) named in turn by the 96 other names an answer may hold, then bare
// elements up to 500,000: the decoder walks its list of 128 names for every one of them.
std::string AnswerAtTheLimits() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (int level = 0; level < kMaxAnswerNamespaces; ++level)
        xml += "<ns1:l xmlns:p" + std::to_string(level) + "=\"urn:p\">";
    std::size_t elements = kMaxAnswerNamespaces;
    const std::size_t names = kMaxAnswerAttributeNames - kMaxAnswerNamespaces;
    const std::size_t full = (kMaxAnswerTotalAttributes - kMaxAnswerNamespaces) / kMaxAnswerAttributes;
    for (std::size_t element = 0; element < full; ++element, ++elements) {
        xml += "<ns1:item";
        for (int name = 0; name < kMaxAnswerAttributes; ++name)
            xml += " n" + std::to_string((element * kMaxAnswerAttributes + name) % names) + "=\"\"";
        xml += "/>";
    }
    for (; elements < kMaxAnswerTotalElements; ++elements)
        xml += "<ns1:item/>";
    for (int level = 0; level < kMaxAnswerNamespaces; ++level)
        xml += "</ns1:l>";
    return xml;
}

void BM_DecoderReadsTheLargestAnswerTheGuardAccepts(benchmark::State& state) {
    const std::string xml = AnswerAtTheLimits();
    AnswerScanner scanner;
    if (!scanner.Feed(xml.data(), xml.size())) state.SkipWithError(("refused: " + scanner.Reason()).c_str());
    for (auto _ : state) {
        const DecoderReading reading = ReadAsTheDecoder(xml, true);
        if (reading.status != SOAP_OK || reading.elements != kMaxAnswerTotalElements)
            state.SkipWithError("the decoder did not read the whole answer");
    }
    state.counters["bytes"] = double(xml.size());
}
BENCHMARK(BM_DecoderReadsTheLargestAnswerTheGuardAccepts)->Unit(benchmark::kMillisecond)->Iterations(3);

// Service-like items up to the most bytes an answer may have.
void BM_GuardReadsAnAnswerOfTheMostBytes(benchmark::State& state) {
    const std::string item = "<item xsi:type=\"ns1:Freq\"><freq xsi:type=\"xsd:string\">851.0125</freq>"
                             "<descr xsi:type=\"xsd:string\">Fire &amp; Rescue" +
                             std::string(400, '.') + "</descr></item>";
    std::string xml;
    while (xml.size() + item.size() < kMaxAnswerBytes)
        xml += item;
    for (auto _ : state) {
        AnswerScanner scanner;
        if (!scanner.Feed(xml.data(), xml.size()))
            state.SkipWithError(("refused: " + scanner.Reason()).c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_GuardReadsAnAnswerOfTheMostBytes)->Unit(benchmark::kMillisecond);

void BM_AnswerHidingAttributesIsRefused(benchmark::State& state) {
    std::string xml = "<?xml version=\"1.0\"?><r><!-><e";
    for (int index = 0; index < 200000; ++index)
        xml += " a" + std::to_string(index) + "=\"1\"";
    xml += "/></r>";
    for (auto _ : state) {
        const DecoderReading reading = ReadAsTheDecoder(xml, true);
        if (reading.refusal.empty()) state.SkipWithError("not refused");
    }
}
BENCHMARK(BM_AnswerHidingAttributesIsRefused)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    std::printf("limit: under a second each (the query thread's answer is waited for in the "
                "System Builder; unguarded, 200,000 hidden attributes took over 180 s)\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
