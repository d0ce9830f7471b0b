// The answer guard and the SOAP decoder at the guard's limits: the largest answers the guard lets
// through for the decoder's costliest readings (every element, attribute, attribute name and
// namespace declaration the guard allows, kept in scope throughout or declared anew on every
// element; arrays declaring as many items as the answer may hold; as many records as an answer may
// hold), read by the decoder within its budget; the guard's own reading of an answer of the most
// bytes an answer may have; the refusals of answers that hide 200,000 attributes behind "<!->" or a
// character reference to -2, and of an agency's 20,000 categories that each declare 20,000
// subcategories, by a size of their own, by one without a value or under a name longer than the
// decoder keeps; and every answer the guard and the decoder once read differently, read by the
// decoder with the guard off (given up past the decoder's budget) and refused by the guard. Each
// reading gives the peak of the memory it took (peak_MB) and the bytes the decoder charged to its
// budget (built_MB); a realistic answer is read with and without the budget.
#include "bench/peak_memory.h"
#include "bench_failure.h"

#include "web_database/answer_guard.h"
#include "web_database/soap/decoding_budget.h"
#include "web_database/tests/decoder_reading.h"
#include "web_database/web_service.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void CountBuilt(benchmark::State& state, const DecodingCost& cost) {
    state.counters["built_MB"] = double(cost.builtBytes) / (1 << 20);
    state.counters["decoder_cpu_ms"] = double(cost.microseconds) / 1000;
}

// 32 nested elements that declare a namespace each, kept in scope to the end, 15,625 elements of
// 64 attributes each (with the declarations, 1,000,000) named in turn by the 96 other names an
// answer may hold, then bare elements up to 500,000: the decoder walks its list of 128 names for
// every one of them.
std::string AnswerAtTheLimits() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (int level = 0; level < kMaxAnswerNamespaces; ++level)
        xml += "<ns1:l xmlns:p" + std::to_string(level) + "=\"urn:p\">";
    std::size_t elements = kMaxAnswerNamespaces;
    const std::size_t names = kAnswerNamesAtTheMostElements - kMaxAnswerNamespaces;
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

// The decoder's reading of an answer the guard accepts, behind the guard, of every element the
// answer holds.
void TimeReadingAccepted(benchmark::State& state, const std::string& xml, std::size_t elements) {
    AnswerScanner scanner;
    if (!scanner.Feed(xml.data(), xml.size())) {
        FailBench(state, "refused: " + scanner.Reason());
        return;
    }
    const double before = ResetPeakMemory();
    for (auto _ : state) {
        const DecoderReading reading = ReadAsTheDecoder(xml, true, false);
        if (reading.status != SOAP_OK || reading.elements != elements) {
            FailBench(state, "the decoder did not read the whole answer: " + reading.refusal);
            break;
        }
    }
    CountPeakMemory(state, before);
    state.counters["bytes"] = double(xml.size());
    state.counters["elements"] = double(elements);
}

// The decoder's reading of an answer the guard refuses, behind the guard.
void TimeReadingRefused(benchmark::State& state, const std::string& xml) {
    for (auto _ : state) {
        const DecoderReading reading = ReadAsTheDecoder(xml, true, false);
        if (reading.refusal.empty()) {
            FailBench(state, "not refused");
            break;
        }
    }
}

