#include "dravik/device_descriptor.h"
#include "dravik/radio_model_info.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Every row, whichever maker's table holds it, must describe a known type once, with bands
// and steps in order: the radio windows bisect them.
TEST(RadioModelInfo, EveryRowIsWellFormedAndDescribesAKnownTypeOnce) {
    std::set<int> seen;
    for (auto table :
         {AorRadioModels(), UnidenRadioModels(), OtherRadioModels(), ProfessionalRadioModels()}) {
        for (const RadioModelInfo& model : table) {
            SCOPED_TRACE(int(model.type));
            EXPECT_TRUE(seen.insert(model.type).second) << "described twice";
            EXPECT_TRUE(Device(model.type).IsValid());
            EXPECT_EQ(FindRadioModel(model.type), &model);
            ASSERT_FALSE(model.bands.empty());
            for (size_t i = 0; i < model.bands.size(); ++i) {
                EXPECT_LT(model.bands[i].lowHz, model.bands[i].highHz);
                // The windows snap past the top to the upper edge minus the step: inside.
                EXPECT_GT(model.bands[i].stepHz, 0u);
                EXPECT_GE(model.bands[i].highHz - model.bands[i].stepHz, model.bands[i].lowHz);
                if (i > 0) {
                    EXPECT_GE(model.bands[i].lowHz, model.bands[i - 1].highHz);
                }
            }
            EXPECT_FALSE(model.modes.empty());
            for (size_t i = 1; i < model.steps.size(); ++i)
                EXPECT_LT(model.steps[i - 1], model.steps[i]);
        }
    }
}

TEST(RadioModelInfo, CoverageIncludesTheLowerEdgeAndEndsBeforeTheUpper) {
    const RadioModelInfo* model = FindRadioModel(2);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(RadioModelCovers(*model, 100000));
    EXPECT_TRUE(RadioModelCovers(*model, 29999999)); // the upper edge is the first frequency outside
    EXPECT_FALSE(RadioModelCovers(*model, 99999));
    EXPECT_FALSE(RadioModelCovers(*model, 30000000));
    EXPECT_EQ(FindRadioModel(0), nullptr);
    EXPECT_EQ(FindRadioModel(9), nullptr);
}

} // namespace

namespace {

// Description rows name types whose model rows live elsewhere; where no model row exists the
// description's own bands must be as well formed.
TEST(RadioModelInfo, DescriptionRowsAreWellFormedAndEveryMemoryLayoutIsUsable) {
    std::set<int> seen;
    for (const RadioDescriptionRow& row : RadioDescriptionRows()) {
        SCOPED_TRACE(int(row.type));
        EXPECT_TRUE(seen.insert(row.type).second) << "described twice";
        EXPECT_TRUE(Device(row.type).IsValid());
        EXPECT_EQ(FindRadioDescription(row.type), &row);
        ASSERT_NE(row.receiver, nullptr);
        ASSERT_FALSE(row.bands.empty());
        for (size_t i = 0; i < row.bands.size(); ++i) {
            EXPECT_GT(row.bands[i].stepHz, 0u);
            if (i > 0) {
                EXPECT_GE(row.bands[i].lowHz, row.bands[i - 1].highHz);
            }
        }
    }
    // A layout that would make channels per bank 0, or leave banks without letters or sizes,
    // is refused: no caller may divide by zero.
    int layouts = 0;
    auto check = [&](const MemoryLayout* layout, int type) {
        if (!layout) return;
        ++layouts;
        EXPECT_TRUE(IsMemoryLayoutValid(*layout)) << type;
        EXPECT_GT(layout->channels / layout->banks, 0) << type;
    };
    for (auto table : {AorRadioModels(), UnidenRadioModels(), OtherRadioModels()})
        for (const RadioModelInfo& model : table)
            check(model.memory, model.type);
    for (const RadioDescriptionRow& row : RadioDescriptionRows())
        check(row.memory, row.type);
    EXPECT_GT(layouts, 30);

    const WORD uneven[] = {10, 20};
    struct Case {
        MemoryLayout layout;
        bool valid;
    } cases[] = {
        {MemoryLayout{.banks = 0, .channels = 100}, false},
        {MemoryLayout{.banks = 10, .channels = 0}, false},
        {MemoryLayout{.banks = 10, .channels = 5}, false},
        {MemoryLayout{.banks = 2, .channels = 30, .bankSizes = uneven}, true},
        {MemoryLayout{.banks = 2, .channels = 31, .bankSizes = uneven}, false},
        {MemoryLayout{.banks = 3, .channels = 30, .bankSizes = uneven}, false},
        {MemoryLayout{.banks = 3, .channels = 30, .bankLetters = "AB"}, false},
        {MemoryLayout{.banks = 3, .channels = 30, .bankLetters = "ABC"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMemoryLayoutValid(c.layout), c.valid) << c.layout.banks << " " << c.layout.channels;
}

} // namespace
