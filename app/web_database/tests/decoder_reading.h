// What the SOAP decoder itself reads of an answer, for comparing the answer guard with it.
#pragma once

#include "web_database/answer_guard.h"
#include "web_database/radio_database_binding.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>

// What the decoder itself read of an answer: it walks every element with the decoder's own
// readers, as an answer's serializers do, and keeps the most attributes one element carried.
struct DecoderReading {
    std::size_t elements = 0;
    int mostAttributes = 0;
    int status = SOAP_OK;
    std::string refusal;
};

inline void ReadChildren(struct soap* context, DecoderReading& reading) {
    bool textRead = false;
    for (;;) {
        if (soap_peek_element(context) == SOAP_OK) {
            ++reading.elements;
            int attributes = 0;
            for (const struct soap_attribute* attribute = context->attributes; attribute;
                 attribute = attribute->next)
                attributes += attribute->visible ? 1 : 0;
            reading.mostAttributes = std::max(reading.mostAttributes, attributes);
            // As a serializer does: the tag's prefix is looked up among the declared namespaces.
            soap_match_tag(context, context->tag, "ns1:item");
            const bool content = context->body != 0;
            if (soap_element_begin_in(context, nullptr, 0, nullptr) != SOAP_OK) return;
            if (content) {
                ReadChildren(context, reading);
                if (context->error != SOAP_OK || soap_element_end_in(context, nullptr) != SOAP_OK) return;
            }
            textRead = false;
        } else if (context->error != SOAP_NO_TAG) {
            return;
        } else {
            context->error = SOAP_OK;
            if (textRead) return; // the parent's end tag
            if (soap_string_in(context, 3, -1, -1, nullptr) == nullptr) return;
            textRead = true;
        }
    }
}

inline DecoderReading ReadAsTheDecoder(const std::string& xml, bool guarded) {
    struct soap* context = soap_new1(SOAP_C_UTFSTRING);
    soap_clr_imode(context, SOAP_XML_STRICT);
    if (guarded) GuardAnswers(context);
    std::istringstream input(xml);
    context->is = &input;
    DecoderReading reading;
    if (soap_begin_recv(context) == SOAP_OK) ReadChildren(context, reading);
    // The answer's end is where a whole answer stops.
    reading.status = AnswerStatus(context, context->error == SOAP_EOF ? SOAP_OK : context->error);
    reading.refusal = AnswerRefusal(context);
    soap_end_recv(context);
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
    return reading;
}
