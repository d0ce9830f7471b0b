#include "dravik/device_descriptor.h"
#include "dravik/radio_model_info.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Every row, whichever maker's table holds it, must describe a known type once, with bands
// and steps in order: the radio windows bisect them.
TEST(RadioModelInfo, EveryRowIsWellFormedAndDescribesAKnownTypeOnce) {
    std::set<int> seen;
    for (auto table : {AorRadioModels(), UnidenRadioModels(), OtherRadioModels(), IcomRadioModels()}) {
        for (const RadioModelInfo& model : table) {
            SCOPED_TRACE(int(model.type));
            EXPECT_TRUE(seen.insert(model.type).second) << "described twice";
            EXPECT_TRUE(Device(model.type).IsValid());
            EXPECT_EQ(FindRadioModel(model.type), &model);
            ASSERT_FALSE(model.bands.empty());
            for (size_t i = 0; i < model.bands.size(); ++i) {
                EXPECT_LT(model.bands[i].lowHz, model.bands[i].highHz);
                if (i > 0) {
                    EXPECT_GT(model.bands[i].lowHz, model.bands[i - 1].highHz);
                }
            }
            EXPECT_FALSE(model.modes.empty());
            for (size_t i = 1; i < model.steps.size(); ++i)
                EXPECT_LT(model.steps[i - 1], model.steps[i]);
        }
    }
}

TEST(RadioModelInfo, CoverageIncludesBothEndsOfABand) {
    const RadioModelInfo* model = FindRadioModel(2);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(RadioModelCovers(*model, 100000));
    EXPECT_TRUE(RadioModelCovers(*model, 29999999));
    EXPECT_FALSE(RadioModelCovers(*model, 99999));
    EXPECT_FALSE(RadioModelCovers(*model, 30000000));
    EXPECT_EQ(FindRadioModel(0), nullptr);
    EXPECT_EQ(FindRadioModel(9), nullptr);
}

} // namespace
