// The decoder's own bound on what an answer costs: every answer the guard and the decoder once
// read differently, read by the binding with the guard off, is given up by the decoder past its
// budget or read within it; with the guard on, each is refused before the decoder spends much.
// The bound holds to the answer's last reference settled.
#include "web_database/answer_guard.h"
#include "web_database/radio_database_binding.h"
#include "web_database/soap/decoding_budget.h"
#include "web_database/tests/decoder_reading.h"
#include "web_database/web_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DecodingBudget, EveryFormTheGuardAndTheDecoderReadDifferentlyCostsNoMoreThanTheBudget) {
    for (const AnswerReadDifferently& form : AnswersReadDifferently()) {
        SCOPED_TRACE(form.what);
        BindingReading unguarded(form.answer, AnswerGuarding::Off);
        ns1__getAgencyInfoResponse response;
        const int status = unguarded.Status(soap_recv_ns1__getAgencyInfo(unguarded.Context(), response));
        const DecodingCost cost = DecodingCostOf(unguarded.Context());
        EXPECT_LE(cost.builtBytes, kMaxAnswerBuiltBytes);
        EXPECT_EQ(cost.bytesExceeded || cost.timeExceeded, form.overBudget) << cost.builtBytes;
        if (form.overBudget) {
            EXPECT_EQ(status, SOAP_EOM);
            EXPECT_EQ(unguarded.Refusal().rfind("reading it would take more than ", 0), 0u)
                << unguarded.Refusal();
        }

        BindingReading guarded(form.answer);
        ns1__getAgencyInfoResponse refused;
        EXPECT_NE(guarded.Status(soap_recv_ns1__getAgencyInfo(guarded.Context(), refused)), SOAP_OK);
        EXPECT_EQ(guarded.Refusal(), form.refusal);
        const DecodingCost guardedCost = DecodingCostOf(guarded.Context());
        EXPECT_FALSE(guardedCost.bytesExceeded || guardedCost.timeExceeded);
    }
}

// The budget counts what the readers build, and an answer of the service's kind is read whole
// within a small part of it.
TEST(DecodingBudget, AnAnswerOfTheServicesKindIsReadWithinTheBudget) {
    BindingReading agency(AgencyAnswer(100, "200", 200));
    ns1__getAgencyInfoResponse response;
    ASSERT_EQ(agency.Status(soap_recv_ns1__getAgencyInfo(agency.Context(), response)), SOAP_OK);
    ASSERT_NE(response.return_, nullptr);
    ASSERT_NE(response.return_->cats_, nullptr);
    ASSERT_EQ(response.return_->cats_->__size, 100);
    const DecodingCost cost = DecodingCostOf(agency.Context());
    EXPECT_FALSE(cost.bytesExceeded || cost.timeExceeded);
    // 20,000 subcategories of a record and a place each, at least.
    EXPECT_GT(cost.builtBytes, 20000 * (sizeof(ns1__subcat) + sizeof(void*)));
    EXPECT_LT(cost.builtBytes, kMaxAnswerBuiltBytes / 10);
    EXPECT_EQ(agency.Refusal(), "");
}

