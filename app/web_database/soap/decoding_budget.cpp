#include "decoding_budget.h"

#include <stdsoap2.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* kDecodingBudgetId = "veltrim-decoding-budget";

// The decoder asks for at most this many bytes at a time, so that the processor time it spends on
// them between two looks at the clock stays small whatever they hold (a compressed answer is
// handed over inflated, a buffer of the decoder's at a time).
constexpr std::size_t kDecodingReadBytes = 4096;
// The clock is read at every piece of the answer and at every so many charges between.
constexpr unsigned kDecodingChargesPerClockReading = 256;
constexpr std::size_t kDecoderPushOverheadBytes = 2 * sizeof(void*);
// What a walk of the decoder's table of ids costs, as measured on a desktop machine of 2024 and
// doubled or more: a look at one of its buckets, in a row, and at an entry or a copy it is owed,
// each elsewhere in memory (7 and 2.5 ns measured).
constexpr unsigned long long kTableBucketNanoseconds = 1;
constexpr unsigned long long kTableEntryNanoseconds = 20;

struct DecodingBudgetData {
    DecodingCost cost;
    long startMicroseconds = 0;
    unsigned chargesSinceClock = 0;
    // What the context's attribute list held when last charged: it outlives an answer.
    std::size_t attributeBytes = 0;
    // The answer's ids, its values that are copies of another's, and the ids owing them.
    unsigned long long ids = 0;
    unsigned long long valueReferences = 0;
    unsigned long long owingIds = 0;
    // The answer begun next is this one again (ContinueDecoding).
    bool continuing = false;
    WholeAnswerReader wholeAnswerReader = nullptr;
    int (*nextInitReceive)(struct soap*) = nullptr;
    int (*nextReceive)(struct soap*, const char*, std::size_t) = nullptr;
    std::size_t (*nextRead)(struct soap*, char*, std::size_t) = nullptr;
};

DecodingBudgetData* BudgetOf(struct soap* context) {
    return context ? static_cast<DecodingBudgetData*>(soap_lookup_plugin(context, kDecodingBudgetId))
                   : nullptr;
}

// The processor time of the thread that decodes: what the answer costs, whatever else the machine
// is doing.
long DecodingThreadMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Whether the answer is still within its time; once past, it stays past.
bool WithinTime(DecodingBudgetData& budget) {
    if (!budget.cost.timeExceeded) {
        budget.chargesSinceClock = 0;
        budget.cost.microseconds = DecodingThreadMicroseconds() - budget.startMicroseconds;
        budget.cost.timeExceeded = budget.cost.microseconds > kMaxAnswerDecodingMicroseconds;
    }
    return !budget.cost.timeExceeded;
}

// The decoder keeps every attribute name it has met, each with a buffer for its value as long as
// the longest it read.
std::size_t AttributeListBytes(const struct soap* context) {
    std::size_t bytes = 0;
    for (const struct soap_attribute* attribute = context->attributes; attribute != nullptr;
         attribute = attribute->next)
        bytes += sizeof(struct soap_attribute) + std::strlen(attribute->name) + attribute->size +
                 2 * kDecodedRecordOverheadBytes;
    return bytes;
}

// What the attribute list grew by since it was last charged, a walk of it a piece of the answer
// (the decoder walks it for every element and attribute it reads).
bool ChargeAttributeGrowth(struct soap* context, DecodingBudgetData& budget) {
    const std::size_t bytes = AttributeListBytes(context);
    if (bytes <= budget.attributeBytes) return true;
    const std::size_t grown = bytes - budget.attributeBytes;
    budget.attributeBytes = bytes;
    return ChargeDecoding(context, grown);
}

int DecodingBudgetBegin(struct soap* context) {
    DecodingBudgetData* budget = BudgetOf(context);
    if (budget == nullptr) return SOAP_OK;
    if (budget->continuing) {
        budget->continuing = false;
        return budget->nextInitReceive ? budget->nextInitReceive(context) : SOAP_OK;
    }
    budget->cost = DecodingCost{};
    budget->chargesSinceClock = 0;
    budget->startMicroseconds = DecodingThreadMicroseconds();
    budget->attributeBytes = AttributeListBytes(context);
    budget->ids = 0;
    budget->valueReferences = 0;
    budget->owingIds = 0;
    return budget->nextInitReceive ? budget->nextInitReceive(context) : SOAP_OK;
}

