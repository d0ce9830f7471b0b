// The answer guard's reading of markup: what counts as a start tag, an attribute and an
// element, in whatever pieces the bytes arrive, and where it refuses.
#include "web_database/answer_guard.h"
#include "web_database/answer_references.h"
#include "web_database/radio_database_binding.h"
#include "web_database/soap/decoding_budget.h"
#include "web_database/tests/decoder_reading.h"
#include "web_database/web_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

std::string Attributes(int count) {
    std::string text;
    for (int index = 0; index < count; ++index)
        text += " a" + std::to_string(index) + "=\"" + std::to_string(index) + "\"";
    return text;
}

// A start tag of exactly `bytes` bytes: "<item x='...'>".
std::string StartTagOf(std::size_t bytes) {
    return "<item x='" + std::string(bytes - 11, 'v') + "'>";
}

struct Verdict {
    int error;
    std::string reason;
};

// The verdict on `xml` fed whole, and fed in pieces of every size up to 7 bytes.
Verdict Scan(const std::string& xml) {
    AnswerScanner whole;
    whole.Feed(xml.data(), xml.size());
    for (std::size_t piece = 1; piece <= 7; ++piece) {
        AnswerScanner pieces;
        for (std::size_t at = 0; at < xml.size(); at += piece)
            pieces.Feed(xml.data() + at, std::min(piece, xml.size() - at));
        EXPECT_EQ(pieces.Error(), whole.Error()) << "in pieces of " << piece;
    }
    return {whole.Error(), whole.Reason()};
}

