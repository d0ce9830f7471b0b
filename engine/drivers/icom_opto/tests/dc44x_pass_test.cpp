// The decoder boards' pass-through link: a dependent device's transmit ring into 7F A2/A4
// frames on the board's line, and the board's answers into the dependent's receive ring.
#include "drivers/icom_opto/dc44x.h"

#include "core/device_queues.h"
#include "testing/driver_ring_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string received_by_dependent;

void DependentReceive(void* user_data, device*) {
    auto* slot = static_cast<port_slot*>(user_data);
    for (WORD item = port_rx_get(&slot->snapshot); item != PORT_RX_EMPTY; item = port_rx_get(&slot->snapshot))
        received_by_dependent += char(item & 0xFF);
}

class Dc44xPassThrough : public DriverRingTest {
protected:
    Dc44xPassThrough() : DriverRingTest(12, dc44x_driver_proc) {}

    void SetUp() override {
        DriverRingTest::SetUp();
        dependent_slot_ = port_slot_at(SCAN_MAX_PORTS - 2);
        port_reset_rings(dependent_slot_);
        std::memset(&dependent_, 0, sizeof dependent_);
        dependent_.port_slot = port_slot_handle(dependent_slot_);
        dependent_.driver_bytes[0] = kMarker;
        port_set_receive_callbacks(dependent_slot_, DependentReceive, nullptr, dependent_slot_);
        received_by_dependent.clear();
        // Attached, its open sequence not yet begun: the line is the test's.
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    }
    void TearDown() override {
        DriverRingTest::TearDown();
        port_reset_rings(dependent_slot_);
    }

    // What the dependent's driver queues on its own port.
    void DependentQueues(const std::vector<WORD>& items) {
        for (WORD item : items)
            ASSERT_EQ(port_tx_put(&dependent_slot_->snapshot, item), 0);
    }

    // The board's line items as hex, pauses as "[n]".
    std::string LineItems() {
        std::string out;
        char text[8];
        for (WORD item : SentItems()) {
            if ((item >> 8) == PORT_ITEM_KIND_PAUSE)
                std::snprintf(text, sizeof text, "[%u]", unsigned(item & 0xFF));
            else
                std::snprintf(text, sizeof text, "%02X", unsigned(item & 0xFF));
            out += text;
        }
        return out;
    }

    static constexpr BYTE kMarker = 0x0D;
    port_slot* dependent_slot_ = nullptr;
    device dependent_;
};

TEST_F(Dc44xPassThrough, BytesGoOutAsTheyStandAndUnframeableOnesAreDropped) {
    // F9 and FF are the dependent's data; a pause has no form here; FD, FE and FC cannot be
    // carried in a CI-V frame.
    DependentQueues({'A', 0xF9, 0x105, 0xFF, 0xFD, 0xFE, 0xFC, 0x300 | 'B'});
    dc44x(&dev_).pass_pending = 0xFF;
    ASSERT_EQ(dc44x_pass_send(&dev_, &dependent_, nullptr), 0);
    EXPECT_EQ(LineItems(), "FEFEA0E07FA40D41F9FF42FD");
    const port_snapshot& ring = dependent_slot_->snapshot;
    EXPECT_EQ(value_of(ring.tx_count), 0u);
    EXPECT_EQ(value_of(ring.tx_total), 4u) << "bytes carried";
    EXPECT_EQ(value_of(ring.rx_overflow_count), 3u) << "bytes dropped";
    EXPECT_EQ(dc44x(&dev_).pass_pending, 0);

    // Only pauses left: nothing to send, and nothing waits any more.
    DependentQueues({0x10A, 0xFD});
    dc44x(&dev_).pass_pending = 0xFF;
    EXPECT_EQ(dc44x_pass_send(&dev_, &dependent_, nullptr), -1);
    EXPECT_EQ(dc44x(&dev_).pass_pending, 0);
    EXPECT_EQ(LineItems(), "");
}

TEST_F(Dc44xPassThrough, MoreThanTwentyBytesGoTwentyAtATime) {
    std::vector<WORD> items;
    for (int i = 0; i < 25; ++i)
        items.push_back(WORD(0x30 + i));
    DependentQueues(items);
    dc44x_pass_note_waiting(&dev_, &dependent_);
    EXPECT_EQ(dc44x(&dev_).pass_pending, 0xFF);
    ASSERT_EQ(dc44x_pass_send(&dev_, &dependent_, nullptr), 0);
    EXPECT_EQ(LineItems(), "FEFEA0E07FA2303132333435363738393A3B3C3D3E3F40414243FD");
    EXPECT_EQ(dc44x(&dev_).pass_pending, 0xFF) << "five still wait";
    ASSERT_EQ(dc44x_pass_send(&dev_, &dependent_, nullptr), 0);
    // The board's answer ends the wait; the second frame follows.
    Reply(std::string("\xFE\xFE\xE0\xA0\x7F\xA3\x0D\xFD", 8));
    EXPECT_EQ(LineItems(), "FEFEA0E07FA40D4445464748FD");
    EXPECT_EQ(dc44x(&dev_).pass_pending, 0);
}

TEST_F(Dc44xPassThrough, AnswersFillTheDependentsRingAndSayWhetherMoreWaits) {
    const BYTE more[] = {'o', 'k', 0xF9, 0xFF};
    dc44x_pass_take(&dev_, &dependent_, more, 4);
    EXPECT_EQ(received_by_dependent, std::string("ok\xF9\xFF", 4));
    EXPECT_EQ(value_of(dependent_slot_->snapshot.rx_total), 4u);
    EXPECT_EQ(value_of(dev_.link_control_2) & DC44X_PASS_DATA, DWORD(DC44X_PASS_DATA))
        << "no marker at the end";

    ASSERT_EQ(dc44x_pass_read(&dev_, nullptr), 0);
    EXPECT_EQ(LineItems(), "FEFEA0E07FA3FD");
    EXPECT_EQ(value_of(dev_.link_control_2) & DC44X_PASS_DATA, 0u);
    const BYTE last[] = {'!', kMarker};
    dc44x_pass_take(&dev_, &dependent_, last, 2);
    EXPECT_EQ(value_of(dev_.link_control_2) & DC44X_PASS_DATA, 0u);

    // A full ring takes nothing more of the answer and counts the overrun.
    port_set_receive_callbacks(dependent_slot_, nullptr, nullptr, nullptr);
    port_snapshot& ring = dependent_slot_->snapshot;
    const DWORD size = ring.rx_size;
    ring.rx_count = size - 1;
    const BYTE three[] = {1, 2, 3};
    dc44x_pass_take(&dev_, &dependent_, three, 3);
    EXPECT_EQ(value_of(ring.rx_count), size);
    EXPECT_EQ(value_of(ring.rx_overflow_count), 1u);
}

TEST_F(Dc44xPassThrough, ARefusedRequestLeavesTheBoardsFieldsAlone) {
    dc44x_area& area = dc44x(&dev_);
    area.pending_kind = 4;
    area.ltr[3] = 0x8A;
    // The first goes out and awaits its answer; three more queue; the next is refused.
    int refused = 0;
    for (int i = 0; i < 6; ++i)
        if (dc44x_pass_read(&dev_, nullptr) != 0) ++refused;
    EXPECT_GT(refused, 0);
    EXPECT_EQ(area.pending_kind, 4);
    EXPECT_EQ(area.ltr[3], 0x8A);
}

} // namespace
