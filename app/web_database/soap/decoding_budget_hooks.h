// Given to the binding's generated readers and calls before anything else
// (radio_database_soap.cmake): every record they make and every array's places they set aside are
// charged to the decoding context's budget first, and fail as the decoder's own allocation does
// past it; an answer's end charges the settling of its references.
#pragma once

#include "decoding_budget.h"

#include <new>

// The types may be named "struct X": the parentheses end them before the ":".
#define SOAP_NEW(soap, type)                                                                                 \
    (ChargeDecoding((soap), sizeof(type) + kDecodedRecordOverheadBytes) ? (new (std::nothrow) type) : nullptr)
#define SOAP_NEW_ARRAY(soap, type, n)                                                                        \
    (ChargeDecoding((soap), sizeof(type) * static_cast<std::size_t>(n) + kDecodedRecordOverheadBytes)        \
         ? (new (std::nothrow) type[n])                                                                      \
         : nullptr)

#include <stdsoap2.h>

// What the library's readers of a value set aside for the element just read (its string, its ids'
// entries), charged as they return it: an over-long string is bounded by the decoder's own limit.
template <class Value> Value* ChargeDecodedValue(struct soap* context, Value* value) {
    return value == nullptr || ChargeDecodedReferences(context) ? value : nullptr;
}
inline char** ChargeDecodedText(struct soap* context, char** text) {
    return ChargeDecodedValue(context, text) == nullptr || ChargeDecodedString(context, *text) ? text
                                                                                               : nullptr;
}

// After the library's own declaration: the readers' calls only.
#define soap_malloc(soap, bytes) ChargedDecoderMalloc((soap), (bytes))
#define soap_push_block(soap, list, bytes) ChargedDecoderPush((soap), (list), (bytes))
#define soap_save_block(soap, list, place, moved) SaveBlockWithinBudget((soap), (list), (place), (moved))
#define soap_pop_block(soap, list) PopBlockWithinBudget((soap), (list))
#define soap_instring(soap, ...) ChargeDecodedText((soap), soap_instring((soap), __VA_ARGS__))
#define soap_inliteral(soap, ...) ChargeDecodedText((soap), soap_inliteral((soap), __VA_ARGS__))
#define soap_inint(soap, ...) ChargeDecodedValue((soap), soap_inint((soap), __VA_ARGS__))
#define soap_inbyte(soap, ...) ChargeDecodedValue((soap), soap_inbyte((soap), __VA_ARGS__))
#define soap_indateTime(soap, ...) ChargeDecodedValue((soap), soap_indateTime((soap), __VA_ARGS__))
#define soap_id_enter(soap, id, ...)                                                                         \
    (ChargeDecodedId((soap), (id)) ? soap_id_enter((soap), (id), __VA_ARGS__) : nullptr)
#define soap_id_forward(soap, id, ...)                                                                       \
    (ChargeValueReference((soap), (id)) ? soap_id_forward((soap), (id), __VA_ARGS__) : nullptr)
#define soap_id_lookup(soap, id, ...)                                                                        \
    (ChargeDecodedId((soap), (id)) ? soap_id_lookup((soap), (id), __VA_ARGS__) : nullptr)
// The generated calls' beginning and end of an answer.
#define soap_begin_recv(soap) BeginReceiveWithinBudget(soap)
#define soap_end_recv(soap) EndReceiveWithinBudget(soap)