void BM_DecoderReadsTheLargestAnswerTheGuardAccepts(benchmark::State& state) {
    TimeReadingAccepted(state, AnswerAtTheLimits(), kMaxAnswerTotalElements);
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
        if (!scanner.Feed(xml.data(), xml.size())) {
            FailBench(state, "refused: " + scanner.Reason());
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}
BENCHMARK(BM_GuardReadsAnAnswerOfTheMostBytes)->Unit(benchmark::kMillisecond);

// 15,625 elements that each declare 32 namespaces (those an element may have in scope) under the
// same 32 names, carry 32 attributes named in turn by the 96 other names, and take their prefix
// from the first declaration (the deepest on the decoder's stack); then bare elements up to
// 500,000: the decoder pushes and pops 500,000 declarations and walks 128 names for every element.
std::string AnswerRedeclaringOnEveryElement() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ns1:r>";
    std::string declarations;
    for (int index = 0; index < kMaxAnswerNamespaces; ++index)
        declarations += " xmlns:p" + std::to_string(index) + "=\"urn:p\"";
    std::size_t elements = 1;
    const std::size_t names = kAnswerNamesAtTheMostElements - kMaxAnswerNamespaces;
    const int others = kMaxAnswerAttributes - kMaxAnswerNamespaces;
    const std::size_t full = kMaxAnswerTotalAttributes / kMaxAnswerAttributes;
    for (std::size_t element = 0; element < full; ++element, ++elements) {
        xml += "<p0:item" + declarations;
        for (int name = 0; name < others; ++name)
            xml += " n" + std::to_string((element * others + name) % names) + "=\"\"";
        xml += "/>";
    }
    for (; elements < kMaxAnswerTotalElements; ++elements)
        xml += "<ns1:item/>";
    return xml + "</ns1:r>";
}

void BM_DecoderReadsAnAnswerRedeclaringNamespacesOnEveryElement(benchmark::State& state) {
    TimeReadingAccepted(state, AnswerRedeclaringOnEveryElement(), kMaxAnswerTotalElements);
}
BENCHMARK(BM_DecoderReadsAnAnswerRedeclaringNamespacesOnEveryElement)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// 4096 different names, 64 on each of the first elements, then as many bare elements as the
// decoder's walks through them allow.
std::string AnswerOfTheMostNames(std::size_t* elements) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ns1:r>";
    const std::size_t named = kMaxAnswerAttributeNames / kMaxAnswerAttributes;
    for (std::size_t element = 0; element < named; ++element) {
        xml += "<ns1:item";
        for (int name = 0; name < kMaxAnswerAttributes; ++name)
            xml += " n" + std::to_string(element * kMaxAnswerAttributes + name) + "=\"\"";
        xml += "/>";
    }
    // The walks of the first elements, at most: every name once, and each element at the most names.
    const unsigned long long first = kMaxAnswerAttributeNames * (kMaxAnswerAttributeNames + 1) / 2 +
                                     kAnswerNameWalksOfAnElement * named * kMaxAnswerAttributeNames;
    const unsigned long long walk = kAnswerNameWalksOfAnElement * kMaxAnswerAttributeNames;
    const unsigned long long bare = (kMaxAnswerNameWalk - first) / walk;
    for (unsigned long long element = 0; element < bare; ++element)
        xml += "<ns1:item/>";
    *elements = 1 + named + bare;
    return xml + "</ns1:r>";
}

void BM_DecoderReadsAnAnswerOfTheMostNames(benchmark::State& state) {
    std::size_t elements = 0;
    const std::string xml = AnswerOfTheMostNames(&elements);
    TimeReadingAccepted(state, xml, elements);
}
BENCHMARK(BM_DecoderReadsAnAnswerOfTheMostNames)->Unit(benchmark::kMillisecond)->Iterations(3);

// An answer the guard accepts, read by the binding into `Response` with `receive`, each run checked
// whole by `whole`: its peak memory and what the decoder built for it.
template <typename Response, typename Receive, typename Whole>
void ReadAcceptedAnswer(benchmark::State& state, const std::string& xml, Receive receive, Whole whole) {
    AnswerScanner scanner;
    if (!scanner.Feed(xml.data(), xml.size())) {
        FailBench(state, "refused: " + scanner.Reason());
        return;
    }
    const double before = ResetPeakMemory();
    DecodingCost cost;
    for (auto _ : state) {
        BindingReading reading(xml);
        Response response;
        if (reading.Status(receive(reading.Context(), response)) != SOAP_OK || !whole(response)) {
            FailBench(state, "the binding did not read the whole answer: " + reading.Refusal());
            break;
        }
        cost = DecodingCostOf(reading.Context());
    }
    CountPeakMemory(state, before);
    CountBuilt(state, cost);
}

