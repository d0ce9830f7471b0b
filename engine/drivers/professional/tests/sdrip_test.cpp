// The SDR-IP/NetSDR driver on a played port: messages byte for byte, replies reassembled
// however TCP cuts them, the item table, one tuning item per call and the data packets.
#include "drivers/professional/sdrip.h"

#include "core/port_layer.h"
#include "drivers/professional/wj_fields.h"
#include "testing/driver_ring_fixture.h"
#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

class SdripDevice : public DriverRingTest {
protected:
    SdripDevice() : DriverRingTest(SDRIP_TYPE, sdrip_driver_proc) {}
    void SetUp() override {
        DriverRingTest::SetUp();
        port_set_receive_callbacks(slot_, nullptr, sdrip_receive, &dev_);
        sdrip_fields(&dev_).reply_limit_ms = 2000;
    }
    // The queued items: the low byte, with 0x800 on an item that closes a write.
    std::vector<WORD> Items() {
        std::vector<WORD> items;
        for (WORD item : SentItems())
            items.push_back(WORD((item & 0xFF) | ((item >> 8) == PORT_ITEM_KIND_END ? 0x800 : 0)));
        return items;
    }
    Bytes Wire() {
        Bytes bytes;
        for (WORD item : SentItems())
            bytes.push_back(BYTE(item & 0xFF));
        return bytes;
    }
    void Receive(const Bytes& bytes) { sdrip_receive(nullptr, &dev_, bytes.data(), DWORD(bytes.size())); }
};

TEST_F(SdripDevice, ItemsGoOutLittleEndianWithTheLastByteClosingTheWrite) {
    ASSERT_EQ(sdrip_send_item(&dev_, SDRIP_REQUEST_ITEM, 0x0001, nullptr, 0), 0u);
    EXPECT_EQ(Items(), (std::vector<WORD>{0x04, 0x20, 0x01, 0x800}));
    const BYTE rate[5] = {0, 0x80, 0x84, 0x1E, 0x00};
    ASSERT_EQ(sdrip_send_item(&dev_, SDRIP_SET_ITEM, 0x00B8, rate, 5), 0u);
    EXPECT_EQ(Wire(), (Bytes{0x09, 0x00, 0xB8, 0x00, 0x00, 0x80, 0x84, 0x1E, 0x00}));
    EXPECT_EQ(value_of(sdrip_fields(&dev_).awaiting_reply), 255);
}

