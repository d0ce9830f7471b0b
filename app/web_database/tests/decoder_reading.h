// What the SOAP decoder itself reads of an answer, for comparing the answer guard with it, and
// answers as the service writes them.
#pragma once

#include "web_database/answer_guard.h"
#include "web_database/radio_database_binding.h"
#include "web_database/soap/decoding_budget.h"
#include "web_database/web_service.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// What the decoder itself read of an answer: it walks every element with the decoder's own
// readers, as an answer's serializers do, and keeps the most attributes one element carried, the
// most namespace declarations it kept at once and the array items it was asked to set aside.
struct DecoderReading {
    std::size_t elements = 0;
    int mostAttributes = 0;
    int mostNamespaces = 0;
    long long declaredItems = 0;
    int status = SOAP_OK;
    std::string refusal;
};

// What the decoder kept for the element just peeked, for a reading that `inspect`s: walks of
// the decoder's lists that the decoder itself does not make, and that a timing leaves out.
inline void InspectElement(const struct soap* context, DecoderReading& reading) {
    int attributes = 0;
    for (const struct soap_attribute* attribute = context->attributes; attribute; attribute = attribute->next)
        attributes += attribute->visible ? 1 : 0;
    reading.mostAttributes = std::max(reading.mostAttributes, attributes);
    int namespaces = 0;
    for (const struct soap_nlist* declared = context->nlist; declared; declared = declared->next)
        ++namespaces;
    reading.mostNamespaces = std::max(reading.mostNamespaces, namespaces);
    // As the generated readers of arrays size theirs, before they read an item.
    if (*context->arraySize != '\0') {
        int size = 0;
        soap_getsizes(context->arraySize, &size, 1);
        size -= soap_getoffsets(context->arrayOffset, &size, nullptr, 1);
        if (size > 0 && static_cast<std::size_t>(size) <= context->maxoccurs) reading.declaredItems += size;
    }
}