// An agency's 24 categories that each declare 20,000 subcategories and hold none, read by the
// binding: with the categories' own array, as many items as an answer may hold, each of which the
// binding's readers set aside a place for and look for.
void BM_BindingReadsTheLargestArraysTheGuardAccepts(benchmark::State& state) {
    const int categories = int((kMaxAnswerTotalElements - 200) / (kMaxAnswerElements + 1));
    const std::string xml = AgencyAnswer(categories, std::to_string(kMaxAnswerElements), 0);
    ReadAcceptedAnswer<ns1__getAgencyInfoResponse>(
        state, xml,
        [](soap* context, ns1__getAgencyInfoResponse& response) {
            return soap_recv_ns1__getAgencyInfo(context, response);
        },
        [categories](const ns1__getAgencyInfoResponse& response) {
            return response.return_ != nullptr && response.return_->cats_ != nullptr &&
                   response.return_->cats_->__size == categories;
        });
    state.counters["declared"] = double(categories) * double(kMaxAnswerElements + 1);
}
BENCHMARK(BM_BindingReadsTheLargestArraysTheGuardAccepts)->Unit(benchmark::kMillisecond)->Iterations(3);

// A system's 20,000 sites (the largest record the binding makes), each listing 23 frequencies,
// without declared sizes: the 500,000 elements an answer may hold, each a record of its own.
std::string SitesOfTheMostRecords(int sites, int frequencies) {
    std::string frequencyItems;
    for (int index = 0; index < frequencies; ++index)
        frequencyItems += "<item/>";
    std::string items;
    for (int index = 0; index < sites; ++index)
        items += "<item><siteFreqs>" + frequencyItems + "</siteFreqs></item>";
    return ServiceAnswer("getTrsSitesResponse", "<return>" + items + "</return>");
}

void BM_BindingReadsTheMostRecordsTheGuardAccepts(benchmark::State& state) {
    const int sites = int(kMaxAnswerElements);
    const int frequencies = int((kMaxAnswerTotalElements - 20) / kMaxAnswerElements) - 2;
    const std::string xml = SitesOfTheMostRecords(sites, frequencies);
    ReadAcceptedAnswer<ns1__getTrsSitesResponse>(
        state, xml,
        [](soap* context, ns1__getTrsSitesResponse& response) {
            return soap_recv_ns1__getTrsSites(context, response);
        },
        [sites, frequencies](const ns1__getTrsSitesResponse& response) {
            return response.return_ != nullptr && response.return_->__size == sites &&
                   response.return_->__ptr[sites - 1] != nullptr &&
                   response.return_->__ptr[sites - 1]->siteFreqs != nullptr &&
                   response.return_->__ptr[sites - 1]->siteFreqs->__size == frequencies;
        });
    state.counters["records"] = double(sites) * (frequencies + 1);
    state.counters["budget_MB"] = double(kMaxAnswerBuiltBytes >> 20);
}
BENCHMARK(BM_BindingReadsTheMostRecordsTheGuardAccepts)->Unit(benchmark::kMillisecond)->Iterations(3);