// Every piece of the answer, before the decoder reads it.
int DecodingBudgetReceive(struct soap* context, const char* data, std::size_t length) {
    DecodingBudgetData* budget = BudgetOf(context);
    if (budget == nullptr) return SOAP_OK;
    if (budget->cost.bytesExceeded || !WithinTime(*budget)) return SOAP_EOM;
    if (!ChargeAttributeGrowth(context, *budget)) return SOAP_EOM;
    return budget->nextReceive ? budget->nextReceive(context, data, length) : SOAP_OK;
}

std::size_t DecodingBudgetRead(struct soap* context, char* data, std::size_t length) {
    DecodingBudgetData* budget = BudgetOf(context);
    if (budget == nullptr || budget->nextRead == nullptr) return 0;
    return budget->nextRead(context, data, std::min(length, kDecodingReadBytes));
}

unsigned long long SaturatingProduct(unsigned long long a, unsigned long long b) {
    unsigned long long product = 0;
    return __builtin_mul_overflow(a, b, &product) ? ~0ull : product;
}

unsigned long long SaturatingSum(unsigned long long a, unsigned long long b) {
    unsigned long long sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? ~0ull : sum;
}

// The places an id still owes a copy of its value to, while `visit` answers true: a copy chain
// runs through the places it fills, each holding the next; a forward list names its places.
template <class Visit> void ForEachOwedPlace(const struct soap_ilist& entry, Visit&& visit) {
    for (void* const* place = static_cast<void* const*>(entry.copy); place != nullptr;
         place = static_cast<void* const*>(*place))
        if (!visit(reinterpret_cast<const char*>(place))) return;
    for (const struct soap_flist* forward = entry.flist; forward != nullptr; forward = forward->next)
        if (!visit(static_cast<const char*>(forward->ptr))) return;
}

// The walks of the table the decoder takes to settle the copies owed: an id's value is copied
// once no copy is owed to a place inside it, so a chain of values, each a copy of the next,
// settles one link a walk, and the walks are the longest such chain and two more (the walk
// that copies the first values, and the last, which settles nothing). Ids that wait for one
// another never settle: the decoder walks until a walk settles nothing, one for each id at most.
unsigned long long SettlingWalks(const std::vector<const struct soap_ilist*>& defined, std::size_t owing) {
    std::vector<std::size_t> order(defined.size());
    for (std::size_t index = 0; index < order.size(); ++index)
        order[index] = index;
    const auto begin = [&](std::size_t index) { return static_cast<const char*>(defined[index]->ptr); };
    // Places of different records, ordered as std::less orders any pointers.
    const std::less<const char*> before;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return before(begin(a), begin(b)); });
    // The id whose value holds `place`, or none.
    const auto holder = [&](const char* place) -> std::ptrdiff_t {
        auto after =
            std::upper_bound(order.begin(), order.end(), place,
                             [&](const char* at, std::size_t index) { return before(at, begin(index)); });
        if (after == order.begin()) return -1;
        const std::size_t index = *(after - 1);
        return before(place, begin(index) + defined[index]->size) ? static_cast<std::ptrdiff_t>(index) : -1;
    };
    // Which ids wait for which, and the longest chain of them (Kahn's order).
    std::vector<std::vector<std::size_t>> waiting(defined.size());
    std::vector<std::size_t> waits(defined.size(), 0);
    for (std::size_t index = 0; index < defined.size(); ++index) {
        ForEachOwedPlace(*defined[index], [&](const char* place) {
            const std::ptrdiff_t held = holder(place);
            if (held < 0) return true;
            waiting[index].push_back(static_cast<std::size_t>(held));
            ++waits[static_cast<std::size_t>(held)];
            return true;
        });
    }
    std::vector<std::size_t> ready;
    std::vector<unsigned long long> depth(defined.size(), 0);
    for (std::size_t index = 0; index < defined.size(); ++index)
        if (waits[index] == 0) ready.push_back(index);
    std::size_t settled = 0;
    unsigned long long longest = 0;
    while (!ready.empty()) {
        const std::size_t index = ready.back();
        ready.pop_back();
        ++settled;
        longest = std::max(longest, depth[index]);
        for (const std::size_t next : waiting[index]) {
            depth[next] = std::max(depth[next], depth[index] + 1);
            if (--waits[next] == 0) ready.push_back(next);
        }
    }
    return settled < defined.size() ? owing + 1 : longest + 2;
}

