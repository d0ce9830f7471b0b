// The direction finder driver on a played port: bearing lines by finder kind, the type-111
// identification and command tables, type 113's command number, and the new-transmission mark.
#include "drivers/professional/dfinder_driver.h"

#include "core/device_queues.h"
#include "core/port_slot.h"
#include "drivers/professional/tests/dfinder_bearing_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class DfinderDevice : public BearingDeviceTest {
protected:
    explicit DfinderDevice(BYTE type = 74) : BearingDeviceTest(type, dfinder_driver_proc, dfinder_receive) {}
};

TEST_F(DfinderDevice, BearingLinesByFinderKind) {
    struct Case {
        BYTE type;
        const char* line;
        int degrees; // -1: nothing queued
    } cases[] = {
        {74, "045\r", 45}, {112, "540\r", 45}, {113, "540\r", 45}, {115, "359\r", 359}, {74, "360\r", -1},
        {74, "45\r", -1},  {74, "0450\r", -1}, {112, "063\r", -1}, {74, "04\n5\r", 45}, {74, "0a5\r", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.line);
        Dev().Type = c.type;
        Dev().last_message = 0;
        Reply(c.line);
        const std::vector<scan_bearing_record> bearings = Bearings();
        if (c.degrees < 0) {
            EXPECT_TRUE(bearings.empty());
            EXPECT_EQ(value_of(Dev().last_message), 0u);
            continue;
        }
        ASSERT_EQ(bearings.size(), 1u);
        EXPECT_EQ(value_of(bearings[0].bearing), float(c.degrees));
        EXPECT_EQ(value_of(bearings[0].quality), 1.0f);
        EXPECT_EQ(value_of(bearings[0].flags) & 0x1, 1u);
        EXPECT_EQ(df_bearing_tenths(&Dev()), c.degrees * 10);
        EXPECT_EQ(value_of(Dev().last_message), DWORD(WM_SCAN_BEARING));
        EXPECT_EQ(value_of(Dev().last_lparam), DWORD(c.degrees * 10));
    }
}

TEST_F(DfinderDevice, ListeningFindersAreReadyAtOpen) {
    for (BYTE type : {74, 112, 115}) {
        Dev().Type = type;
        Dev().driver_state = 0;
        Dev().last_message = 0;
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        EXPECT_EQ(value_of(Dev().last_message), DWORD(WM_SCAN_DEVICE_DONE)) << int(type);
        EXPECT_EQ(value_of(Dev().driver_state), 0) << int(type);
        EXPECT_NE(value_of(Dev().Flags) & 0x400, 0u);
        Dev().Baud = 0;
    }
}

TEST_F(DfinderDevice, TheFirstBearingAfterTheSquelchOpensIsMarked) {
    scan_engine engine{};
    device receiver{};
    // The scan hook finds the receiver through the engine; without one the copy is closed.
    Dev().Type = 74;
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine);
    Reply("010\r");
    ASSERT_EQ(Bearings().at(0).flags & 0x8, 0u);
    (void)receiver;
    // A no-bearing report of type 111 marks the next bearing as a new start.
    Dev().Type = 111;
    Reply("360\r");
    EXPECT_TRUE(Bearings().empty());
    Reply("020\r");
    std::vector<scan_bearing_record> bearings = Bearings();
    ASSERT_EQ(bearings.size(), 1u);
    EXPECT_EQ(value_of(bearings[0].flags) & 0x8, 0x8u);
    Reply("021\r");
    EXPECT_EQ(Bearings().at(0).flags & 0x8, 0u) << "only the first";
}

class Dfinder111Device : public DfinderDevice {
protected:
    Dfinder111Device() : DfinderDevice(111) {}
    // Answers each command with `answer` until the sequence ends; the commands sent.
    std::vector<std::string> Identify(const std::string& identity) {
        std::vector<std::string> sent;
        for (int ms = 0; ms < 100000 && Dev().driver_state != 0; ++ms) {
            Run(1);
            const std::string line = Wire();
            if (line.empty()) continue;
            sent.push_back(line);
            Reply(sent.size() == 1 ? identity : "OK\r");
        }
        return sent;
    }
};

TEST_F(Dfinder111Device, IdentificationSendsTheModelsTable) {
    struct Case {
        const char* identity;
        std::vector<std::string> commands;
    } cases[] = {
        {"Hardware 5911 rev 2\r",
         {"31\r\n", "1\r\n", "3\r\n", "16\r\n", "26\r\n", "42\r\n", "52\r\n", "61\r\n", "63\r\n", "74\r\n",
          "81\r\n", "472\r\n"}},
        {"Hardware 5931\r",
         {"31\r\n", "1\r\n", "3\r\n", "16\r\n", "26\r\n", "42\r\n", "52\r\n", "61\r\n", "63\r\n", "74\r\n",
          "92\r\n", "81\r\n", "472\r\n"}},
        {"Software\r", {"31\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        dfinder_fields(&Dev()).df_model = 0;
        Dev().last_message = 0;
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        EXPECT_EQ(Identify(c.identity), c.commands);
        EXPECT_EQ(value_of(Dev().last_message), DWORD(WM_SCAN_DEVICE_DONE));
    }
}

TEST_F(Dfinder111Device, UnansweredAndRefusedCommandsAreSentAgain) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    EXPECT_TRUE(RunUntilWire("31\r\n", 20));
    EXPECT_TRUE(RunUntilWire("31\r\n", 5100)) << "silence: again after 5 s";
    Reply("Hardware 5911\r");
    EXPECT_TRUE(RunUntilWire("1\r\n", 5));
    Reply("NG\r");
    EXPECT_TRUE(RunUntilWire("1\r\n", 5)) << "refused: at once again";
    Reply("7\r");
    EXPECT_EQ(value_of(dfinder_fields(&Dev()).df_digit), 7);
    EXPECT_TRUE(RunUntilWire("3\r\n", 5));
    Op(DRV_CLOSE);
    EXPECT_EQ(value_of(Dev().timer_node), 0u);
}

TEST_F(DfinderDevice, Type113SendsTheRecordsCommandThen33) {
    Dev().Type = 113;
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    Run(20);
    Wire();
    Reply("000\r"); // its bearing lines are its answers
    EXPECT_TRUE(RunUntilWire("33\r\n", 5));
    Reply("000\r");
    EXPECT_TRUE(RunUntilIdle(5));
    scan_vfo_record r{};
    const WORD command = 517;
    std::memcpy(reinterpret_cast<BYTE*>(&r) + 74, &command, 2);
    Dev().last_message = 0;
    ASSERT_EQ(Op(DRV_VFO_WRITE, &r), SCAN_OK);
    EXPECT_EQ(Wire(), "517\r\n");
    EXPECT_TRUE(RunUntilWire("517\r\n", 5100)) << "unanswered: again";
    Reply("540\r");
    EXPECT_TRUE(RunUntilWire("33\r\n", 5));
    Reply("540\r");
    EXPECT_TRUE(RunUntilIdle(5));
    EXPECT_EQ(value_of(Dev().last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

} // namespace
