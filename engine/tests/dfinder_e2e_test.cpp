// Direction finders (types 74, 111, 112) driven through the exported interface against their
// emulator on a pseudo-terminal: bearings through bearing_get_data, the identification of a
// type-111 finder, and a listening finder that is ready at open.
#include "engine/scan_api.h"

#include "testing/dfinder_emulator.h"
#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

template <int Type> class Finder : public RadioTest<DfinderEmulator> {
protected:
    Finder()
        : RadioTest({std::uint8_t(Type), 4800, "DF"},
                    [] { return std::make_unique<DfinderEmulator>(Type); }) {}
    // Waits for `count` bearings and takes them.
    std::vector<scan_bearing_record> Bearings(std::uint16_t handle, std::size_t count) {
        std::vector<scan_bearing_record> taken;
        WaitUntil(
            [&] {
                scan_bearing_record record;
                while (bearing_get_data(handle, &record) == 0)
                    taken.push_back(record);
                return taken.size() >= count;
            },
            5000);
        return taken;
    }
};

using Finder74 = Finder<74>;
using Finder111 = Finder<111>;
using Finder112 = Finder<112>;

TEST_F(Finder74, BearingsAreQueuedAndAnnounced) {
    const uint16_t handle = Open();
    ASSERT_NE(handle, 0);
    radio_->SetBearing(45);
    const std::vector<scan_bearing_record> bearings = Bearings(handle, 2);
    ASSERT_GE(bearings.size(), 2u);
    EXPECT_EQ(value_of(bearings[0].bearing), 45.0f);
    EXPECT_EQ(value_of(bearings[0].quality), 1.0f);
    EXPECT_EQ(value_of(bearings[0].flags) & 0x1, 1u);
    EXPECT_NE(value_of(bearings[0].time_stamp), 0u);
    auto message = sink_.WaitFor(WM_SCAN_BEARING, 2000);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->lParam, 450);

    // Noise and bearings of 360 and more queue nothing.
    radio_->SetBearing(-1);
    sink_.Pump();
    scan_bearing_record drained;
    while (bearing_get_data(handle, &drained) == 0) {
    }
    radio_->SetBearing(400);
    radio_->SetFault(RadioEmulator::Fault::garbage);
    EXPECT_FALSE(WaitUntil(
        [&] {
            scan_bearing_record record;
            return bearing_get_data(handle, &record) == 0;
        },
        500));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Finder111, IdentifiesItselfThenReportsBearings) {
    const auto start = std::chrono::steady_clock::now();
    const uint16_t handle = Open();
    ASSERT_NE(handle, 0);
    EXPECT_LT(SecondsSince(start), 5.0);
    const std::vector<std::string> commands = radio_->Commands();
    const std::vector<std::string> expected = {"31", "1",  "3",  "16", "26", "42", "52",
                                               "61", "63", "74", "92", "81", "472"};
    EXPECT_EQ(commands, expected);
    radio_->SetBearing(359);
    const std::vector<scan_bearing_record> bearings = Bearings(handle, 1);
    ASSERT_FALSE(bearings.empty());
    EXPECT_EQ(value_of(bearings[0].bearing), 359.0f);
}

TEST_F(Finder112, OpensAtOnceAndReadsReversedDigits) {
    const auto start = std::chrono::steady_clock::now();
    const uint16_t handle = Open();
    ASSERT_NE(handle, 0);
    EXPECT_LT(SecondsSince(start), 2.0) << "no open time-out to wait for";
    radio_->SetBearing(45); // said as "540"
    const std::vector<scan_bearing_record> bearings = Bearings(handle, 1);
    ASSERT_FALSE(bearings.empty());
    EXPECT_EQ(value_of(bearings[0].bearing), 45.0f);
}

} // namespace
