// The command line and its senders, the reply-time check and the decimal readers.
#include "drivers/professional/command_line.h"

#include "core/device_queues.h"
#include "drivers/common/reply_reader.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class CommandLine : public DriverRingTest {
protected:
    std::string Line() { return std::string(device_cmd_line(&dev_), dev_.transmit_index); }
    reply_timer timer_{};
};

TEST_F(CommandLine, WritersAppendTextAndSignedNumbers) {
    device_cmd_puts(&dev_, "*F1");
    device_cmd_int(&dev_, "", 162550000);
    device_cmd_putc(&dev_, ';');
    device_cmd_int(&dev_, "X", -7);
    device_cmd_puts(&dev_, "");
    device_cmd_puts(&dev_, nullptr);
    EXPECT_EQ(Line(), "*F1162550000;X-7");
    EXPECT_EQ(device_cmd_line(&dev_)[dev_.transmit_index], 0);
}

// A line holds 511 characters: the 512th starts it over, and nothing ever lands on the length
// fields behind the line.
TEST_F(CommandLine, TheFiveHundredTwelfthCharacterStartsTheLineOver) {
    for (int i = 0; i < 511; ++i)
        device_cmd_putc(&dev_, 'a');
    EXPECT_EQ(value_of(dev_.transmit_index), 511);
    EXPECT_EQ(device_cmd_line(&dev_)[511], 0) << "the NUL stays inside the line";
    device_cmd_putc(&dev_, 'b');
    EXPECT_EQ(Line(), "b");
    dev_.receive_index = 0;
    for (int i = 0; i < 600; ++i)
        device_cmd_putc(&dev_, 'c');
    EXPECT_EQ(value_of(dev_.receive_index), 0) << "the reply length behind the line is untouched";
}

TEST_F(CommandLine, SendingGoesOutAsOneCarriageReturnEndedWrite) {
    // An empty line sends nothing and changes nothing.
    dev_.reply_flag = 255;
    dev_.link_control_1 = 0x20;
    timer_.sent_tick = 77;
    EXPECT_EQ(device_cmd_send(&dev_, &timer_), SCAN_OK);
    EXPECT_TRUE(SentItems().empty());
    EXPECT_EQ(value_of(dev_.reply_flag), 255);
    EXPECT_EQ(value_of(dev_.link_control_1), 0x20u);
    EXPECT_EQ(value_of(timer_.sent_tick), 77u);

    clock_.Advance(500);
    device_cmd_puts(&dev_, "?S1");
    EXPECT_EQ(device_cmd_send(&dev_, &timer_), SCAN_OK);
    EXPECT_EQ(SentItems(), (std::vector<WORD>{'?', 'S', '1', 0x800 + 13}));
    EXPECT_EQ(value_of(timer_.query_pending), 255);
    EXPECT_EQ(value_of(dev_.reply_flag), 0);
    EXPECT_EQ(value_of(dev_.transmit_index), 0);
    EXPECT_EQ(dev_.link_control_1 & 0x20, 0u);
    EXPECT_EQ(value_of(timer_.sent_tick), 500u);

    // A bandwidth command is timed; a frequency command is not.
    device_cmd_int(&dev_, "*F1", 14200000);
    device_cmd_send(&dev_, &timer_);
    EXPECT_EQ(value_of(timer_.bandwidth_tick), 0u);
    EXPECT_EQ(value_of(timer_.query_pending), 0);
    device_cmd_puts(&dev_, "*C305");
    device_cmd_send(&dev_, &timer_);
    EXPECT_EQ(value_of(timer_.bandwidth_tick), 500u);
}

// A line the transmit ring cannot take whole is refused and nothing of it goes out.
TEST_F(CommandLine, ALineTheTransmitRingCannotTakeIsRefusedWhole) {
    for (int i = 0; i < 150; ++i)
        port_tx_put(&slot_->snapshot, 'x');
    for (int i = 0; i < 60; ++i)
        device_cmd_putc(&dev_, 'y');
    EXPECT_EQ(device_cmd_send(&dev_, &timer_), SCAN_E_FULL);
    EXPECT_EQ(Sent(), std::string(150, 'x'));
    EXPECT_EQ(value_of(dev_.transmit_index), 0) << "the refused line is dropped";
}

TEST_F(CommandLine, AReplyIsOverdueAtItsLimitOrHalfASecondAfterABandwidthCommand) {
    timer_.reply_limit_ms = 2000;
    clock_.Advance(1000);
    device_cmd_puts(&dev_, "?F");
    device_cmd_send(&dev_, &timer_);
    clock_.Advance(1999);
    EXPECT_EQ(device_reply_overdue(&dev_, &timer_), 0);
    clock_.Advance(1);
    EXPECT_EQ(device_reply_overdue(&dev_, &timer_), 1);
    EXPECT_EQ(value_of(timer_.query_pending), 0);

    timer_.bandwidth_tick = 0;
    device_cmd_puts(&dev_, "*C301");
    device_cmd_send(&dev_, &timer_);
    clock_.Advance(500);
    EXPECT_EQ(device_reply_overdue(&dev_, &timer_), 0);
    clock_.Advance(1);
    EXPECT_EQ(device_reply_overdue(&dev_, &timer_), 1);
}

TEST(ReplyParse, ReadsDigitsWithoutSkippingBlanks) {
    struct Case {
        const char* text;
        std::int32_t value;
        const char* rest;
    } cases[] = {
        {"+12", 12, ""}, {"-7x", -7, "x"}, {"abc", 0, "abc"},
        {"-", 0, ""},    {" 5", 0, " 5"},  {"+-3,", -3, ","},
    };
    for (const Case& c : cases) {
        const char* cursor = c.text;
        EXPECT_EQ(reply_parse_int(nullptr, &cursor), c.value) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
    const char* text = "70000;";
    EXPECT_EQ(reply_parse_u16(nullptr, &text), 4464) << "modulo 65536";
    EXPECT_STREQ(text, ";");
    text = "4294967295";
    EXPECT_EQ(reply_parse_uint(nullptr, &text), 4294967295u);
}

TEST(ReplyReadReal, ReadsAWholePartAndAFraction) {
    struct Case {
        const char* text;
        double value;
        const char* rest;
    } cases[] = {
        {"10.000000", 10.0, ""}, {"-0.5", -0.5, ""},  {"5.", 5.0, ""},        {" 162.55 ,1", 162.55, ",1"},
        {"-+3.25", 3.25, ""},    {"abc", 0.0, "abc"}, {"0.0032", 0.0032, ""}, {"1.0000000001x", 1.0, "x"},
    };
    for (const Case& c : cases) {
        const char* cursor = c.text;
        EXPECT_DOUBLE_EQ(reply_read_real(&cursor), c.value) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
}

} // namespace
