// The answer guard's reading of markup: what counts as a start tag, an attribute and an
// element, in whatever pieces the bytes arrive, and where it refuses.
#include "web_database/answer_guard.h"
#include "web_database/radio_database_binding.h"

#include <gtest/gtest.h>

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
        {"long text, end tags and a long comment are no start tags",
         "<a>" + std::string(10000, 't') + "</a" + std::string(5000, ' ') + "><!--" + std::string(5000, '=') +
             "<b" + Attributes(100) + "/>-->",
         {0, ""}},
        {"markup inside CDATA, a processing instruction and a declaration",
         "<?xml version=\"1.0\"" + Attributes(70) + "?><!DOCTYPE x" + Attributes(70) + "><a><![CDATA[<b" +
             Attributes(100) + "> ]] ]>]]></a>",
         {0, ""}},
        {"a comment's end needs both dashes", "<!-- -> <b" + Attributes(70) + "> -->", {0, ""}},
        {"after a comment, tags count again",
         "<!-- x --><b" + Attributes(65) + ">",
         {SOAP_OCCURS, attributes}},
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