// An agency of 100 categories of 200 subcategories, as the service writes it, read with the
// decoder's budget (1) and without (0): what the budget costs an answer of the service's kind.
void BM_BindingReadsAnAgencyOf20000Subcategories(benchmark::State& state) {
    const bool budget = state.range(0) != 0;
    const std::string xml = AgencyAnswer(100, "200", 200);
    DecodingCost cost;
    for (auto _ : state) {
        struct soap* context = soap_new1(SOAP_C_UTFSTRING);
        soap_clr_imode(context, SOAP_XML_STRICT);
        context->maxoccurs = kMaxAnswerElements;
        if (budget) BoundDecoding(context);
        std::istringstream input(xml);
        context->is = &input;
        ns1__getAgencyInfoResponse response;
        const bool whole = soap_recv_ns1__getAgencyInfo(context, response) == SOAP_OK &&
                           response.return_ != nullptr && response.return_->cats_ != nullptr &&
                           response.return_->cats_->__size == 100;
        cost = DecodingCostOf(context);
        soap_destroy(context);
        soap_end(context);
        soap_free(context);
        if (!whole) {
            FailBench(state, "the binding did not read the whole answer");
            break;
        }
    }
    CountBuilt(state, cost);
    state.counters["bytes"] = double(xml.size());
}
BENCHMARK(BM_BindingReadsAnAgencyOf20000Subcategories)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 200,000 attributes between `before` and `after`.
std::string HidingAttributes(const std::string& before, const std::string& after) {
    std::string xml = "<?xml version=\"1.0\"?><r>" + before;
    for (int index = 0; index < 200000; ++index)
        xml += " a" + std::to_string(index) + "=\"1\"";
    return xml + after + "</r>";
}

void BM_AnswerHidingAttributesIsRefused(benchmark::State& state) {
    TimeReadingRefused(state, HidingAttributes("<!-><e", "/>"));
}
BENCHMARK(BM_AnswerHidingAttributesIsRefused)->Unit(benchmark::kMillisecond);

void BM_AnswerHidingAStartTagBehindANegativeReferenceIsRefused(benchmark::State& state) {
    TimeReadingRefused(state, HidingAttributes("<x>&#-2;item", "></x>"));
}
BENCHMARK(BM_AnswerHidingAStartTagBehindANegativeReferenceIsRefused)->Unit(benchmark::kMillisecond);

// The binding's readers, unguarded, would set aside 400,000,000 places (3 GB) for this answer.
void BM_AgencyDeclaringHollowArraysIsRefused(benchmark::State& state) {
    const std::string xml = AgencyAnswer(20000, "20000", 0);
    for (auto _ : state) {
        BindingReading reading(xml);
        ns1__getAgencyInfoResponse response;
        if (reading.Status(soap_recv_ns1__getAgencyInfo(reading.Context(), response)) != SOAP_OCCURS) {
            FailBench(state, "not refused");
            break;
        }
    }
    state.counters["bytes"] = double(xml.size());
}
BENCHMARK(BM_AgencyDeclaringHollowArraysIsRefused)->Unit(benchmark::kMillisecond);

void TimeAgencyRefused(benchmark::State& state, const std::string& xml) {
    for (auto _ : state) {
        BindingReading reading(xml);
        ns1__getAgencyInfoResponse response;
        if (reading.Status(soap_recv_ns1__getAgencyInfo(reading.Context(), response)) == SOAP_OK ||
            reading.Refusal().empty()) {
            FailBench(state, "not refused");
            break;
        }
    }
    state.counters["bytes"] = double(xml.size());
}

// About 1 MB: the first list declares 20,000 subcategories, the 19,999 after it name the size without a
// value, which the decoder, unguarded, takes from the first: 400,000,000 places (3 GB).
void BM_AgencyGivingArraySizesWithoutAValueIsRefused(benchmark::State& state) {
    TimeAgencyRefused(state, AgencyDeclaringSubcategories(
                                 20000, "", "soapenc:arrayType=\"ns1:subcat[20000]\"", "soapenc:arrayType"));
}
BENCHMARK(BM_AgencyGivingArraySizesWithoutAValueIsRefused)->Unit(benchmark::kMillisecond);

