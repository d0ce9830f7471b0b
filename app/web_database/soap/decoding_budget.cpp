#include "decoding_budget.h"

#include <stdsoap2.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>

namespace {

constexpr const char* kDecodingBudgetId = "veltrim-decoding-budget";

// The decoder asks for at most this many bytes at a time, so that the processor time it spends on
// them between two looks at the clock stays small whatever they hold (a compressed answer is
// handed over inflated, a buffer of the decoder's at a time).
constexpr std::size_t kDecodingReadBytes = 4096;
// The clock is read at every piece of the answer and at every so many charges between.
constexpr unsigned kDecodingChargesPerClockReading = 256;
constexpr std::size_t kDecoderPushOverheadBytes = 2 * sizeof(void*);

struct DecodingBudgetData {
    DecodingCost cost;
    long startMicroseconds = 0;
    unsigned chargesSinceClock = 0;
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

int DecodingBudgetBegin(struct soap* context) {
    DecodingBudgetData* budget = BudgetOf(context);
    if (budget == nullptr) return SOAP_OK;
    budget->cost = DecodingCost{};
    budget->chargesSinceClock = 0;
    budget->startMicroseconds = DecodingThreadMicroseconds();
    return budget->nextInitReceive ? budget->nextInitReceive(context) : SOAP_OK;
}

// Every piece of the answer, before the decoder reads it.
int DecodingBudgetReceive(struct soap* context, const char* data, std::size_t length) {
    DecodingBudgetData* budget = BudgetOf(context);
    if (budget == nullptr) return SOAP_OK;
    if (budget->cost.bytesExceeded || !WithinTime(*budget)) return SOAP_EOM;
    return budget->nextReceive ? budget->nextReceive(context, data, length) : SOAP_OK;
}

std::size_t DecodingBudgetRead(struct soap* context, char* data, std::size_t length) {
    DecodingBudgetData* budget = BudgetOf(context);
    if (budget == nullptr || budget->nextRead == nullptr) return 0;
    return budget->nextRead(context, data, std::min(length, kDecodingReadBytes));
}

void DecodingBudgetDelete(struct soap*, struct soap_plugin* plugin) {
    delete static_cast<DecodingBudgetData*>(plugin->data);
}

int DecodingBudgetCopy(struct soap*, struct soap_plugin* to, struct soap_plugin* from) {
    const auto* original = static_cast<const DecodingBudgetData*>(from->data);
    auto* copy = new (std::nothrow) DecodingBudgetData;
    if (copy == nullptr) return SOAP_EOM;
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

void* ChargedDecoderPush(struct soap* context, struct soap_blist* list, std::size_t bytes) {
    // The list keeps a place with a link and its size, allocated alone.
    return ChargeDecoding(context, 2 * bytes + kDecoderPushOverheadBytes)
               ? soap_push_block(context, list, bytes)
               : nullptr;
}
