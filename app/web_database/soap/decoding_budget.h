// What the SOAP decoder may spend on one answer, kept with the context that decodes it: the bytes
// the binding's readers set aside (every record they make and every array's places, charged as
// the array declares them, before any item is read; every string, every entry of the table of ids
// and every attribute name the decoder keeps, as it returns them) and the processor time of the
// decoding thread, to the answer's last reference settled. The decoder's own limits bound one string and one
// array, not their sum, and its readers walk lists that grow with the answer; the answer guard
// (answer_guard.h) refuses what no answer of the service resembles, but a byte it reads otherwise than the
// decoder must still cost no more than this. Past either bound the answer fails with the decoder's own
// out-of-memory error.
#pragma once

#include <cstddef>
#include <string>

struct soap;

// About what the costliest answers the guard accepts cost: the binding's readers set aside about
// 52 MB for the most records an answer may hold (a system's 20,000 sites, the largest record,
// with 22 frequencies each: 500,000 elements), and the decoder takes about a second of processor
// time for the most attribute names walked for every one of 500,000 elements. Under the
// sanitizers the decoder runs several times slower.
inline constexpr std::size_t kMaxAnswerBuiltBytes = 64u << 20;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr long kMaxAnswerDecodingMicroseconds = 7500000;
#else
inline constexpr long kMaxAnswerDecodingMicroseconds = 1500000;
#endif
// What a record costs beyond its own size: the decoder's note of it, for deleting it with the
// context, and the allocator's.
inline constexpr std::size_t kDecodedRecordOverheadBytes = 48;

// The steps of settling an answer's references that count as a microsecond of its time: the
// decoder takes about a fifth of a nanosecond a step on a desktop machine of 2024, so a slower one
// still settles what the budget lets through within its time.
inline constexpr unsigned long long kDecodingReferenceStepsPerMicrosecond = 1000;

// What one answer cost so far, and which bound it passed.
struct DecodingCost {
    std::size_t builtBytes = 0;
    long microseconds = 0;
    // What settling the answer's references would take: at least, as its values' copies are read,
    // and in full before they are settled.
    unsigned long long referenceSteps = 0;
    bool bytesExceeded = false;
    bool timeExceeded = false;
};

// Puts the budget on a context (once; again does nothing): every answer it receives from then on
// starts a fresh one.
void BoundDecoding(struct soap* context);
// The cost of the context's last answer; zero without a budget.
DecodingCost DecodingCostOf(struct soap* context);
// Why the context's last answer was given up; "" when it was not.
std::string DecodingRefusal(struct soap* context);

// Begins an answer as soap_begin_recv does, and hands it to the context's reader of whole answers
// first (ReadAnswersWholeWith), which may read the rest of it before the decoder does: SOAP_OK, or
// the error the answer fails with.
int BeginReceiveWithinBudget(struct soap* context);
// What reads the rest of an answer once it has begun, before the decoder reads any of it (the
// answer guard, answer_guard.h, which settles its references).
using WholeAnswerReader = int (*)(struct soap* context);
void ReadAnswersWholeWith(struct soap* context, WholeAnswerReader reader);
// The next answer the context begins is the one begun last, handed over again as the whole
// answer reader rewrote it: its cost goes on from what it cost so far.
void ContinueDecoding(struct soap* context);

// Ends an answer as soap_end_recv does, with the settling of its references charged to the
// budget first: an answer whose references would take it past its time fails with SOAP_EOM
// before they are settled, and one that went past it while they were fails after.
int EndReceiveWithinBudget(struct soap* context);

// For the binding's readers (decoding_budget_hooks.h): charges `bytes` the decoder is about to set
// aside to the context's budget; false, with the context's error set to SOAP_EOM, past it.
bool ChargeDecoding(struct soap* context, std::size_t bytes);
void* ChargedDecoderMalloc(struct soap* context, std::size_t bytes);
// What the decoder's own readers set aside for the element just read: a string, and its entries in
// the table of ids for the id it carries and the value it is a copy of. False past the budget, as
// above, and as soon as settling its values' copies would take the answer past its time.
bool ChargeDecodedString(struct soap* context, const char* text);
bool ChargeDecodedReferences(struct soap* context);
// An entry of the table of ids the readers are about to make: for an id defined or a record a
// pointer refers to (`id`, "" for none), or for a value that will be a copy of `href`'s.
bool ChargeDecodedId(struct soap* context, const char* id);
bool ChargeValueReference(struct soap* context, const char* href);
// A place of an array read without a declared size: one in the decoder's list of them, and one in
// the array it makes of the list.
void* ChargedDecoderPush(struct soap* context, struct soap_blist* list, std::size_t bytes);
// Drops the last place of an array read without a declared size, as soap_pop_block does, unless
// the item read into it failed: the place may already be owed a value (an item's reference is
// settled into the place itself), so it stays, is gathered with the others and mended as they are,
// and the item is not counted. The decoder goes on past some failures (an element it skips).
void PopBlockWithinBudget(struct soap* context, struct soap_blist* list);
// The places of an array read without a declared size, gathered in one: null, with the context's
// error set to SOAP_EOM, when mending what pointed into them would take the answer past its time;
// the places are then left as they are, freed with the rest of the answer's temporary data.
void* SaveBlockWithinBudget(struct soap* context, struct soap_blist* list, char* place, int moved);