// The decoder settles an answer's references after its last byte, a chain of values each a copy
// of the next in time cubic in the chain (2,000 took 4.7 s, 8,000 341 s): counted before they are
// settled, such a chain is given up at once, and a short one is settled within the budget.
TEST(DecodingBudget, AnAnswersReferencesAreSettledWithinTheBudget) {
    const unsigned long long budgetSteps = static_cast<unsigned long long>(kMaxAnswerDecodingMicroseconds) *
                                           kDecodingReferenceStepsPerMicrosecond;
    for (const int links : {2000, 8000}) {
        for (const char* type : kChainedTypes) {
            SCOPED_TRACE(std::to_string(links) + " of " + type);
            BindingReading reading(AgencyReferringToAChain(type, links), AnswerGuarding::Off);
            ns1__getAgencyInfoResponse response;
            ASSERT_EQ(reading.Status(soap_recv_ns1__getAgencyInfo(reading.Context(), response)), SOAP_EOM);
            EXPECT_EQ(reading.Refusal().rfind("reading it would take more than ", 0), 0u)
                << reading.Refusal();
            const DecodingCost cost = DecodingCostOf(reading.Context());
            EXPECT_TRUE(cost.timeExceeded);
            EXPECT_GT(cost.referenceSteps, budgetSteps);
            // Given up before it was settled: what the answer took is its reading alone.
            EXPECT_LT(cost.microseconds, kMaxAnswerDecodingMicroseconds);
        }
    }
    for (const char* type : kChainedTypes) {
        SCOPED_TRACE(type);
        BindingReading reading(AgencyReferringToAChain(type, 20), AnswerGuarding::Off);
        ns1__getAgencyInfoResponse response;
        ASSERT_EQ(reading.Status(soap_recv_ns1__getAgencyInfo(reading.Context(), response)), SOAP_OK);
        EXPECT_EQ(FirstSubcategoryNumber(response), 7);
        const DecodingCost cost = DecodingCostOf(reading.Context());
        EXPECT_FALSE(cost.timeExceeded);
        EXPECT_GT(cost.referenceSteps, 20u);
        EXPECT_LT(cost.referenceSteps, budgetSteps / 100);
    }
    // A value many refer to owes as many copies, settled in one walk.
    std::string subcategories;
    for (int index = 0; index < 2000; ++index)
        subcategories += "<item><scid href=\"#v\"/></item>";
    BindingReading shared(
        ServiceAnswer("getAgencyInfoResponse",
                      "<return><cats><item><subcats>" + subcategories + "</subcats></item></cats></return>",
                      "<multiRef id=\"v\" xsi:type=\"xsd:int\">7</multiRef>"));
    ns1__getAgencyInfoResponse response;
    ASSERT_EQ(shared.Status(soap_recv_ns1__getAgencyInfo(shared.Context(), response)), SOAP_OK);
    EXPECT_EQ(FirstSubcategoryNumber(response), 7);
    const DecodingCost cost = DecodingCostOf(shared.Context());
    EXPECT_FALSE(cost.timeExceeded);
    EXPECT_LT(cost.referenceSteps, budgetSteps / 100);
}

// An agency whose one category holds `count` subcategories, each named by `bytes` bytes.
std::string AgencyOfLongNames(int count, std::size_t bytes) {
    const std::string name(bytes, 'n');
    std::string subcategories;
    for (int index = 0; index < count; ++index)
        subcategories +=
            "<item><scid>" + std::to_string(index) + "</scid><scName>" + name + "</scName></item>";
    return ServiceAnswer(
        "getAgencyInfoResponse",
        "<return xsi:type=\"ns1:AgencyInfo\" xmlns:soapenc=\"" + std::string(kSoapEncoding) +
            "\"><agencyName>A</agencyName><cats soapenc:arrayType=\"ns1:cat[1]\"><item><cName>K"
            "</cName><subcats soapenc:arrayType=\"ns1:subcat[" +
            std::to_string(count) + "]\">" + subcategories + "</subcats></item></cats></return>");
}

// What the decoder's own readers set aside, strings, the table of ids and the attribute names, is
// charged with the records: 40 strings of a megabyte were charged as 3.6 KB.
TEST(DecodingBudget, StringsIdsAndAttributesAreChargedWithTheRecords) {
    BindingReading names(AgencyOfLongNames(10, 1000000));
    ns1__getAgencyInfoResponse named;
    ASSERT_EQ(names.Status(soap_recv_ns1__getAgencyInfo(names.Context(), named)), SOAP_OK);
    const DecodingCost strings = DecodingCostOf(names.Context());
    EXPECT_GT(strings.builtBytes, 10u * 1000000);
    EXPECT_LT(strings.builtBytes, 11u * 1000000);

    BindingReading chain(AgencyReferringToAChain("xsd:int", 400), AnswerGuarding::Off);
    ns1__getAgencyInfoResponse chained;
    ASSERT_EQ(chain.Status(soap_recv_ns1__getAgencyInfo(chain.Context(), chained)), SOAP_OK);
    EXPECT_EQ(FirstSubcategoryNumber(chained), 7);
    // Every link's id and the one it refers to have entries of their own.
    EXPECT_GT(DecodingCostOf(chain.Context()).builtBytes, 400 * 2 * sizeof(struct soap_ilist));

    // The decoder keeps every attribute name with a buffer as long as its longest value.
    std::string attributes;
    for (int index = 0; index < 500; ++index)
        attributes += "<e a" + std::to_string(index) + "=\"" + std::string(3000, 'v') + "\"/>";
    BindingReading attributed(AgencyHolding(attributes));
    ns1__getAgencyInfoResponse agency;
    ASSERT_EQ(attributed.Status(soap_recv_ns1__getAgencyInfo(attributed.Context(), agency)), SOAP_OK);
    EXPECT_GT(DecodingCostOf(attributed.Context()).builtBytes, 500u * 3000);
}

