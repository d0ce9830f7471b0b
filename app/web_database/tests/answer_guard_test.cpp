// The answer guard's reading of markup: what counts as a start tag, an attribute and an
// element, in whatever pieces the bytes arrive, and where it refuses.
#include "web_database/answer_guard.h"
#include "web_database/radio_database_binding.h"
#include "web_database/tests/decoder_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
    std::string names;
    for (int element = 0; element < 4; ++element) {
        names += "<i";
        for (int name = 0; name < 32; ++name)
            names += " n" + std::to_string(element * 32 + name) + "=''";
        names += "/>";
    }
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
        {"128 different attribute names", names, {0, ""}},
        {"129 different attribute names",
         names + "<i n128=''/>",
         {SOAP_OCCURS, "it holds more than 128 different attribute names"}},
        {"the same 64 names on 5000 elements", repeated, {0, ""}},
        {"32 namespace declarations", namespaces, {0, ""}},
        {"33 namespace declarations",
         namespaces + "<i xmlns:p='urn:p'>",
         {SOAP_OCCURS, "it declares more than 32 namespaces"}},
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
        {"a reference takes a quote", "<e x=\"&\" b=\" " + Attributes(64) + "/>", true, attributes},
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

// The bytes of an HTTP answer arrive with its header, and its chunks with their sizes between
// them; the decoder reads the answer only once the header is read and the chunks joined, and so
// does the guard: a chunk may end anywhere, even between an attribute's "=" and its value.
TEST(AnswerGuard, ReadsAnHttpAnswerAsTheDecoderDoesAfterItsHeader) {
    const std::string answer =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><item xsi:type=\"ns1:Country\"><coid>1</coid>"
        "</item><item a=\"1\"/></r>";
    const std::size_t cut = answer.find("=\"ns1:Country") + 1;
    auto chunk = [](const std::string& bytes) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
        return size + bytes + "\r\n";
    };
    const std::string chunked = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n" +
                                chunk(answer.substr(0, cut)) + chunk(answer.substr(cut)) + "0\r\n\r\n";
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

} // namespace