// What settling an answer's references takes: the decoder does it after the answer's last byte,
// where the budget no longer reads the clock. It walks its table of ids once, linking what pointed
// ahead; then, walk after walk, for every id still owing a copy of its value it searches the whole
// table and every copy owed for one that lies inside that value: the steps grow with the copies
// owed times the ids beside them, and with the walks.
unsigned long long ReferenceSteps(const struct soap* context) {
    unsigned long long entries = 0;
    unsigned long long links = 0;
    unsigned long long owed = 0; // the copies owed, all told
    std::size_t owing = 0;       // the ids owing them
    std::vector<const struct soap_ilist*> defined;
    for (const struct soap_ilist* bucket : context->iht) {
        for (const struct soap_ilist* entry = bucket; entry != nullptr; entry = entry->next) {
            ++entries;
            for (void* const* place = static_cast<void* const*>(entry->link); place != nullptr;
                 place = static_cast<void* const*>(*place))
                ++links;
            unsigned long long copies = 0;
            ForEachOwedPlace(*entry, [&](const char*) {
                ++copies;
                return true;
            });
            owed += copies;
            if (copies != 0) ++owing;
            if (entry->ptr != nullptr && entry->size != 0) defined.push_back(entry);
        }
    }
    const unsigned long long first = SaturatingSum(entries + links, owed);
    if (owing == 0) return first;
    const unsigned long long search = SaturatingSum(SOAP_IDHASH + entries, owed);
    const unsigned long long walk = SaturatingSum(entries, SaturatingProduct(owing, search));
    return SaturatingSum(first, SaturatingProduct(SettlingWalks(defined, owing), walk));
}

// The places `entry` owes a copy of its value to, counted up to `most`.
// (A value many refer to owes as many copies: no walk of them all for each.)
std::size_t OwedPlaces(const struct soap_ilist& entry, std::size_t most) {
    std::size_t places = 0;
    if (most != 0) ForEachOwedPlace(entry, [&](const char*) { return ++places < most; });
    return places;
}

// An entry of the table of ids: the entry with its id, and a note of a place owed its value.
std::size_t IdEntryBytes(const char* id) {
    return sizeof(struct soap_ilist) + std::strlen(id) + sizeof(struct soap_flist) +
           2 * kDecodedRecordOverheadBytes;
}

// Whether what the decoder is about to do in one go, without a look at the clock, fits in the
// answer's time left at the last look; once past, it stays past.
bool WithinTimeLeft(DecodingBudgetData& budget, unsigned long long microseconds) {
    if (!budget.cost.timeExceeded &&
        microseconds >
            static_cast<unsigned long long>(kMaxAnswerDecodingMicroseconds - budget.cost.microseconds))
        budget.cost.timeExceeded = true;
    return !budget.cost.timeExceeded;
}

// A value that is a copy of another's: the decoder settles it after the answer's last byte, and at
// least once walks, for every id owing a copy, the whole table and every copy owed (see
// ReferenceSteps). Past the time left for that walk the answer is given up at once, where it
// stands, whatever its end would settle.
bool NoteValueReference(struct soap* context, DecodingBudgetData& budget, const char* href, bool newlyOwing) {
    ++budget.valueReferences;
    if (newlyOwing) ++budget.owingIds;
    budget.cost.referenceSteps =
        SaturatingProduct(budget.owingIds, SaturatingSum(SOAP_IDHASH + budget.ids, budget.valueReferences));
    if (!WithinTimeLeft(budget, budget.cost.referenceSteps / kDecodingReferenceStepsPerMicrosecond)) {
        context->error = SOAP_EOM;
        return false;
    }
    return ChargeDecoding(context, IdEntryBytes(href));
}