TEST_F(SdripDevice, RepliesSetTheirFieldsAndBits) {
    struct Case {
        const char* name;
        Bytes message;
        DWORD bits;
    };
    const Case cases[] = {
        {"acknowledgement", {0x03, 0x60, 0x00}, SDRIP_REPLY_ACK | SDRIP_REPLY_ACCEPTED},
        {"rejection", {0x02, 0x00}, SDRIP_REPLY_REJECTED},
        {"name", {0x0B, 0x00, 0x01, 0x00, 'S', 'D', 'R', '-', 'I', 'P', 0}, SDRIP_REPLY_ACCEPTED},
        {"other name", {0x0B, 0x00, 0x01, 0x00, 'N', 'e', 't', 'S', 'D', 'R', 0}, SDRIP_REPLY_REJECTED},
        {"version 2", {0x07, 0x00, 0x04, 0x00, 0x02, 0x34, 0x12}, SDRIP_REPLY_ACCEPTED},
        {"version 3", {0x07, 0x00, 0x04, 0x00, 0x03, 0x34, 0x12}, SDRIP_REPLY_REJECTED},
        {"frequency short", {0x07, 0x00, 0x20, 0x00, 0x00, 0x01, 0x02}, SDRIP_REPLY_REJECTED},
        {"bad type", {0x04, 0x40, 0x01, 0x00}, SDRIP_REPLY_REJECTED},
        {"unknown item", {0x04, 0x00, 0x77, 0x07}, SDRIP_REPLY_REJECTED},
        {"gain 20", {0x06, 0x00, 0x38, 0x00, 0x00, 0xEC}, SDRIP_REPLY_ACCEPTED},
        {"gain unknown", {0x06, 0x00, 0x38, 0x00, 0x00, 0x11}, SDRIP_REPLY_REJECTED},
        {"running", {0x05, 0x00, 0x05, 0x00, 12}, SDRIP_REPLY_ACCEPTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dev_.link_control_1 = 0;
        Receive(c.message);
        EXPECT_EQ(value_of(dev_.link_control_1), c.bits);
        EXPECT_EQ(value_of(dev_.receive_index), 0) << "nothing left held";
    }
    EXPECT_EQ(value_of(sdrip_fields(&dev_).versions[2]), 0x1234);
    EXPECT_EQ(value_of(dev_.current_vfo.attenuation), 20);
    EXPECT_EQ(value_of(sdrip_fields(&dev_).run_state), 2);
}

TEST_F(SdripDevice, MessagesSplitAtEveryByteOrJoinedInOneReadDecodeAlike) {
    const Bytes frequency = {0x0A, 0x00, 0x20, 0x00, 0x00, 0x40, 0x78, 0x7D, 0x01, 0x00}; // 25,000,000
    const Bytes gain = {0x06, 0x00, 0x38, 0x00, 0x00, 0xE2};
    Bytes joined = frequency;
    joined.insert(joined.end(), gain.begin(), gain.end());
    for (std::size_t cut = 1; cut < joined.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
        Receive(Bytes(joined.begin(), joined.begin() + long(cut)));
        Receive(Bytes(joined.begin() + long(cut), joined.end()));
        EXPECT_EQ(value_of(dev_.current_vfo.frequency), 25000000u);
        EXPECT_EQ(value_of(dev_.current_vfo.attenuation), 30);
    }
    // A header naming no possible length is dropped, and the next message still decodes.
    std::memset(&dev_.current_vfo, 0, sizeof dev_.current_vfo);
    Receive(Bytes{0x01, 0x00});
    Receive(gain);
    EXPECT_EQ(value_of(dev_.current_vfo.attenuation), 30);
}

TEST_F(SdripDevice, TuningSendsStopRateFrequencyAndStartOneACall) {
    sdrip_fields(&dev_).run_state = 2;
    scan_vfo_record& current = dev_.current_vfo;
    current.frequency = 10000000;
    wj_vfo_set(&current, SDRIP_VFO_SAMPLE_RATE, 4, 2000000);
    current.reserved_90 = 1;
    scan_vfo_record request = current;
    request.frequency = 14000000;
    wj_vfo_set(&request, SDRIP_VFO_SAMPLE_RATE, 4, 48000);
    EXPECT_EQ(sdrip_apply_vfo(&dev_, &request), 2000u);
    EXPECT_EQ(Wire(), (Bytes{0x08, 0x00, 0x18, 0x00, 0, 1, 0, 0})) << "STOP";
    EXPECT_EQ(sdrip_apply_vfo(&dev_, &request), 2000u);
    EXPECT_EQ(Wire(), (Bytes{0x09, 0x00, 0xB8, 0x00, 0, 0x80, 0xBB, 0x00, 0x00})) << "rate";
    EXPECT_EQ(sdrip_apply_vfo(&dev_, &request), 2000u);
    EXPECT_EQ(Wire(), (Bytes{0x0A, 0x00, 0x20, 0x00, 0, 0x80, 0x9F, 0xD5, 0x00, 0})) << "NCO";
    EXPECT_EQ(sdrip_apply_vfo(&dev_, &request), 2000u);
    EXPECT_EQ(Wire(), (Bytes{0x08, 0x00, 0x18, 0x00, 0x81, 2, 0, 32})) << "START decimated";
    EXPECT_EQ(sdrip_apply_vfo(&dev_, &request), 0u);
    EXPECT_TRUE(Wire().empty());
}

TEST_F(SdripDevice, FullRateAndAttenuationSteps) {
    scan_vfo_record request{};
    sdrip_fields(&dev_).run_state = 1;
    dev_.current_vfo.reserved_90 = 1;
    wj_vfo_set(&dev_.current_vfo, SDRIP_VFO_SAMPLE_RATE, 4, 80000000);
    EXPECT_EQ(sdrip_apply_vfo(&dev_, &request), 2000u);
    EXPECT_EQ(wj_vfo_get(request, SDRIP_VFO_SAMPLE_RATE, 4), 80000000);
    EXPECT_EQ(Wire(), (Bytes{0x08, 0x00, 0x18, 0x00, 1, 2, 1, 16})) << "START at full rate";

    struct Case {
        BYTE attenuation, gain;
    };
    for (const Case& c :
         {Case{10, 0xF6}, Case{12, 0xF6}, Case{16, 0xEC}, Case{29, 0xE2}, Case{200, 0xE2}, Case{4, 0x00}}) {
        dev_.current_vfo.attenuation = BYTE(~c.attenuation);
        request.attenuation = c.attenuation;
        sdrip_apply_vfo(&dev_, &request);
        EXPECT_EQ(Wire(), (Bytes{0x06, 0x00, 0x38, 0x00, 0, c.gain})) << int(c.attenuation);
    }
    EXPECT_EQ(Op(DRV_VFO_WRITE, nullptr), SCAN_E_NULL_BUFFER);
}

TEST_F(SdripDevice, DataPacketsOfTheTwoFormsAreCountedOthersIgnored) {
    dev_.Flags |= 0x4000;
    auto packet = [](WORD header, std::size_t size, WORD sequence) {
        Bytes bytes(size, 0x55);
        bytes[0] = BYTE(header), bytes[1] = BYTE(header >> 8);
        bytes[2] = BYTE(sequence), bytes[3] = BYTE(sequence >> 8);
        return bytes;
    };
    Receive(packet(0x8404, 1028, 0));
    Receive(packet(0x8404, 1028, 1));
    Receive(packet(0x8404, 1027, 2));
    Receive(packet(0x8204, 1028, 2));
    Receive(packet(0x8204, 516, 2));
    const sdrip_area& sdr = sdrip_fields(&dev_);
    EXPECT_EQ(value_of(sdr.data_packets), 3u);
    EXPECT_EQ(value_of(sdr.last_sequence), 2);
    EXPECT_EQ(value_of(sdr.sequence_step), 256);
    EXPECT_EQ(value_of(sdr.sequence_counter), 128 + 128 + 256);
}

} // namespace