TEST(AnswerScanner, CountsOnlyWhatTheDecoderWouldTakeForAttributesAndTags) {
    const std::string attributes = "an element carries more than 64 attributes";
    const std::string length = "an element's start tag is longer than 4096 bytes";
    const struct {
        const char* what;
        std::string xml;
        Verdict verdict;
    } cases[] = {
        {"64 attributes", "<a" + Attributes(64) + "/>", {0, ""}},
        {"65 attributes", "<a" + Attributes(65) + "/>", {SOAP_OCCURS, attributes}},
        {"65 attributes over many elements",
         "<a" + Attributes(40) + "><b" + Attributes(40) + "/></a>",
         {0, ""}},
        {"'=' inside quoted values", "<a" + Attributes(62) + " q=\"x=y\" r='=='/>", {0, ""}},
        {"'>' inside a quoted value does not end the tag",
         "<a" + Attributes(63) + " q='>' z=\"1\"/>",
         {SOAP_OCCURS, attributes}},
        {"a start tag of 4096 bytes", StartTagOf(4096) + "</item>", {0, ""}},
        {"a start tag of 4097 bytes", StartTagOf(4097) + "</item>", {SOAP_LENGTH, length}},
        {"long text and long end tags are no start tags",
         "<a>" + std::string(10000, 't') + "</a" + std::string(5000, ' ') + ">",
         {0, ""}},
        {"the XML declaration's attributes are no element's",
         "<?xml version=\"1.0\"" + Attributes(70) + "?><a" + Attributes(64) + "/>",
         {0, ""}},
        {"a reference ends at \";\"",
         "<a" + Attributes(62) + " x=\"&amp;\" y=\"&#60;&#x3E;&quot;\"/>",
         {0, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Verdict verdict = Scan(c.xml);
        EXPECT_EQ(verdict.error, c.verdict.error);
        EXPECT_EQ(verdict.reason, c.verdict.reason);
    }
}

TEST(AnswerScanner, CountsEveryElementOfTheAnswerAndStaysRefused) {
    std::string elements;
    for (std::size_t index = 0; index < kMaxAnswerTotalElements; ++index)
        elements += "<i/>";
    AnswerScanner scanner;
    EXPECT_TRUE(scanner.Feed(elements.data(), elements.size())) << "as many elements as an answer may hold";
    EXPECT_TRUE(scanner.Feed("</i>", 4)) << "end tags are not counted";
    EXPECT_FALSE(scanner.Feed("<i/>", 4));
    EXPECT_EQ(scanner.Error(), SOAP_OCCURS);
    EXPECT_EQ(scanner.Reason(), "it holds more than 500000 elements");
    EXPECT_FALSE(scanner.Feed("x", 1)) << "a refused answer stays refused";
    scanner.Reset();
    EXPECT_TRUE(scanner.Feed("<i/>", 4)) << "the next answer starts afresh";
    EXPECT_EQ(scanner.Reason(), "");
}

TEST(AnswerScanner, CountsAttributesAndTheirNamesOverTheWholeAnswer) {
    // Names of their own on every element: each element makes the decoder's list of names longer.
    auto namesOfTheirOwn = [](int count) {
        std::string xml;
        for (int element = 0; element < count / 64; ++element) {
            xml += "<i";
            for (int name = 0; name < 64; ++name)
                xml += " n" + std::to_string(element * 64 + name) + "=''";
            xml += "/>";
        }
        return xml;
    };
    const std::string names = namesOfTheirOwn(512);
    // 256 names, then elements: the decoder walks all the names for each.
    std::string manyNames = namesOfTheirOwn(256);
    for (int element = 0; element < 300000; ++element)
        manyNames += "<i/>";
    std::string moreElements = manyNames;
    for (int element = 0; element < 20000; ++element)
        moreElements += "<i/>";
    std::string repeated;
    for (int element = 0; element < 5000; ++element)
        repeated += "<i" + Attributes(64) + "/>";
    // Nested, every declaration stays on the decoder's stack.
    std::string namespaces = "<r xmlns='urn:r'>";
    for (int nested = 1; nested < kMaxAnswerNamespaces; ++nested)
        namespaces += "<i xmlns:p='urn:p'>";
    std::string attributes;
    for (std::size_t element = 0; element + 1 < kMaxAnswerTotalElements; ++element)
        attributes += "<i a='' b=''/>";
    const struct {
        const char* what;
        std::string xml;
        Verdict verdict;
    } cases[] = {
        {"512 different attribute names", names, {0, ""}},
        {"513 different attribute names",
         names + "<i n512=''/>",
         {SOAP_OCCURS, "it holds more than 512 different attribute names"}},
        {"256 names and 300,000 elements", manyNames, {0, ""}},
        {"256 names and 320,000 elements",
         moreElements,
         {SOAP_OCCURS, "it holds too many different attribute names for its elements and attributes"}},
        {"the same 64 names on 5000 elements", repeated, {0, ""}},
        {"32 namespace declarations", namespaces, {0, ""}},
        {"33 namespace declarations",
         namespaces + "<i xmlns:p='urn:p'>",
         {SOAP_OCCURS, "an element has more than 32 namespace declarations in scope"}},
        {"a declaration's name is one of the names",
         names + "<i xmlns:q=''/>",
         {SOAP_OCCURS, "it holds more than 512 different attribute names"}},
        {"names that start like a declaration", namespaces + "<i xmlnsx='' xmlns-y=''>", {0, ""}},
        {"1000000 attributes", attributes + "<i a='' b=''/>", {0, ""}},
        {"1000001 attributes",
         attributes + "<i a='' b='' c=''/>",
         {SOAP_OCCURS, "it holds more than 1000000 attributes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerScanner scanner;
        scanner.Feed(c.xml.data(), c.xml.size());
        EXPECT_EQ(scanner.Error(), c.verdict.error);
        EXPECT_EQ(scanner.Reason(), c.verdict.reason);
    }
}

// The guard against the decoder's own reading of markup that the decoder reads otherwise than
// plain XML would have it: what the decoder reads, the guard counts, or it refuses the answer.
TEST(AnswerGuard, EveryTagTheDecoderReadsIsCountedOrTheAnswerRefused) {
    const std::string hidden = "<e" + Attributes(65) + "/>";
    const std::string markup =
        "it holds a comment, a CDATA section, a declaration or a processing instruction";
    const std::string attributes = "an element carries more than 64 attributes";
    const std::string lessThan = "a tag holds a \"<\"";
    const std::string malformed = "it holds a malformed character or entity reference";
    const struct {
        const char* what;
        std::string body;
        bool decoderReadsHidden; // the decoder, unguarded, reads more than 64 attributes on one element
        std::string refusal;
    } cases[] = {
        {"an answer as the service writes it",
         "<item xsi:type=\"ns1:Country\"><coid xsi:type='xsd:int'>1</coid><name>A &amp; B &#x41;&lt;</name>"
         "<empty/><code\n>AT</code ></item>",
         false, ""},
        {"\"<!-\" ends at the next \">\"", "<!->" + hidden, true, markup},
        {"a comment ends at \"--\" and the next \">\"", "<!-- -- >" + hidden, true, markup},
        {"a comment after blanks", "< !-- -- >" + hidden, true, markup},
        {"an instruction ends at \"?\" and the next \">\"", "<?x ? >" + hidden, true, markup},
        {"a CDATA section", "<![CDATA[ ]]>" + hidden, true, markup},
        {"a declaration", "<!ENTITY x \"y\">" + hidden, true, markup},
        {"\"<%\"", "<%x>" + hidden, true, markup},
        {"an end tag with attributes", "<x></x y=\">\">" + hidden, false, attributes},
        {"an end tag holding a start tag", "<x></x " + hidden, false, lessThan},
        {"an end tag inside a value", "<x y=\"</x>" + hidden + "\"/>", true, lessThan},
        {"a quote inside a name", "<e\"x" + Attributes(65) + " \"/>", true, attributes},
        {"a reference takes a quote", "<e x=\"&\" b=\" " + Attributes(64) + "/>", true, malformed},
        {"a reference takes a quote after a name", "<e x=\"&abcdef\" b=\" " + Attributes(64) + "/>", true,
         malformed},
        {"after \"/\" any byte ends the tag", "<x/y" + hidden, true, attributes},
        {"an attribute value without quotes", "<x y=1>" + hidden, true, "an attribute value is not quoted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>" + c.body + "</r>";
        const DecoderReading decoder = ReadAsTheDecoder(xml, false);
        if (c.decoderReadsHidden) {
            EXPECT_GT(decoder.mostAttributes, kMaxAnswerAttributes);
        }
        const Verdict verdict = Scan(xml);
        EXPECT_EQ(verdict.reason, c.refusal);
        const DecoderReading guarded = ReadAsTheDecoder(xml, true);
        EXPECT_EQ(guarded.refusal, c.refusal);
        if (c.refusal.empty()) {
            EXPECT_EQ(verdict.error, 0);
            EXPECT_EQ(guarded.status, SOAP_OK);
            EXPECT_EQ(guarded.elements, decoder.elements);
            EXPECT_EQ(decoder.elements, 6u);
        } else {
            EXPECT_EQ(guarded.status, verdict.error) << "the call fails with the guard's code";
            EXPECT_LE(guarded.mostAttributes, kMaxAnswerAttributes) << "refused before the decoder read it";
        }
    }
}

// `bytes` as one chunk of an HTTP answer.
std::string Chunked(const std::string& bytes) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
}

// The bytes of an HTTP answer arrive with its header, and its chunks with their sizes between
// them; the decoder reads the answer only once the header is read and the chunks joined, and so
// does the guard: a chunk may end anywhere, even between an attribute's "=" and its value.
TEST(AnswerGuard, ReadsAnHttpAnswerAsTheDecoderDoesAfterItsHeader) {
    const std::string answer =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><item xsi:type=\"ns1:Country\"><coid>1</coid>"
        "</item><item a=\"1\"/></r>";
    const std::size_t cut = answer.find("=\"ns1:Country") + 1;
    const std::string chunked = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n" +
                                Chunked(answer.substr(0, cut)) + Chunked(answer.substr(cut)) + "0\r\n\r\n";
    const std::string hiding = "<?xml version=\"1.0\"?><r><!-><e" + Attributes(65) + "/></r>";
    const std::string plain =
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(hiding.size()) +
        "\r\n\r\n" + hiding;
    const struct {
        const char* what;
        std::string bytes;
        std::string refusal;
    } cases[] = {
        {"a chunk ends after \"=\"", chunked, ""},
        {"a hidden element behind the header", plain,
         "it holds a comment, a CDATA section, a declaration or a processing instruction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecoderReading reading = ReadAsTheDecoder(c.bytes, true);
        EXPECT_EQ(reading.refusal, c.refusal);
        EXPECT_EQ(reading.status == SOAP_OK, c.refusal.empty()) << reading.status;
        EXPECT_EQ(reading.elements, c.refusal.empty() ? 4u : 0u);
    }
}

// Left without the rest of a refused answer, the decoder may report it as the answer's end
// (SOAP_EOF) or as broken markup, depending on where the last piece it read ended: the call
// fails with the guard's own code, which the operator is told.
TEST(AnswerGuard, ACallWhoseAnswerWasRefusedFailsWithTheGuardsCode) {
    struct soap* context = soap_new1(SOAP_C_UTFSTRING);
    GuardAnswers(context);
    EXPECT_EQ(AnswerStatus(context, SOAP_EOF), SOAP_EOF) << "nothing refused: the call's own status";
    const std::string tag = "<item" + Attributes(65) + ">";
    ASSERT_EQ(context->fprepareinitrecv(context), SOAP_OK);
    EXPECT_EQ(context->fpreparerecv(context, tag.data(), tag.size()), SOAP_OCCURS);
    for (const int status : {SOAP_EOF, SOAP_SYNTAX_ERROR, SOAP_OCCURS})
        EXPECT_EQ(AnswerStatus(context, status), SOAP_OCCURS) << status;
    EXPECT_EQ(AnswerRefusal(context), "an element carries more than 64 attributes");
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
    EXPECT_EQ(AnswerStatus(nullptr, SOAP_EOF), SOAP_EOF) << "without a guard the call's own status";
}

// ---- Answers as the service writes them, and their look-alikes ----

std::string CountryFields(int index) {
    return "<coid xsi:type=\"xsd:int\">" + std::to_string(index) +
           "</coid><countryName xsi:type=\"xsd:string\">C" + std::to_string(index) +
           "</countryName><countryCode xsi:type=\"xsd:string\">X</countryCode>";
}

// The country list with the type namespace declared again on every item.
std::string CountriesDeclaringTheirType(int count) {
    std::string items;
    for (int index = 0; index < count; ++index)
        items += "<item xsi:type=\"ns3:Country\" xmlns:ns3=\"" + std::string(kServiceNamespace) + "\">" +
                 CountryFields(index) + "</item>";
    return ServiceAnswer("getCountryListResponse",
                         "<return xsi:type=\"soapenc:Array\" soapenc:arrayType=\"ns2:Country[" +
                             std::to_string(count) + "]\" xmlns:soapenc=\"" + kSoapEncoding +
                             "\" xmlns:ns2=\"" + kServiceNamespace + "\">" + items + "</return>");
}

// The decoder reads an answer in pieces; one refused after the first may read to it as an answer
// that ended there, whole, and the call succeed on the part before: it fails with the guard's
// code all the same.
TEST(AnswerGuard, AnAnswerRefusedInALaterPieceFailsTheCall) {
    const std::string longest = "an element's start tag is longer than 4096 bytes";
    const std::string attributes = "an element carries more than 64 attributes";
    const struct {
        const char* what;
        std::string tag; // the first country's
        std::string refusal;
    } cases[] = {
        {"a start tag one byte too long", "<item x='" + std::string(4097 - 11, 'v') + "'>", longest},
        {"an attribute too many", "<item" + Attributes(65) + ">", attributes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string answer = CountriesDeclaringTheirType(2);
        const std::size_t first = answer.find("<item");
        answer.replace(first, answer.find('>', first) + 1 - first, std::string(8000, ' ') + c.tag);
        BindingReading reading(answer);
        ns1__getCountryListResponse response;
        EXPECT_NE(reading.Status(soap_recv_ns1__getCountryList(reading.Context(), response)), SOAP_OK);
        EXPECT_EQ(reading.Refusal(), c.refusal);
    }
}

// The country list with every item back in no namespace.
std::string CountriesInNoNamespace(int count) {
    std::string items;
    for (int index = 0; index < count; ++index)
        items += "<item xmlns=\"\">" + CountryFields(index) + "</item>";
    return ServiceAnswer("getCountryListResponse",
                         "<return xsi:type=\"soapenc:Array\" soapenc:arrayType=\"ns1:Country[" +
                             std::to_string(count) + "]\" xmlns:soapenc=\"" + kSoapEncoding + "\">" + items +
                             "</return>");
}

// The country list as references to records after it, each declaring a prefix of its own.
std::string CountriesAsReferencedRecords(int count) {
    std::string items;
    std::string records;
    for (int index = 0; index < count; ++index) {
        const std::string id = std::to_string(index);
        const std::string prefix = "ns" + std::to_string(index + 2);
        items += "<item href=\"#id" + id + "\"/>";
        records += "<multiRef id=\"id" + id + "\" soapenc:root=\"0\" soapenv:encodingStyle=\"" +
                   kSoapEncoding + "\" xsi:type=\"" + prefix + ":Country\" xmlns:soapenc=\"" + kSoapEncoding +
                   "\" xmlns:" + prefix + "=\"" + kServiceNamespace + "\">" + CountryFields(index) +
                   "</multiRef>";
    }
    return ServiceAnswer("getCountryListResponse",
                         "<return xsi:type=\"soapenc:Array\" soapenc:arrayType=\"ns1:Country[" +
                             std::to_string(count) + "]\" xmlns:soapenc=\"" + kSoapEncoding + "\">" + items +
                             "</return>",
                         records);
}

// The decoder reads an answer to its last byte, the bytes after the envelope among them: an
// answer that ends inside a character or a reference is no XML, wherever it ends.
TEST(AnswerGuard, AnAnswerEndingInsideACharacterIsRefused) {
    const std::string malformed = "it holds bytes that are not UTF-8";
    const struct {
        const char* what;
        std::string tail; // after the envelope
        std::string refusal;
    } cases[] = {
        {"a character whole", "\xE2\x82\xAC", ""},
        {"a 2-byte lead", "\xC3", malformed},
        {"a 3-byte lead and one more", "\xE2\x82", malformed},
        {"a 4-byte lead and two more", "\xF0\x9F\x98", malformed},
        {"a reference", "&#x20", "it holds a malformed character or entity reference"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BindingReading reading(CountriesDeclaringTheirType(2) + c.tail);
        ns1__getCountryListResponse response;
        const int status = reading.Status(soap_recv_ns1__getCountryList(reading.Context(), response));
        EXPECT_EQ(status, c.refusal.empty() ? SOAP_OK : SOAP_SYNTAX_ERROR);
        EXPECT_EQ(reading.Refusal(), c.refusal);
        AnswerScanner scanner;
        scanner.Feed(c.tail.data(), c.tail.size());
        EXPECT_EQ(scanner.Finish(), c.refusal.empty());
        EXPECT_EQ(scanner.Reason(), c.refusal);
    }
}

// A value that others refer to and that is itself a reference to another is a copy of a copy,
// which the decoder settles after the answer's last byte; the service refers to its records alone.
TEST(AnswerGuard, AValueOthersReferToIsNoReference) {
    const std::string chained = "a value others refer to is itself a reference";
    const struct {
        const char* what;
        std::string xml;
        std::string refusal;
    } cases[] = {
        {"records referred to", CountriesAsReferencedRecords(40), ""},
        {"a reference", "<r><e href='#a'/><e id='a'/></r>", ""},
        {"a reference referred to", "<r><e href='#a'/><e id='a' href='#b'/><e id='b'/></r>", chained},
        {"with content", "<r><e id='a' href='#b'>1</e></r>", chained},
        {"as SOAP 1.2 writes them", "<r><e enc:id='a' enc:ref='b'/></r>", chained},
        {"the reference first", "<r><e href='#b' id='a'/></r>", chained},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Verdict verdict = Scan(c.xml);
        EXPECT_EQ(verdict.reason, c.refusal);
        EXPECT_EQ(verdict.error, c.refusal.empty() ? 0 : SOAP_OCCURS);
    }
    // As the binding reads a chain of the answer's values: refused before any is settled.
    for (const char* type : kChainedTypes) {
        SCOPED_TRACE(type);
        BindingReading reading(AgencyReferringToAChain(type, 3));
        ns1__getAgencyInfoResponse response;
        EXPECT_EQ(reading.Status(soap_recv_ns1__getAgencyInfo(reading.Context(), response)), SOAP_OCCURS);
        EXPECT_EQ(reading.Refusal(), chained);
        EXPECT_FALSE(DecodingCostOf(reading.Context()).timeExceeded);
    }
}

// A record namespace declared on every record, or no namespace on every record: the decoder
// keeps a declaration only until its element ends, and so does the guard's count.
TEST(AnswerGuard, CountsNamespaceDeclarationsWhileTheirElementIsOpen) {
    std::string empty = "<r>";
    for (int index = 0; index < 100; ++index)
        empty += "<i xmlns:p='urn:p' xmlns:q='urn:q'/>";
    std::string nested = "<r xmlns='urn:r'>";
    for (int level = 1; level < 30; ++level)
        nested += "<i xmlns:p='urn:p'>";
    const std::string tooMany = "an element has more than 32 namespace declarations in scope";
    const struct {
        const char* what;
        std::string xml;
        std::string refusal;
    } cases[] = {
        {"33 records declaring their type", CountriesDeclaringTheirType(33), ""},
        {"500 records declaring their type", CountriesDeclaringTheirType(500), ""},
        {"40 records in no namespace", CountriesInNoNamespace(40), ""},
        {"40 referenced records, each with a prefix of its own", CountriesAsReferencedRecords(40), ""},
        {"300 referenced records, each with a prefix of its own", CountriesAsReferencedRecords(300), ""},
        {"empty elements declaring namespaces", empty + "</r>", ""},
        {"two more beside 30 in scope", nested + "<i xmlns:a='' xmlns:b=''/>", ""},
        {"three more beside 30 in scope", nested + "<i xmlns:a='' xmlns:b='' xmlns:c=''/>", tooMany},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecoderReading decoder = ReadAsTheDecoder(c.xml, false);
        EXPECT_EQ(decoder.mostNamespaces <= kMaxAnswerNamespaces, c.refusal.empty())
            << decoder.mostNamespaces;
        const DecoderReading guarded = ReadAsTheDecoder(c.xml, true);
        EXPECT_EQ(guarded.refusal, c.refusal);
        EXPECT_EQ(Scan(c.xml).reason, c.refusal);
        if (c.refusal.empty()) {
            EXPECT_EQ(guarded.status, SOAP_OK);
            EXPECT_EQ(guarded.elements, decoder.elements);
        }
    }
    // The binding reads each of the service's answers whole behind the guard.
    const struct {
        const char* what;
        std::string xml;
        int count;
    } answers[] = {
        {"33 records declaring their type", CountriesDeclaringTheirType(33), 33},
        {"500 records declaring their type", CountriesDeclaringTheirType(500), 500},
        {"40 records in no namespace", CountriesInNoNamespace(40), 40},
        {"40 referenced records", CountriesAsReferencedRecords(40), 40},
        {"300 referenced records", CountriesAsReferencedRecords(300), 300},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.what);
        BindingReading reading(a.xml);
        ns1__getCountryListResponse response;
        EXPECT_EQ(reading.Status(soap_recv_ns1__getCountryList(reading.Context(), response)), SOAP_OK);
        EXPECT_EQ(reading.Refusal(), "");
        ASSERT_NE(response.return_, nullptr);
        ASSERT_EQ(response.return_->__size, a.count);
        const ns1__Country* last = response.return_->__ptr[a.count - 1];
        ASSERT_NE(last, nullptr);
        EXPECT_STREQ(last->countryName, ("C" + std::to_string(a.count - 1)).c_str());
    }
}

// The decoder reads a character reference to a negative number as a "<", "</", ">" or quote of
// markup: the markup behind it, which no other reader sees, is refused with it.
TEST(AnswerGuard, ACharacterReferenceNamesACharacterOrTheAnswerIsRefused) {
    const std::string malformed = "it holds a malformed character or entity reference";
    std::string names;
    for (int index = 0; index < 70; ++index)
        names += " b" + std::to_string(index);
    std::string subcategories;
    for (int index = 0; index < 100; ++index)
        subcategories += "&#-2;i/>";
    const struct {
        const char* what;
        std::string body;
        bool decoderReadsHidden; // more than 64 attributes on one element, or the 100 hidden elements
    } cases[] = {
        {"a start tag in text", "<x>&#-2;e" + Attributes(65) + "/></x>", true},
        {"a start tag in text, in hexadecimal", "<x>&#x-2;e" + Attributes(65) + "/></x>", true},
        {"a quote ends a value early", "<e z=\"&#-5;" + names + " \"/>", true},
        {"an apostrophe ends a value early", "<e z='&#-6;" + names + " '/>", true},
        {"elements in text", "<x>" + subcategories + "</x>", true},
        {"an end tag in text", "<x>&#-3;x><e/>", false},
        {"a \">\" in a value", "<e z=\"&#-4;\"/>", false},
        {"the answer's end", "<x>&#-1;</x>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string xml = "<?xml version=\"1.0\"?><r>" + c.body + "</r>";
        const DecoderReading decoder = ReadAsTheDecoder(xml, false);
        if (c.decoderReadsHidden) {
            EXPECT_TRUE(decoder.mostAttributes > kMaxAnswerAttributes || decoder.elements > 100)
                << decoder.mostAttributes << " " << decoder.elements;
        }
        EXPECT_EQ(Scan(xml).reason, malformed);
        const DecoderReading guarded = ReadAsTheDecoder(xml, true);
        EXPECT_EQ(guarded.refusal, malformed);
        EXPECT_EQ(guarded.status, SOAP_SYNTAX_ERROR);
        EXPECT_LE(guarded.mostAttributes, kMaxAnswerAttributes);
        EXPECT_LT(guarded.elements, 100u);
    }
}

// What strtol takes beside a number (blanks, signs, a "0x"), numbers of no character (NUL, a
// surrogate), and "&" where a name is read: refused. References to characters pass, in text and
// in values alike, those longer than the 7 bytes the decoder reads of one too (by the number in
// those 7 bytes, the rest being text).
TEST(AnswerScanner, TakesOnlyWellFormedReferences) {
    const std::string malformed = "it holds a malformed character or entity reference";
    const std::string ampersand = "a tag holds a \"&\" outside its values";
    const struct {
        const char* what;
        std::string reference;
        std::string refusal;
    } references[] = {
        {"references to characters",
         "&#60;&#x3C;&#x3c;&#9;&#10;&#13;&#32;&#55295;&#57344;&#65533;&#x1F600;&#1114111;&#x10FFFF;&#00065;",
         ""},
        {"a reference to DEL and past it", "&#127;&#x80;&#x9F;", ""},
        {"a reference to a control character", "&#1;", malformed},
        {"a reference to the last control character", "&#x1F;", malformed},
        {"a reference to U+FFFE", "&#xFFFE;", malformed},
        {"a reference to U+FFFF", "&#65535;", malformed},
        {"XML's entities", "&amp;&lt;&gt;&quot;&apos;", ""},
        {"an entity XML does not declare", "&nbsp;", malformed},
        {"an entity without its semicolon", "&amp ", malformed},
        {"an entity's name past 7 bytes", "&abcdefgh;", malformed},
        {"no digits", "&#;", malformed},
        {"no hexadecimal digits", "&#x;", malformed},
        {"a blank", "&# 60;", malformed},
        {"a plus", "&#+60;", malformed},
        {"a minus", "&#-60;", malformed},
        {"a capital X", "&#X41;", malformed},
        {"a 0x prefix", "&#0x3C;", malformed},
        {"letters after the digits", "&#65ab;", malformed},
        {"no semicolon", "&#60 ", malformed},
        {"no semicolon after 7 bytes", "&#123456 ", ""},
        {"NUL", "&#0;", malformed},
        {"NUL in 7 bytes", "&#000000;", malformed},
        {"a surrogate", "&#xD800;", malformed},
        {"the last surrogate", "&#57343;", malformed},
        {"a surrogate in 7 bytes, then digits", "&#0552960;", malformed},
        {"NUL in 7 bytes, then digits", "&#0000000060;", malformed},
        {"letters after 7 bytes", "&#x1F600ab;", ""},
        {"a \"<\" inside an entity", "&ab<i/>", malformed},
    };
    for (const auto& r : references) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(Scan("<r>" + r.reference + "</r>").reason, r.refusal) << "in text";
        // A value cannot hold a "<" of its own.
        if (r.reference.find('<') == std::string::npos) {
            EXPECT_EQ(Scan("<r><e a=\"" + r.reference + "\" b='" + r.reference + "'/></r>").reason, r.refusal)
                << "in values";
        }
    }
    const struct {
        const char* what;
        std::string xml;
    } tags[] = {
        {"in a tag's name", "<r&#-4;/>"},       {"in an attribute's name", "<r a&b='1'/>"},
        {"before an attribute", "<r &a='1'/>"}, {"after an attribute's name", "<r a &='1'/>"},
        {"after \"=\"", "<r a=&#-5;1'/>"},      {"after \"/\"", "<r/&#-4;"},
        {"in an end tag", "<r></r&x>"},         {"in the XML declaration", "<?xml version=\"&#-5;\"?><r/>"},
    };
    for (const auto& t : tags) {
        SCOPED_TRACE(t.what);
        EXPECT_EQ(Scan(t.xml).reason, ampersand);
    }
}

// Bytes XML 1.0 does not read as characters, wherever they stand: the decoder reads a NUL as the end
// of a name or value and the bytes after a UTF-8 lead as its character's, a "<" among them.
TEST(AnswerScanner, ReadsOnlyWellFormedXmlCharacters) {
    const std::string forbidden = "it holds a character XML does not allow";
    const std::string malformed = "it holds bytes that are not UTF-8";
    const struct {
        const char* what;
        std::string bytes;
        std::string refusal;
    } cases[] = {
        {"tab, line feed, carriage return and DEL", "\t\n\r\x7F", ""},
        {"characters of every length",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD"
         "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         ""},
        {"NUL", std::string(1, '\0'), forbidden},
        {"a control character", "\x01", forbidden},
        {"the last control character", "\x1F", forbidden},
        {"U+FFFE", "\xEF\xBF\xBE", forbidden},
        {"U+FFFF", "\xEF\xBF\xBF", forbidden},
        {"a continuation byte without its lead", "\x80", malformed},
        {"an overlong form of two bytes", "\xC0\xBC", malformed},
        {"an overlong form of two bytes, C1", "\xC1\xBF", malformed},
        {"an overlong form of three bytes", "\xE0\x80\xBC", malformed},
        {"an overlong form of four bytes", "\xF0\x80\x80\xBC", malformed},
        {"a surrogate", "\xED\xA0\x80", malformed},
        {"past U+10FFFF", "\xF4\x90\x80\x80", malformed},
        {"a lead byte past F4", "\xF5\x80\x80\x80", malformed},
        {"a 3-byte lead, then \"<\"", "\xE2\x80<i/>", malformed},
        {"a 2-byte lead, then \"<\"", "\xC3<i/>", malformed},
        {"a 4-byte lead, then text",
         "\xF0\x9F\x98"
         "A",
         malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Scan("<r>" + c.bytes + "</r>").reason, c.refusal) << "in text";
        if (c.bytes.find('<') != std::string::npos) continue;
        EXPECT_EQ(Scan("<r><e a=\"" + c.bytes + "\"/></r>").reason, c.refusal) << "in a value";
        if (!c.refusal.empty()) {
            EXPECT_EQ(Scan("<r><e" + c.bytes + " a='1'/></r>").reason, c.refusal) << "in a name";
        }
    }
    // The decoder's reading of an array's size stops at its NUL; the guard's no longer reads on.
    EXPECT_EQ(Scan(std::string("<r><a SOAP-ENC:arrayType=\"ns1:subcat[20000]") + '\0' + "[1]\"/></r>").reason,
              forbidden);
}

// A code point in UTF-8 as the decoder writes it, surrogates too.
std::string Utf8(unsigned code) {
    if (code < 0x800) return {char(0xC0 | code >> 6), char(0x80 | (code & 0x3F))};
    if (code < 0x10000)
        return {char(0xE0 | code >> 12), char(0x80 | (code >> 6 & 0x3F)), char(0x80 | (code & 0x3F))};
    return {char(0xF0 | code >> 18), char(0x80 | (code >> 12 & 0x3F)), char(0x80 | (code >> 6 & 0x3F)),
            char(0x80 | (code & 0x3F))};
}

// The text of `<r>text</r>` as the decoder reads it: its status, and the string it made.
struct DecodedText {
    int status;
    std::string text;
    std::string refusal;
};

DecodedText DecodeText(const std::string& text, bool guarded) {
    struct soap* context = soap_new1(SOAP_C_UTFSTRING);
    if (guarded) GuardAnswers(context);
    std::istringstream input("<r>" + text + "</r>");
    context->is = &input;
    DecodedText decoded{SOAP_OK, "", ""};
    const char* string = nullptr;
    if (soap_begin_recv(context) == SOAP_OK && soap_element_begin_in(context, "r", 0, nullptr) == SOAP_OK)
        string = soap_string_in(context, 1, -1, -1, nullptr);
    if (string != nullptr) decoded.text = string;
    decoded.status = AnswerStatus(context, string != nullptr ? SOAP_OK : context->error);
    decoded.refusal = AnswerRefusal(context);
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
    return decoded;
}

// The decoder reads the number of a character reference from its first 7 bytes and the rest as
// text: the guard judges that number, and the decoder reads an accepted reference as the guard
// judged it.
TEST(AnswerGuard, ACharacterReferenceIsJudgedByTheNumberTheDecoderReads) {
    const std::string malformed = "it holds a malformed character or entity reference";
    const struct {
        const char* what;
        std::string reference;
        std::string decoded; // by the decoder, unguarded
        bool refused;
    } cases[] = {
        {"NUL in 7 bytes, then digits", "&#0000000060;", "A", true},
        {"a surrogate in 7 bytes, then digits", "&#0552960;", "A" + Utf8(0xD800) + "0;B", true},
        {"a character in 7 bytes, then text", "&#x1F600;", "A" + Utf8(0x1F600) + ";B", false},
        {"past the last character, as 7 bytes read it", "&#1114112;", "A" + Utf8(111411) + "2;B", false},
        {"a huge number, as 7 bytes read it", "&#99999999999999999999;",
         "A" + Utf8(999999) + "99999999999999;B", false},
        {"a surrogate's digits after 7 bytes", "&#x0000D800;", "A\r800;B", false},
        {"a reference within 7 bytes", "&#60;", "A<B", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "A" + c.reference + "B";
        const DecodedText decoder = DecodeText(text, false);
        EXPECT_EQ(decoder.status, SOAP_OK);
        EXPECT_EQ(decoder.text, c.decoded);
        const DecodedText guarded = DecodeText(text, true);
        EXPECT_EQ(Scan("<r>" + text + "</r>").reason, c.refused ? malformed : "");
        if (c.refused) {
            EXPECT_EQ(guarded.status, SOAP_SYNTAX_ERROR);
            EXPECT_EQ(guarded.refusal, malformed);
        } else {
            EXPECT_EQ(guarded.status, SOAP_OK);
            EXPECT_EQ(guarded.text, decoder.text);
        }
    }
}

// The value of attribute "z" of `<e z="value"/>` as the decoder reads it.
std::string DecodeValue(const std::string& value) {
    struct soap* context = soap_new1(SOAP_C_UTFSTRING);
    std::istringstream input("<e z=\"" + value + "\"/>");
    context->is = &input;
    std::string decoded;
    if (soap_begin_recv(context) == SOAP_OK && soap_peek_element(context) == SOAP_OK) {
        if (const char* text = soap_attr_value(context, "z", 0, 0)) decoded = text;
    }
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
    return decoded;
}

// The decoder reads a value into a buffer of 256 bytes, doubled whenever full, and a character
// reference whose bytes would cross its end loses them: such a reference is refused, and every
// value the guard accepts the decoder reads whole.
TEST(AnswerGuard, AReferenceAcrossTheDecodersValueBufferIsRefused) {
    const std::string across =
        "a character reference crosses the end of the decoder's buffer for an attribute value";
    const struct {
        std::string reference;
        unsigned code;
    } references[] = {{"&#xE9;", 0xE9}, {"&#x20AC;", 0x20AC}, {"&#65533;", 0xFFFD}, {"&#x10000", 0x10000}};
    int refused = 0;
    for (const auto& r : references) {
        const std::string character = Utf8(r.code);
        for (std::size_t before = 240; before < 1050; ++before) {
            if (before == 300) before = 500; // the first two ends of the buffer
            SCOPED_TRACE(r.reference + " after " + std::to_string(before) + " bytes");
            const std::string value = std::string(before, 'v') + r.reference + "w";
            const std::string expected = std::string(before, 'v') + character + "w";
            const std::string reason = Scan("<e z=\"" + value + "\"/>").reason;
            if (reason.empty()) {
                EXPECT_EQ(DecodeValue(value), expected);
            } else {
                EXPECT_EQ(reason, across);
                ++refused;
            }
        }
    }
    // 1, 2 and 3 places before each of 256, 512 and 1024 for the 2-, 3- and 4-byte characters.
    EXPECT_EQ(refused, (1 + 2 + 2 + 3) * 3);
}

// The decoder keeps one value for each attribute name it has met in the answer, and gives an
// attribute without a value the one its name had last: an array's size there sets aside its
// items once more, which the guard would not have counted.
TEST(AnswerGuard, AnAttributeWithoutAValueIsRefused) {
    const std::string noValue = "an attribute has no value";
    const std::string encoding = " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"";
    const std::string again = "<a SOAP-ENC:arrayType=\"x[20000]\"></a><b SOAP-ENC:arrayType></b>";
    const std::string xml = "<?xml version=\"1.0\"?><r" + encoding + ">" + again + "</r>";
    EXPECT_EQ(ReadAsTheDecoder(xml, false).declaredItems, 40000) << "the size read twice";
    const DecoderReading guarded = ReadAsTheDecoder(xml, true);
    EXPECT_EQ(guarded.refusal, noValue);
    EXPECT_EQ(guarded.status, SOAP_SYNTAX_ERROR);
    EXPECT_LE(guarded.declaredItems, 20000);

    const struct {
        const char* what;
        std::string body;
        std::string refusal;
    } forms[] = {
        {"before the tag's end", "<b SOAP-ENC:arrayType>", noValue},
        {"before an empty tag's end", "<b SOAP-ENC:arrayType/>", noValue},
        {"before another attribute", "<b SOAP-ENC:arrayType x=\"1\"/>", noValue},
        {"blanks before the tag's end", "<b SOAP-ENC:arrayType\n/>", noValue},
        {"a namespace declaration", "<b xmlns:p/>", noValue},
        {"blanks around \"=\"", "<b SOAP-ENC:arrayType = \"x[2]\"/>", ""},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(Scan("<r" + encoding + "><a SOAP-ENC:arrayType=\"x[2]\"/>" + f.body + "</r>").reason,
                  f.refusal);
    }
}

// The decoder keeps the first 2,047 bytes of an attribute's name: a prefix of the encoding
// namespace, ":arrayType" and one byte more is an array's size to it. It keeps 1,023 of an
// element's name. Longer names are refused.
TEST(AnswerGuard, ANameLongerThanTheDecoderKeepsIsRefused) {
    const std::string attribute = "an attribute's name is longer than 2047 bytes";
    const std::string element = "an element's name is longer than 1023 bytes";
    const std::string prefix(2037, 'p');
    std::string arrays;
    for (int index = 0; index < 30; ++index)
        arrays += "<subcats " + prefix + ":arrayTypeZ=\"ns1:subcat[20000]\"></subcats>";
    const std::string xml = "<?xml version=\"1.0\"?><r xmlns:" + prefix +
                            "=\"http://schemas.xmlsoap.org/soap/encoding/\">" + arrays + "</r>";
    EXPECT_EQ(ReadAsTheDecoder(xml, false).declaredItems, 30 * 20000);
    const DecoderReading guarded = ReadAsTheDecoder(xml, true);
    EXPECT_EQ(guarded.refusal, attribute);
    EXPECT_EQ(guarded.status, SOAP_LENGTH);
    EXPECT_EQ(guarded.declaredItems, 0);

    const std::string longest(kMaxAnswerAttributeNameBytes, 'n');
    const std::string name(kMaxAnswerElementNameBytes, 'e');
    const struct {
        const char* what;
        std::string xml;
        std::string refusal;
    } cases[] = {
        {"an attribute's name the decoder keeps whole", "<r " + longest + "='1'/>", ""},
        {"one byte more", "<r " + longest + "x='1'/>", attribute},
        {"the SOAP 1.2 size", "<r " + prefix + ":arraySizeZ='20000'/>", attribute},
        {"a namespace declaration's", "<r xmlns:" + prefix + "abcdefghijk='urn:x'/>", attribute},
        {"an element's name the decoder keeps whole", "<" + name + " a='1'></" + name + ">", ""},
        {"one byte more", "<" + name + "x/>", element},
        {"in an end tag", "<r></" + name + "x>", element},
        {"in an end tag, before blanks", "<r></" + name + " >", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Scan(c.xml).reason, c.refusal);
    }
}

// The decoder sets aside a place for every item an array declares before it reads one: the
// declared items count as the answer's elements, in every form of size the decoder reads.
TEST(AnswerScanner, CountsTheItemsAnArrayDeclaresAsElements) {
    const std::string malformed = "an array's declared size is malformed";
    const std::string declared = "its arrays declare more items than the 500000 elements it may hold";
    auto array = [](const std::string& attributes) {
        return "<r xmlns:SOAP-ENC='http://schemas.xmlsoap.org/soap/encoding/'><a " + attributes + "/></r>";
    };
    const struct {
        const char* what;
        std::string attributes;
        std::string refusal;
    } cases[] = {
        {"as many items as the answer may hold", "SOAP-ENC:arrayType='x[499998]'", ""},
        {"one more", "SOAP-ENC:arrayType='x[499999]'", declared},
        {"two dimensions", "SOAP-ENC:arrayType='x[2,3]'", ""},
        {"two dimensions of many", "SOAP-ENC:arrayType='x[1000,1000]'", declared},
        {"the last dimension alone", "SOAP-ENC:arrayType='x[0,600000]'", declared},
        {"an array of arrays", "SOAP-ENC:arrayType='x[][600000]'", declared},
        {"under a prefix of its own",
         "e:arrayType='x[600000]' xmlns:e='http://www.w3.org/2003/05/soap-encoding'", declared},
        {"a size as SOAP 1.2 gives it", "SOAP-ENC:arraySize='* 600000'", declared},
        {"a small size as SOAP 1.2 gives it", "SOAP-ENC:arraySize='* 3'", ""},
        {"no size", "SOAP-ENC:arrayType='ns1:subcat'", ""},
        {"an empty size", "SOAP-ENC:arrayType='x[]'", ""},
        {"an offset", "SOAP-ENC:arrayType='x[5]' SOAP-ENC:offset='[2]'", ""},
        {"a negative size", "SOAP-ENC:arrayType='x[-4294947296]'", malformed},
        {"a plus", "SOAP-ENC:arrayType='x[+20000]'", malformed},
        {"a blank", "SOAP-ENC:arrayType='x[ 20000]'", malformed},
        {"a hexadecimal size", "SOAP-ENC:arrayType='x[0x20000]'", malformed},
        {"bytes after the size", "SOAP-ENC:arrayType='x[2]0'", malformed},
        {"no closing bracket", "SOAP-ENC:arrayType='x[2'", malformed},
        {"a reference", "SOAP-ENC:arrayType='x&#91;20000]'", malformed},
        {"a negative offset", "SOAP-ENC:arrayType='x[1]' SOAP-ENC:offset='[-19999]'", malformed},
        {"an offset without brackets", "SOAP-ENC:arrayType='x[1]' SOAP-ENC:offset='x-3'", malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Scan(array(c.attributes)).reason, c.refusal);
    }
    // The declared items and the elements share the budget.
    std::string elements = array("SOAP-ENC:arrayType='x[250000]'");
    for (int index = 0; index < 249998; ++index)
        elements += "<i/>";
    AnswerScanner scanner;
    EXPECT_TRUE(scanner.Feed(elements.data(), elements.size()));
    EXPECT_FALSE(scanner.Feed("<i/>", 4));
    EXPECT_EQ(scanner.Reason(), "it holds more than 500000 elements");
}

// Empty arrays that each declare 20,000 items: the decoder, unguarded, would set aside places for
// all of them, a few gigabytes; behind the guard it sets aside no more than the answer's budget of
// elements, whatever form the size takes, and the binding's readers stop there.
TEST(AnswerGuard, ArraysDeclaringMoreItemsThanAnAnswerHoldsAreRefused) {
    const struct {
        const char* what;
        std::string attributes;
        std::string refusal;
    } forms[] = {
        {"a size", "SOAP-ENC:arrayType=\"ns1:subcat[20000]\"",
         "its arrays declare more items than the 500000 elements it may hold"},
        {"the last of two dimensions", "SOAP-ENC:arrayType=\"ns1:subcat[3,20000]\"",
         "its arrays declare more items than the 500000 elements it may hold"},
        {"a negative offset", "SOAP-ENC:arrayType=\"ns1:subcat[1]\" SOAP-ENC:offset=\"[-19999]\"",
         "an array's declared size is malformed"},
        {"a negative size", "SOAP-ENC:arrayType=\"ns1:subcat[-4294947296]\"",
         "an array's declared size is malformed"},
        {"a size in a reference", "SOAP-ENC:arrayType=\"ns1:subcat&#91;20000]\"",
         "an array's declared size is malformed"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        std::string xml =
            "<?xml version=\"1.0\"?><r xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">";
        for (int index = 0; index < 30; ++index)
            xml += "<subcats " + f.attributes + "></subcats>";
        xml += "</r>";
        const DecoderReading decoder = ReadAsTheDecoder(xml, false);
        EXPECT_EQ(decoder.declaredItems, 30 * 20000);
        const DecoderReading guarded = ReadAsTheDecoder(xml, true);
        EXPECT_EQ(guarded.refusal, f.refusal);
        EXPECT_LE(guarded.declaredItems, static_cast<long long>(kMaxAnswerTotalElements));
    }

    // An agency's 20,000 categories, each declaring 20,000 subcategories it does not hold.
    BindingReading hollow(AgencyAnswer(20000, "20000", 0));
    ns1__getAgencyInfoResponse refused;
    EXPECT_EQ(hollow.Status(soap_recv_ns1__getAgencyInfo(hollow.Context(), refused)), SOAP_OCCURS);
    EXPECT_EQ(hollow.Refusal(), "its arrays declare more items than the 500000 elements it may hold");

    // The service's own: every category declares the subcategories it holds.
    BindingReading agency(AgencyAnswer(3, "2", 2));
    ns1__getAgencyInfoResponse response;
    EXPECT_EQ(agency.Status(soap_recv_ns1__getAgencyInfo(agency.Context(), response)), SOAP_OK);
    ASSERT_NE(response.return_, nullptr);
    ASSERT_NE(response.return_->cats_, nullptr);
    ASSERT_EQ(response.return_->cats_->__size, 3);
    for (int category = 0; category < 3; ++category) {
        const ns1__cat* item = response.return_->cats_->__ptr[category];
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->subcats_, nullptr);
        EXPECT_EQ(item->subcats_->__size, 2);
        ASSERT_NE(item->subcats_->__ptr[1], nullptr);
        EXPECT_STREQ(item->subcats_->__ptr[1]->scName, "S1");
    }
}

// A compressed answer (its first byte 0x1F) is read by the decoder once inflated, and so by the
// guard: the compressed bytes are no markup, and what they inflate to is judged as any answer.
TEST(AnswerGuard, ReadsACompressedAnswerAsTheDecoderInflatesIt) {
    const std::string good = CountriesDeclaringTheirType(40);
    std::string hiding = good;
    hiding.insert(hiding.find("<soapenv:Body>"), "<!-><e" + Attributes(65) + "/>");
    const std::string compressed = Gzipped(good);
    ASSERT_EQ(static_cast<unsigned char>(compressed.at(0)), 0x1F);
    const struct {
        const char* what;
        std::string bytes;
        std::string refusal;
    } cases[] = {
        {"a gzipped answer", compressed, ""},
        {"a gzipped answer over HTTP",
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Encoding: gzip\r\n"
         "Content-Length: " +
             std::to_string(compressed.size()) + "\r\n\r\n" + compressed,
         ""},
        {"a gzipped answer in HTTP chunks",
         "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Encoding: gzip\r\n"
         "Transfer-Encoding: chunked\r\n\r\n" +
             Chunked(compressed.substr(0, 100)) + Chunked(compressed.substr(100)) + "0\r\n\r\n",
         ""},
        {"a gzipped answer hiding attributes", Gzipped(hiding),
         "it holds a comment, a CDATA section, a declaration or a processing instruction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BindingReading reading(c.bytes);
        ns1__getCountryListResponse response;
        const int status = reading.Status(soap_recv_ns1__getCountryList(reading.Context(), response));
        EXPECT_EQ(reading.Refusal(), c.refusal);
        if (c.refusal.empty()) {
            EXPECT_EQ(status, SOAP_OK);
            ASSERT_NE(response.return_, nullptr);
            ASSERT_EQ(response.return_->__size, 40);
            ASSERT_NE(response.return_->__ptr[39], nullptr);
            EXPECT_STREQ(response.return_->__ptr[39]->countryName, "C39");
        } else {
            EXPECT_EQ(status, SOAP_SYNTAX_ERROR);
        }
    }
}

// References become copies of the values they name, in either SOAP version's spelling, wherever
// the value stands; what no copy can be made of is refused.
TEST(AnswerReferences, EachReferenceBecomesACopyOfItsValue) {
    const std::string envelope = "<E:Envelope xmlns:E=\"e\"><E:Body>";
    const std::string end = "</E:Body></E:Envelope>";
    struct Case {
        const char* what;
        std::string answer;
        std::string settled;
        unsigned long long references;
        int error;
    };
    const Case cases[] = {
        {"a record beside the result, which goes",
         envelope +
             "<r><item href=\"#c\"/><item href='#c'></item></r><multiRef id=\"c\" xsi:type=\"C\"><n>1</n>"
             "</multiRef>" +
             end,
         envelope + "<r><item xsi:type=\"C\"><n>1</n></item><item xsi:type=\"C\"><n>1</n></item></r>" + end,
         2, 0},
        {"SOAP 1.2's spelling", envelope + "<r><v enc:ref=\"c\"/></r><m enc:id=\"c\">7</m>" + end,
         envelope + "<r><v>7</v></r>" + end, 1, 0},
        {"a value inside the result keeps its place, without its id",
         "<a><x id=\"i\" t=\"1\"><v>1</v></x><y href=\"#i\" t=\"2\"/></a>",
         "<a><x t=\"1\"><v>1</v></x><y t=\"2\"><v>1</v></y></a>", 1, 0},
        {"a copy's own ids go, a copy's references are copied",
         "<a><x id=\"i\"><w id=\"j\"/><z href=\"#k\"/></x><y href=\"#i\"/><k id=\"k\">3</k></a>",
         "<a><x><w id=\"j\"/><z>3</z></x><y><w/><z>3</z></y><k>3</k></a>", 3, 0},
        {"an id nothing refers to stays", envelope + "<r id=\"q\"/><m id=\"z\">1</m>" + end,
         envelope + "<r id=\"q\"/><m id=\"z\">1</m>" + end, 0, 0},
        {"a reference to no value", "<a><y href=\"#nowhere\"/></a>", "", 0, SOAP_MISSING_ID},
        {"a value holding a reference to itself", "<a><x id=\"i\"><y href=\"#i\"/></x></a>", "", 0,
         SOAP_OCCURS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SettledAnswer settled = SettleAnswerReferences(c.answer, kMaxAnswerBuiltBytes);
        EXPECT_EQ(settled.error, c.error) << settled.reason;
        EXPECT_EQ(settled.answer, c.settled);
        if (c.error == 0) {
            EXPECT_EQ(settled.references, c.references);
        }
    }

    // Values each referring twice to the next: 2^40 copies of the last, given up at the budget's
    // bytes, copied no further.
    std::string doubling = "<a><v0 href=\"#v1\"/>";
    for (int level = 1; level < 40; ++level)
        doubling += "<v id=\"v" + std::to_string(level) + "\"><p href=\"#v" + std::to_string(level + 1) +
                    "\"/><q href=\"#v" + std::to_string(level + 1) + "\"/></v>";
    doubling += "<v id=\"v40\">" + std::string(100, 'x') + "</v></a>";
    const SettledAnswer doubled = SettleAnswerReferences(doubling, 1u << 20);
    EXPECT_EQ(doubled.error, SOAP_EOM);
    EXPECT_EQ(doubled.reason, "reading it would take more than 1 MB");
    EXPECT_LE(doubled.copiedBytes, (1u << 20) + 200);

    // Nested as deep as an answer goes: no recursion.
    const int depth = 200000;
    std::string deep = "<a><x id=\"i\">";
    for (int level = 0; level < depth; ++level)
        deep += "<n>";
    for (int level = 0; level < depth; ++level)
        deep += "</n>";
    deep += "</x><y href=\"#i\"/></a>";
    const SettledAnswer copiedDeep = SettleAnswerReferences(deep, kMaxAnswerBuiltBytes);
    EXPECT_EQ(copiedDeep.error, 0);
    EXPECT_EQ(copiedDeep.references, 1u);
    // The value's id goes, and the reference becomes the value's content between tags of its own.
    const std::size_t content = 7u * depth;
    EXPECT_EQ(copiedDeep.answer.size(), deep.size() - std::string(" id=\"i\"").size() -
                                            std::string("<y href=\"#i\"/>").size() + content +
                                            std::string("<y></y>").size());
}

} // namespace