void DecodingBudgetDelete(struct soap*, struct soap_plugin* plugin) {
    delete static_cast<DecodingBudgetData*>(plugin->data);
}

int DecodingBudgetCopy(struct soap*, struct soap_plugin* to, struct soap_plugin* from) {
    const auto* original = static_cast<const DecodingBudgetData*>(from->data);
    auto* copy = new (std::nothrow) DecodingBudgetData;
    if (copy == nullptr) return SOAP_EOM;
    copy->wholeAnswerReader = original->wholeAnswerReader;
    copy->nextInitReceive = original->nextInitReceive;
    copy->nextReceive = original->nextReceive;
    copy->nextRead = original->nextRead;
    to->data = copy;
    return SOAP_OK;
}

int DecodingBudgetCreate(struct soap* context, struct soap_plugin* plugin, void*) {
    auto* budget = new (std::nothrow) DecodingBudgetData;
    if (budget == nullptr) return SOAP_EOM;
    plugin->id = kDecodingBudgetId;
    plugin->data = budget;
    plugin->fcopy = DecodingBudgetCopy;
    plugin->fdelete = DecodingBudgetDelete;
    budget->nextInitReceive = context->fprepareinitrecv;
    budget->nextReceive = context->fpreparerecv;
    budget->nextRead = context->frecv;
    context->fprepareinitrecv = DecodingBudgetBegin;
    context->fpreparerecv = DecodingBudgetReceive;
    context->frecv = DecodingBudgetRead;
    return SOAP_OK;
}

} // namespace

void BoundDecoding(struct soap* context) {
    if (context == nullptr || BudgetOf(context) != nullptr) return;
    soap_register_plugin_arg(context, DecodingBudgetCreate, nullptr);
}

DecodingCost DecodingCostOf(struct soap* context) {
    const DecodingBudgetData* budget = BudgetOf(context);
    return budget ? budget->cost : DecodingCost{};
}

std::string DecodingRefusal(struct soap* context) {
    const DecodingBudgetData* budget = BudgetOf(context);
    if (budget == nullptr) return {};
    if (budget->cost.bytesExceeded)
        return "reading it would take more than " + std::to_string(kMaxAnswerBuiltBytes >> 20) + " MB";
    if (budget->cost.timeExceeded) {
        char seconds[16];
        std::snprintf(seconds, sizeof seconds, "%g", double(kMaxAnswerDecodingMicroseconds) / 1e6);
        return std::string("reading it would take more than ") + seconds + " s";
    }
    return {};
}

int BeginReceiveWithinBudget(struct soap* context) {
    const int status = soap_begin_recv(context);
    if (status != SOAP_OK) return status;
    const DecodingBudgetData* budget = BudgetOf(context);
    return budget != nullptr && budget->wholeAnswerReader != nullptr ? budget->wholeAnswerReader(context)
                                                                     : SOAP_OK;
}

void ReadAnswersWholeWith(struct soap* context, WholeAnswerReader reader) {
    if (DecodingBudgetData* budget = BudgetOf(context)) budget->wholeAnswerReader = reader;
}

void ContinueDecoding(struct soap* context) {
    if (DecodingBudgetData* budget = BudgetOf(context)) budget->continuing = true;
}

void PopBlockWithinBudget(struct soap* context, struct soap_blist* list) {
    if (context->error == SOAP_OK) soap_pop_block(context, list);
}

int EndReceiveWithinBudget(struct soap* context) {
    DecodingBudgetData* budget = BudgetOf(context);
    if (budget != nullptr && context->error == SOAP_OK) {
        // Once past, it stays past, whatever error the decoder forgot on the way.
        if (budget->cost.bytesExceeded || budget->cost.timeExceeded) return context->error = SOAP_EOM;
        if (!ChargeAttributeGrowth(context, *budget)) return context->error;
        budget->cost.referenceSteps = ReferenceSteps(context);
        if (!WithinTime(*budget) ||
            !WithinTimeLeft(*budget, budget->cost.referenceSteps / kDecodingReferenceStepsPerMicrosecond))
            return context->error = SOAP_EOM;
    }
    const int status = soap_end_recv(context);
    // The limit holds to the last reference settled.
    if (budget != nullptr && status == SOAP_OK && !WithinTime(*budget)) return context->error = SOAP_EOM;
    return status;
}

