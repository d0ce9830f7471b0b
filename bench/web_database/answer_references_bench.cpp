// The references of the largest answer the guard accepts, settled by the guard before the decoder
// reads it: a system's 19,999 sites of 7 frequencies each, every site and every frequency a
// multi-reference value the site list and the sites refer to (500,000 elements, the most an answer
// may hold). The guard's settling alone, the binding's reading of the whole answer through it, and
// the binding's reading of the same records written in place, without references: what settling
// adds to the decoding, against the decoder's time budget.
#include "bench_failure.h"

#include "web_database/answer_guard.h"
#include "web_database/answer_references.h"
#include "web_database/soap/decoding_budget.h"
#include "web_database/tests/decoder_reading.h"
#include "web_database/web_service.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Every site is 4 elements (its reference, its value, its number, its list) and every frequency 3
// (its reference, its value, its channel): as many as fill the elements an answer may hold.
constexpr int kReferencesBenchFrequencies = 7;
constexpr int kReferencesBenchSites =
    int((kMaxAnswerTotalElements - 16) / (4 + 3 * kReferencesBenchFrequencies));

std::string FrequencyRecord(int index) {
    return "<lcn>" + std::to_string(index) + "</lcn>";
}

// The sites answer, with its records referred to or written in place.
std::string LargestSitesAnswer(bool referred) {
    std::string items;
    std::string records;
    for (int site = 0; site < kReferencesBenchSites; ++site) {
        const std::string id = std::to_string(site);
        std::string frequencies;
        for (int index = 0; index < kReferencesBenchFrequencies; ++index) {
            const std::string frequency = "f" + id + "_" + std::to_string(index);
            if (referred) {
                frequencies += "<item href=\"#" + frequency + "\"/>";
                records += "<multiRef id=\"" + frequency + "\" xsi:type=\"ns1:TrsSiteFreq\">" +
                           FrequencyRecord(index) + "</multiRef>";
            } else {
                frequencies += "<item xsi:type=\"ns1:TrsSiteFreq\">" + FrequencyRecord(index) + "</item>";
            }
        }
        const std::string site_record =
            "<siteNumber>" + id + "</siteNumber><siteFreqs>" + frequencies + "</siteFreqs>";
        if (referred) {
            items += "<item href=\"#s" + id + "\"/>";
            records += "<multiRef id=\"s" + id + "\" xsi:type=\"ns1:TrsSite\">" + site_record + "</multiRef>";
        } else {
            items += "<item xsi:type=\"ns1:TrsSite\">" + site_record + "</item>";
        }
    }
    return ServiceAnswer("getTrsSitesResponse", "<return>" + items + "</return>", records);
}

bool WholeSites(const ns1__getTrsSitesResponse& response) {
    const TrsSites* sites = response.return_;
    if (sites == nullptr || sites->__size != kReferencesBenchSites) return false;
    const ns1__TrsSite* last = sites->__ptr[kReferencesBenchSites - 1];
    return last != nullptr && last->siteNumber == kReferencesBenchSites - 1 && last->siteFreqs != nullptr &&
           last->siteFreqs->__size == kReferencesBenchFrequencies &&
           last->siteFreqs->__ptr[kReferencesBenchFrequencies - 1]->lcn == kReferencesBenchFrequencies - 1;
}

// The guard's settling alone, on the answer it has read.
void BM_GuardSettlesTheReferencesOfTheLargestAnswer(benchmark::State& state) {
    const std::string xml = LargestSitesAnswer(true);
    AnswerScanner scanner;
    if (!scanner.Feed(xml.data(), xml.size()) || !scanner.Finish()) {
        FailBench(state, "refused: " + scanner.Reason());
        return;
    }
    SettledAnswer settled;
    for (auto _ : state) {
        settled = SettleAnswerReferences(xml, kMaxAnswerBuiltBytes);
        if (settled.error != 0) {
            FailBench(state, "not settled: " + settled.reason);
            break;
        }
        benchmark::DoNotOptimize(settled.answer.data());
    }
    state.counters["references"] = double(settled.references);
    state.counters["copied_MB"] = double(settled.copiedBytes) / (1 << 20);
    state.counters["answer_MB"] = double(xml.size()) / (1 << 20);
}
BENCHMARK(BM_GuardSettlesTheReferencesOfTheLargestAnswer)->Unit(benchmark::kMillisecond);

// The binding's reading of the sites: Arg 1 the answer with its references (read whole and settled
// by the guard first), Arg 0 the same records in place.
void BM_BindingReadsTheLargestAnswer(benchmark::State& state) {
    const bool referred = state.range(0) != 0;
    const std::string xml = LargestSitesAnswer(referred);
    DecodingCost cost;
    SettledReferences settled;
    for (auto _ : state) {
        BindingReading reading(xml);
        ns1__getTrsSitesResponse response;
        if (reading.Status(soap_recv_ns1__getTrsSites(reading.Context(), response)) != SOAP_OK ||
            !WholeSites(response)) {
            FailBench(state, "the binding did not read the whole answer: " + reading.Refusal());
            break;
        }
        cost = DecodingCostOf(reading.Context());
        settled = SettledReferencesOf(reading.Context());
    }
    if (referred && settled.references != kReferencesBenchSites * (kReferencesBenchFrequencies + 1ull))
        FailBench(state, "references settled: " + std::to_string(settled.references));
    state.counters["references"] = double(settled.references);
    state.counters["decoder_cpu_ms"] = double(cost.microseconds) / 1000;
    state.counters["built_MB"] = double(cost.builtBytes) / (1 << 20);
    state.counters["budget_ms"] = double(kMaxAnswerDecodingMicroseconds) / 1000;
}
BENCHMARK(BM_BindingReadsTheLargestAnswer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    std::printf("limit: the decoder's budget, %.1f s of its thread's processor time and %zu MB built "
                "for an answer, settling included (the copies of the references count against the "
                "same %zu MB)\n",
                double(kMaxAnswerDecodingMicroseconds) / 1e6, kMaxAnswerBuiltBytes >> 20,
                kMaxAnswerBuiltBytes >> 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return WebDatabaseBenchExitStatus();
}
