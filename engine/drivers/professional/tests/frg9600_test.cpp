// The FRG-9600 driver on a played port: the 5-byte commands, the modification ranges, the
// lockup arithmetic and the squelch line.
#include "drivers/professional/frg9600.h"

#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class Frg9600Device : public DriverRingTest {
protected:
    Frg9600Device() : DriverRingTest(FRG9600_TYPE, frg9600_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        ASSERT_EQ(Op(DRV_OPEN), 0);
        dev_.current_vfo.frequency = 145000000;
        dev_.current_vfo.modulation = MOD_FM;
    }
    // Every item sent, a pause as 0x100 + its milliseconds.
    std::vector<WORD> Items() { return SentItems(); }
};

TEST_F(Frg9600Device, FrequenciesGoOutAsBcdWithTheConverterBelowItsEdge) {
    struct Case {
        BYTE modification;
        DWORD frequency;
        std::vector<WORD> sent;
    };
    const Case cases[] = {
        {0, 145500000, {0x0A, 0x14, 0x55, 0x00, 0x00}}, {0, 904999990, {0x0A, 0x90, 0x49, 0x99, 0x99}},
        {1, 50000000, {0x0A, 0x15, 0x00, 0x00, 0x00}}, // through the converter: 150 MHz
        {2, 12000000, {0x0A, 0x11, 0x20, 0x00, 0x00}}, // 112 MHz
        {2, 50000000, {0x0A, 0x05, 0x00, 0x00, 0x00}}, // above modification 2's edge
        {3, 30000000, {0x0A, 0x03, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        dev_.Option1 = c.modification;
        scan_vfo_record tune = Vfo(c.frequency);
        EXPECT_EQ(frg9600_check_frequency(&dev_, &tune), 0);
        EXPECT_EQ(Op(DRV_VFO_WRITE, &tune), 0);
        EXPECT_EQ(Items(), c.sent);
    }
}

TEST_F(Frg9600Device, TheRangeCheckFollowsTheModification) {
    struct Case {
        BYTE modification;
        DWORD frequency;
        WORD answer;
    } cases[] = {
        {0, 59999999, 1}, {0, 60000000, 0}, {0, 905000000, 1}, {7, 50000000, 1}, // unknown: none
        {1, 100000, 0},   {1, 99999, 1},    {2, 12000000, 0},  {3, 29999999, 1}, {3, 30000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        dev_.Option1 = c.modification;
        scan_vfo_record record = Vfo(c.frequency);
        EXPECT_EQ(Op(DRV_CHECK_FREQ, &record), c.answer);
        EXPECT_EQ(value_of(record.frequency), c.answer != 0 ? 400000000u : c.frequency);
    }
}

TEST_F(Frg9600Device, AModeChangePausesThenSendsTheModeAndTheLockupIsHeldInItsLimits) {
    scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    clock_.SetTick(1000);
    // FM to AM: the pause, 0x15 and four zero bytes after the frequency; settling cmd_delay + 20.
    scan_vfo_record am = Vfo(145500000, MOD_AM);
    am.lockup = 40;
    am.flags = 1;
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &am, &engine), 0);
    const std::vector<WORD> sent = {0x0A, 0x14, 0x55, 0x00, 0x00, WORD(0x100 + 5), 0x15, 0, 0, 0, 0};
    EXPECT_EQ(Items(), sent);
    EXPECT_EQ(value_of(am.flags) & 1, 0);
    // 500 kHz at a slew of 10 MHz/ms adds nothing; 40 ms stands.
    EXPECT_EQ(value_of(engine.next_sample_tick), 1000u + 25u + 40u);

    // To wide FM (mode byte above 0x15): am_add_lock on top, then held at max_lockup.
    scan_vfo_record wide = Vfo(445500000, MOD_FM_W);
    wide.lockup = 60;
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &wide, &engine);
    EXPECT_EQ(value_of(wide.lockup), 60 + 30 + 25); // 300 MHz / 10 MHz = 30 ms slew
    EXPECT_EQ(value_of(dev_.current_vfo.lockup), 100) << "max_lockup";
    EXPECT_EQ(value_of(engine.next_sample_tick), 1000u + 25u + 100u);
    Items();

    // Modification 1: crossing 60 MHz adds 30 ms; no mode change settles in 10 ms.
    dev_.Option1 = 1;
    dev_.Slew = 0;
    scan_vfo_record low = Vfo(50000000, MOD_FM_W);
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &low, &engine);
    EXPECT_EQ(value_of(low.lockup), 30);
    EXPECT_EQ(value_of(engine.next_sample_tick), 1000u + 10u + 30u);
    scan_vfo_record quiet = Vfo(51000000, MOD_FM_W);
    Op(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT, &quiet, &engine);
    EXPECT_EQ(value_of(dev_.current_vfo.lockup), 20) << "raised to min_lockup";
}

TEST_F(Frg9600Device, TheSquelchFollowsItsLineAndNeverOpensWithoutOne) {
    scan_engine engine;
    std::memset(&engine, 0, sizeof engine);
    struct Case {
        BYTE mask, inverted, lines;
        WORD answer;
    } cases[] = {
        {0x80, 0, 0x80, 0xFFFF}, {0x80, 0, 0x10, 0}, {0x80, 255, 0x10, 0xFFFF},
        {0, 0, 0xF0, 0},         {0, 255, 0x00, 0},
    };
    for (const Case& c : cases) {
        dev_.squelch_line_mask = c.mask;
        dev_.squelch_line_inverted = c.inverted;
        slot_->snapshot.line_bits = c.lines;
        EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_HIT, nullptr, &engine), c.answer);
    }
    EXPECT_EQ(value_of(dev_.sample_counter), 5);
    EXPECT_EQ(value_of(dev_.squelch_sample_counter), 2);
    engine.countdown = 3;
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 1);
    engine.countdown = 0;
    EXPECT_EQ(Op(DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL, nullptr, &engine), 0);
}

TEST_F(Frg9600Device, OpenDefaultsAndRefusals) {
    EXPECT_EQ(value_of(dev_.Baud), 4800);
    EXPECT_EQ(value_of(dev_.Signal), 2);
    EXPECT_EQ(value_of(dev_.AmAddLock), 25);
    EXPECT_EQ(value_of(dev_.ObsReqd), 2);
    dev_.PassThru = 1;
    dev_.Option1 = 1;
    EXPECT_EQ(Op(DRV_OPEN), 0xA000);
    dev_.PassThru = 0;
    dev_.port_slot = 0;
    EXPECT_EQ(Op(DRV_OPEN), SCAN_E_NO_PORT);
    for (int op : {DRV_MEM_READ, DRV_VFO_READ, DRV_RAW_COMMAND, DRV_MONITOR})
        EXPECT_EQ(Op(op), SCAN_E_NOT_SUPPORTED) << op;
    EXPECT_EQ(Op(DRV_VFO_WRITE, nullptr), 0);
}

} // namespace