bool ChargeDecoding(struct soap* context, std::size_t bytes) {
    DecodingBudgetData* budget = BudgetOf(context);
    if (budget == nullptr) return true;
    if (!budget->cost.bytesExceeded && bytes <= kMaxAnswerBuiltBytes - budget->cost.builtBytes) {
        budget->cost.builtBytes += bytes;
        if (++budget->chargesSinceClock < kDecodingChargesPerClockReading || WithinTime(*budget)) return true;
    } else {
        budget->cost.bytesExceeded = true;
    }
    context->error = SOAP_EOM;
    return false;
}

void* ChargedDecoderMalloc(struct soap* context, std::size_t bytes) {
    return ChargeDecoding(context, bytes + kDecodedRecordOverheadBytes) ? soap_malloc(context, bytes)
                                                                        : nullptr;
}

bool ChargeDecodedString(struct soap* context, const char* text) {
    return text == nullptr || ChargeDecoding(context, std::strlen(text) + 1 + kDecodedRecordOverheadBytes);
}

bool ChargeDecodedId(struct soap* context, const char* id) {
    DecodingBudgetData* budget = BudgetOf(context);
    if (budget == nullptr || id == nullptr || *id == '\0') return true;
    ++budget->ids;
    return ChargeDecoding(context, IdEntryBytes(id));
}

bool ChargeValueReference(struct soap* context, const char* href) {
    DecodingBudgetData* budget = BudgetOf(context);
    if (budget == nullptr || href == nullptr || *href == '\0') return true;
    const struct soap_ilist* entry = soap_lookup(context, href);
    return NoteValueReference(context, *budget, href, entry == nullptr || OwedPlaces(*entry, 1) == 0);
}

bool ChargeDecodedReferences(struct soap* context) {
    DecodingBudgetData* budget = BudgetOf(context);
    if (budget == nullptr) return true;
    if (!ChargeDecodedId(context, context->id)) return false;
    if (*context->href == '\0') return true;
    // Read already: the value's id owes its first copy now.
    const struct soap_ilist* entry = soap_lookup(context, context->href);
    return NoteValueReference(context, *budget, context->href,
                              entry != nullptr && OwedPlaces(*entry, 2) == 1);
}

void* SaveBlockWithinBudget(struct soap* context, struct soap_blist* list, char* place, int moved) {
    DecodingBudgetData* budget = BudgetOf(context);
    struct soap_blist* blocks = list != nullptr ? list : context->blist;
    // Moving the places of a pointer array, the decoder walks its whole table of ids for each, to
    // mend what pointed into them: too long a walk, and the answer is given up before it.
    if (budget != nullptr && moved != 0 && blocks != nullptr) {
        const unsigned long long entries = SaturatingSum(budget->ids, budget->valueReferences);
        const unsigned long long walk = SaturatingSum(SOAP_IDHASH * kTableBucketNanoseconds,
                                                      SaturatingProduct(entries, kTableEntryNanoseconds));
        if (!WithinTimeLeft(*budget, SaturatingProduct(blocks->item, walk) / 1000)) {
            // The places stay where they are, freed with the rest of the answer: the table may
            // point into them, and the decoder reads on past a value it skips that failed.
            context->error = SOAP_EOM;
            return nullptr;
        }
    }
    return soap_save_block(context, list, place, moved);
}

void* ChargedDecoderPush(struct soap* context, struct soap_blist* list, std::size_t bytes) {
    // The list keeps a place with a link and its size, allocated alone.
    return ChargeDecoding(context, 2 * bytes + kDecoderPushOverheadBytes)
               ? soap_push_block(context, list, bytes)
               : nullptr;
}