inline void ReadChildren(struct soap* context, DecoderReading& reading, bool inspect) {
    bool textRead = false;
    for (;;) {
        if (soap_peek_element(context) == SOAP_OK) {
            ++reading.elements;
            if (inspect) InspectElement(context, reading);
            // As a serializer does: the tag's prefix is looked up among the declared namespaces.
            soap_match_tag(context, context->tag, "ns1:item");
            const bool content = context->body != 0;
            if (soap_element_begin_in(context, nullptr, 0, nullptr) != SOAP_OK) return;
            if (content) {
                ReadChildren(context, reading, inspect);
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

// `guarded`: as the program reads an answer, behind the guard and within the decoder's budget.
inline DecoderReading ReadAsTheDecoder(const std::string& xml, bool guarded, bool inspect = true) {
    struct soap* context = soap_new1(SOAP_C_UTFSTRING);
    soap_clr_imode(context, SOAP_XML_STRICT);
    if (guarded) {
        BoundDecoding(context);
        GuardAnswers(context);
    }
    context->maxoccurs = kMaxAnswerElements;
    std::istringstream input(xml);
    context->is = &input;
    DecoderReading reading;
    if (soap_begin_recv(context) == SOAP_OK) {
        // As behind the envelope of an answer from the network, which reads array sizes.
        context->version = 1;
        ReadChildren(context, reading, inspect);
    }
    // The answer's end is where a whole answer stops.
    reading.status = AnswerStatus(context, context->error == SOAP_EOF ? SOAP_OK : context->error);
    reading.refusal = AnswerRefusal(context);
    soap_end_recv(context);
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
    return reading;
}

// `bytes` compressed as gzip by the decoder's own library, as a server of its kind sends them.
inline std::string Gzipped(const std::string& bytes) {
    struct soap* context = soap_new1(SOAP_ENC_ZLIB | SOAP_ENC_PLAIN);
    std::ostringstream output;
    context->os = &output;
    const bool written = soap_begin_send(context) == SOAP_OK &&
                         soap_send_raw(context, bytes.data(), bytes.size()) == SOAP_OK &&
                         soap_end_send(context) == SOAP_OK;
    soap_end(context);
    soap_free(context);
    return written ? output.str() : std::string();
}

inline constexpr const char* kSoapEncoding = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr const char* kServiceNamespace = "urn:veltrim:radio-database";

// A SOAP 1.1 answer: the envelope declares the namespaces of its own, the operation's element the
// service's, and the body follows it with whatever records it refers to.
inline std::string ServiceAnswer(const std::string& operation, const std::string& result,
                                 const std::string& records = "") {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soapenv:Body>"
                       "<ns1:") +
           operation + " soapenv:encodingStyle=\"" + kSoapEncoding + "\" xmlns:ns1=\"" + kServiceNamespace +
           "\">" + result + "</ns1:" + operation + ">" + records + "</soapenv:Body></soapenv:Envelope>";
}

// An agency's categories, each with the subcategories it declares (`declared`, the size in the
// brackets) and those it holds.
inline std::string AgencyAnswer(int categories, const std::string& declared, int held) {
    std::string items;
    for (int category = 0; category < categories; ++category) {
        std::string subcategories;
        for (int index = 0; index < held; ++index)
            subcategories += "<item xsi:type=\"ns1:subcat\"><scid xsi:type=\"xsd:int\">" +
                             std::to_string(index) + "</scid><scName xsi:type=\"xsd:string\">S" +
                             std::to_string(index) + "</scName></item>";
        items += "<item xsi:type=\"ns1:cat\"><cName xsi:type=\"xsd:string\">K" + std::to_string(category) +
                 "</cName><subcats xsi:type=\"soapenc:Array\" soapenc:arrayType=\"ns1:subcat[" + declared +
                 "]\">" + subcategories + "</subcats></item>";
    }
    return ServiceAnswer("getAgencyInfoResponse",
                         "<return xsi:type=\"ns1:AgencyInfo\" xmlns:soapenc=\"" + std::string(kSoapEncoding) +
                             "\"><agencyName xsi:type=\"xsd:string\">A</agencyName><cats "
                             "xsi:type=\"soapenc:Array\" soapenc:arrayType=\"ns1:cat[" +
                             std::to_string(categories) + "]\">" + items + "</cats></return>");
}

// An agency of `categories` categories whose subcategory lists hold none: the first declares them
// by `first`, the others by `others`, with `declarations` on the answer's record.
inline std::string AgencyDeclaringSubcategories(int categories, const std::string& declarations,
                                                const std::string& first, const std::string& others) {
    std::string items;
    for (int category = 0; category < categories; ++category)
        items += "<item><cName>K</cName><subcats " + (category == 0 ? first : others) + "></subcats></item>";
    return ServiceAnswer("getAgencyInfoResponse",
                         "<return xsi:type=\"ns1:AgencyInfo\" xmlns:soapenc=\"" + std::string(kSoapEncoding) +
                             "\"" + declarations + "><cats soapenc:arrayType=\"ns1:cat[" +
                             std::to_string(categories) + "]\">" + items + "</cats></return>");
}

// `count` attributes of names of their own.
inline std::string AttributesNamed(const std::string& stem, int from, int count) {
    std::string text;
    for (int index = from; index < from + count; ++index)
        text += " " + stem + std::to_string(index) + "=\"1\"";
    return text;
}

// An agency answer with `content` before its name, and `name` for the name's text.
inline std::string AgencyHolding(const std::string& content, const std::string& name = "A") {
    return ServiceAnswer("getAgencyInfoResponse", "<return xsi:type=\"ns1:AgencyInfo\">" + content +
                                                      "<agencyName xsi:type=\"xsd:string\">" + name +
                                                      "</agencyName></return>");
}

// 200,000 names over 295 tags, each hidden in a value that a reference to -5 ends for the decoder.
inline std::string NamesHiddenInValues() {
    std::string tags;
    for (int tag = 0; tag < 295; ++tag) {
        tags += "<e z=\"&#-5;";
        for (int name = tag * 678; name < (tag + 1) * 678; ++name)
            tags += " b" + std::to_string(name);
        tags += " \"/>";
    }
    return AgencyHolding(tags);
}

// An agency whose categories each list 20,000 subcategories behind references to -2.
inline std::string SubcategoriesBehindNegativeReferences(int categories) {
    std::string subcategories;
    for (int index = 0; index < 20000; ++index)
        subcategories += "&#-2;i/>";
    std::string items;
    for (int category = 0; category < categories; ++category)
        items += "<item><cName>K</cName><subcats>" + subcategories + "</subcats></item>";
    return ServiceAnswer("getAgencyInfoResponse",
                         "<return xsi:type=\"ns1:AgencyInfo\"><cats>" + items + "</cats></return>");
}

// Answers that the guard and the decoder once read differently, as the agency answers the binding
// reads.
struct AnswerReadDifferently {
    const char* what;
    std::string answer;
    bool overBudget;     // what the decoder reads of it, unguarded, passes the budget
    std::string refusal; // the guard's
};

inline std::vector<AnswerReadDifferently> AnswersReadDifferently() {
    const std::string comment =
        "it holds a comment, a CDATA section, a declaration or a processing instruction";
    const std::string reference = "it holds a malformed character or entity reference";
    const std::string declared = "its arrays declare more items than the 500000 elements it may hold";
    const std::string prefix(2037, 'p');
    const std::string longName = prefix + ":arrayTypeZ=\"ns1:subcat[20000]\"";
    const std::string nulSize = std::string("soapenc:arrayType=\"ns1:subcat[20000]") + '\0' + "[1]\"";
    return {
        {"attributes hidden behind \"<!->\"",
         AgencyHolding("<!-><e" + AttributesNamed("a", 0, 200000) + "/>"), true, comment},
        {"a start tag hidden behind a reference to -2",
         AgencyHolding("&#-2;item" + AttributesNamed("a", 0, 200000) + "/>"), true, reference},
        {"names hidden in values behind a reference to -5", NamesHiddenInValues(), true, reference},
        {"subcategories hidden behind references to -2", SubcategoriesBehindNegativeReferences(100), true,
         reference},
        {"hollow arrays", AgencyAnswer(20000, "20000", 0), true, declared},
        {"array sizes without a value",
         AgencyDeclaringSubcategories(20000, "", "soapenc:arrayType=\"ns1:subcat[20000]\"",
                                      "soapenc:arrayType"),
         true, "an attribute has no value"},
        {"array sizes under names longer than the decoder keeps",
         AgencyDeclaringSubcategories(2000, " xmlns:" + prefix + "=\"" + kSoapEncoding + "\"", longName,
                                      longName),
         true, "an attribute's name is longer than 2047 bytes"},
        {"a NUL in array sizes", AgencyDeclaringSubcategories(2000, "", nulSize, nulSize), true,
         "it holds a character XML does not allow"},
        {"a reference to NUL past 7 bytes", AgencyHolding("", "A&#0000000060;B"), false, reference},
        {"a reference to a surrogate past 7 bytes", AgencyHolding("", "A&#0552960;B"), false, reference},
        {"a 3-byte lead before a \"<\"", AgencyHolding("", "A\xE2\x80</agencyName><agencyName>B"), false,
         "it holds bytes that are not UTF-8"},
        {"a reference across the 256th byte of a value",
         AgencyHolding("<e z=\"" + std::string(254, 'v') + "&#x20AC;\"/>"), false,
         "a character reference crosses the end of the decoder's buffer for an attribute value"},
    };
}

// An answer read by the binding's own readers on a context set up as a query's, from bytes as
// they come from the network.
class BindingReading {
public:
    explicit BindingReading(std::string bytes, AnswerGuarding guarding = AnswerGuarding::On)
        : input_(std::move(bytes)) {
        PrepareDecodingContext(context_, session_, guarding);
        context_->is = &input_;
    }
    ~BindingReading() {
        soap_destroy(context_);
        soap_end(context_);
        soap_free(context_);
    }
    BindingReading(const BindingReading&) = delete;
    BindingReading& operator=(const BindingReading&) = delete;
    struct soap* Context() const {
        return context_;
    }
    int Status(int status) const { return AnswerStatus(context_, status); }
    std::string Refusal() const { return AnswerRefusal(context_); }

private:
    SoapSession session_{DefaultWebServiceSettings()};
    struct soap* context_ = soap_new1(SOAP_C_UTFSTRING);
    std::istringstream input_;
};

// The kinds of value a chain of references may be made of: a whole record, and simple types.
inline constexpr const char* kChainedTypes[] = {"ns1:subcat", "xsd:int", "xsd:dateTime", "xsd:boolean"};

// An agency answer with a chain of `count` multi-ref values of `type` after it (of kChainedTypes),
// each with an id and a reference to the next: its one subcategory is the first record, or takes
// its number, 7, from the first integer.
inline std::string AgencyReferringToAChain(const std::string& type, int count) {
    const bool record = type == "ns1:subcat";
    const std::string subcategory = record ? "<item href=\"#r0\"/>"
                                    : type == "xsd:int"
                                        ? "<item><scid href=\"#r0\"/><scName>S</scName></item>"
                                        : "<item><scid>7</scid><scName>S</scName></item>";
    const std::string last = record                   ? "<scid>7</scid><scName>S</scName>"
                             : type == "xsd:dateTime" ? "2020-01-01T00:00:00Z"
                             : type == "xsd:boolean"  ? "true"
                                                      : "7";
    std::string chain;
    for (int index = 0; index < count; ++index) {
        chain += "<multiRef id=\"r" + std::to_string(index) + "\" xsi:type=\"" + type + "\"";
        chain += index + 1 < count ? " href=\"#r" + std::to_string(index + 1) + "\"/>"
                                   : ">" + last + "</multiRef>";
    }
    return ServiceAnswer("getAgencyInfoResponse",
                         "<return xsi:type=\"ns1:AgencyInfo\" xmlns:soapenc=\"" + std::string(kSoapEncoding) +
                             "\"><agencyName>A</agencyName><cats soapenc:arrayType=\"ns1:cat[1]\"><item>"
                             "<cName>K</cName><subcats soapenc:arrayType=\"ns1:subcat[1]\">" +
                             subcategory + "</subcats></item></cats></return>",
                         chain);
}

// The number of an agency answer's first subcategory; -1 without one.
inline int FirstSubcategoryNumber(const ns1__getAgencyInfoResponse& response) {
    const ns1__AgencyInfo* agency = response.return_;
    if (agency == nullptr || agency->cats_ == nullptr || agency->cats_->__size < 1) return -1;
    const ns1__cat* category = agency->cats_->__ptr[0];
    if (category == nullptr || category->subcats_ == nullptr || category->subcats_->__size < 1) return -1;
    const ns1__subcat* subcategory = category->subcats_->__ptr[0];
    return subcategory != nullptr ? subcategory->scid : -1;
}
