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

// After the library's own declaration: the readers' calls only.
#define soap_malloc(soap, bytes) ChargedDecoderMalloc((soap), (bytes))
#define soap_push_block(soap, list, bytes) ChargedDecoderPush((soap), (list), (bytes))
// The generated calls' end of an answer.
#define soap_end_recv(soap) EndReceiveWithinBudget(soap)