// About 42 MB: 20,000 lists whose size is named by a prefix of the encoding namespace long enough that
// the decoder keeps the name only up to ":arrayType", and reads 400,000,000 places unguarded.
void BM_ArraySizesUnderNamesLongerThanTheDecoderKeepsAreRefused(benchmark::State& state) {
    const std::string prefix(2037, 'p');
    const std::string size = prefix + ":arrayTypeZ=\"ns1:subcat[20000]\"";
    TimeAgencyRefused(state, AgencyDeclaringSubcategories(
                                 20000, " xmlns:" + prefix + "=\"" + kSoapEncoding + "\"", size, size));
}
BENCHMARK(BM_ArraySizesUnderNamesLongerThanTheDecoderKeepsAreRefused)->Unit(benchmark::kMillisecond);

// An agency answer read by the binding on a context set up as a query's (the session's own set-up,
// its certificate store among it, made once): the call's status, its cost and why it was refused.
struct AgencyReading {
    int status;
    DecodingCost cost;
    std::string refusal;
};

AgencyReading ReadAgency(const std::string& xml, AnswerGuarding guarding) {
    static const SoapSession session(DefaultWebServiceSettings());
    struct soap* context = soap_new1(SOAP_C_UTFSTRING);
    PrepareDecodingContext(context, session, guarding);
    std::istringstream input(xml);
    context->is = &input;
    ns1__getAgencyInfoResponse response;
    AgencyReading reading;
    reading.status = AnswerStatus(context, soap_recv_ns1__getAgencyInfo(context, response));
    reading.cost = DecodingCostOf(context);
    reading.refusal = AnswerRefusal(context);
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
    return reading;
}

// An answer the guard and the decoder once read differently, read by the binding with the guard
// off: the decoder reads it within its budget or gives it up there.
void UnguardedDecoderStaysWithinItsBudget(benchmark::State& state, const AnswerReadDifferently& form) {
    const double before = ResetPeakMemory();
    DecodingCost cost;
    for (auto _ : state) {
        const AgencyReading reading = ReadAgency(form.answer, AnswerGuarding::Off);
        cost = reading.cost;
        if (form.overBudget != (reading.status == SOAP_EOM)) {
            FailBench(state, form.overBudget ? "read past the budget" : "given up within the budget");
            break;
        }
    }
    CountPeakMemory(state, before);
    CountBuilt(state, cost);
    state.counters["bytes"] = double(form.answer.size());
}

// The same answer behind the guard.
void GuardRefuses(benchmark::State& state, const AnswerReadDifferently& form) {
    for (auto _ : state) {
        const AgencyReading reading = ReadAgency(form.answer, AnswerGuarding::On);
        if (reading.status == SOAP_OK || reading.refusal != form.refusal) {
            FailBench(state, "not refused by the guard");
            break;
        }
    }
    state.counters["bytes"] = double(form.answer.size());
}

} // namespace

int main(int argc, char** argv) {
    std::printf("limit: under a second each (the query thread's answer is waited for in the "
                "System Builder; unguarded, 200,000 hidden attributes took over 180 s, the agency's "
                "hollow arrays 11.7 s and 3.1 GB, its array sizes without a value 9 s and 3.1 GB, "
                "under names longer than the decoder keeps 17 s and 3.1 GB); with the guard off, "
                "the decoder's budget: %zu MB built, %.1f s of its thread's processor time\n",
                kMaxAnswerBuiltBytes >> 20, double(kMaxAnswerDecodingMicroseconds) / 1e6);
    // Kept for the whole run: the benchmarks refer to them.
    static const std::vector<AnswerReadDifferently> forms = AnswersReadDifferently();
    for (const AnswerReadDifferently& form : forms) {
        benchmark::RegisterBenchmark(
            ("BM_UnguardedDecoderStaysWithinItsBudget/" + std::string(form.what)).c_str(),
            UnguardedDecoderStaysWithinItsBudget, form)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("BM_GuardRefuses/" + std::string(form.what)).c_str(), GuardRefuses,
                                     form)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return WebDatabaseBenchExitStatus();
}