// Gathering the places of an array, the decoder walks its whole table of ids for each, mending what
// pointed into them: a list of 20,000 records that each carry an id took 3.3 s in one go.
TEST(DecodingBudget, AnArraysPlacesAreGatheredWithinTheBudget) {
    std::string categories;
    for (int category = 0; category < 20; ++category) {
        std::string subcategories;
        for (int index = 0; index < 20000; ++index)
            subcategories += "<item id=\"s" + std::to_string(category) + "_" + std::to_string(index) + "\"/>";
        categories += "<item><subcats>" + subcategories + "</subcats></item>";
    }
    BindingReading reading(
        ServiceAnswer("getAgencyInfoResponse", "<return><cats>" + categories + "</cats></return>"));
    ns1__getAgencyInfoResponse response;
    EXPECT_EQ(reading.Status(soap_recv_ns1__getAgencyInfo(reading.Context(), response)), SOAP_EOM);
    const DecodingCost cost = DecodingCostOf(reading.Context());
    EXPECT_TRUE(cost.timeExceeded);
    // Given up before the walk: it took 3.3 s past the budget.
    EXPECT_LT(cost.microseconds, kMaxAnswerDecodingMicroseconds);
}

// An array read without a declared size keeps the place of an item that failed: the items before
// it refer to a value after the array, and the place of each such item is where the decoder
// settles the value, walked by the budget at the answer's end. Read with the guard off, as the
// budget must hold alone; under the address sanitizer a freed place would be reported.
TEST(DecodingBudget, AnUnsizedArrayWhoseItemFailsLeavesNoPlaceOwedAValueFreed) {
    struct Case {
        const char* what;
        std::string items;
        int status;
    };
    const Case cases[] = {
        {"an item of the wrong kind after references",
         "<item href=\"#a\"/><item href=\"#a\"/><item><scid>z</scid></item>", SOAP_TYPE},
        {"a reference after a failed item", "<item><scid>z</scid></item><item href=\"#a\"/>", SOAP_TYPE},
        {"references only", "<item href=\"#a\"/><item href=\"#a\"/>", SOAP_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BindingReading reading(
            ServiceAnswer("getAgencyInfoResponse",
                          "<return><cats><item><subcats>" + c.items + "</subcats></item></cats></return>",
                          "<multiRef id=\"a\" xsi:type=\"ns1:subcat\"><scid>7</scid></multiRef>"),
            AnswerGuarding::Off);
        ns1__getAgencyInfoResponse response;
        EXPECT_EQ(reading.Status(soap_recv_ns1__getAgencyInfo(reading.Context(), response)), c.status);
        if (c.status == SOAP_OK) {
            EXPECT_EQ(FirstSubcategoryNumber(response), 7);
        }
    }
}

// An element the readers skip is still read when it carries an id, and whatever failed while
// reading it is forgotten: the reading goes on to the answer's end. An unsized array read so
// keeps every place the table of ids points at until the answer is done with, whether an item
// failed after its reference was noted or the budget refused gathering the places, and an answer
// the budget refused fails at its end however the decoder went on.
TEST(DecodingBudget, AnArrayReadInASkippedElementLeavesNoPlaceTheTableOfIdsPointsAtFreed) {
    // Gathering the places of an array walks the table of ids for each: the most an array may
    // hold, each a reference, take the walks past the answer's whole time.
    std::string refused;
    for (std::size_t item = 0; item < kMaxAnswerElements; ++item)
        refused += "<i href=\"#a\"/>";
    struct Case {
        const char* what;
        std::string items;
        bool overBudget;
    };
    const Case cases[] = {
        {"an item whose end tag is broken", "<item href=\"#a\"></item x>", false},
        {"places the budget refuses to gather", refused, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BindingReading reading(
            ServiceAnswer("getAgencyInfoResponse",
                          "<return><agencyName>A</agencyName><skipped id=\"j\" xmlns:soapenc=\"" +
                              std::string(kSoapEncoding) + "\" soapenc:arrayType=\"ns1:subcat\">" + c.items +
                              "</skipped></return>"),
            AnswerGuarding::Off);
        ns1__getAgencyInfoResponse response;
        const int status = reading.Status(soap_recv_ns1__getAgencyInfo(reading.Context(), response));
        if (c.overBudget) {
            EXPECT_EQ(status, SOAP_EOM);
            EXPECT_EQ(reading.Refusal().rfind("reading it would take more than ", 0), 0u)
                << reading.Refusal();
        } else {
            EXPECT_NE(status, SOAP_OK);
        }
    }
}

} // namespace
