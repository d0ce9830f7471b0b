#include "drivers/icom_opto/r9500.h"

#include "testing/packed_value.h"
#include "testing/tuning_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

std::unique_ptr<device> Device() {
    auto dev = std::make_unique<device>();
    std::memset(dev.get(), 0, sizeof(device));
    dev->Address = R9500_ID;
    return dev;
}

// Hands the handler FE FE-less frame bytes: E0 72 command data FD.
void Receive(device* dev, Bytes body) {
    Bytes frame = {0xE0, R9500_ID};
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(0xFD);
    r9500_receive(dev, frame.data(), int(frame.size()));
}

TEST(R9500Encodings, ToneAndCodeBodies) {
    struct Case {
        BYTE kind;
        DWORD value;
        WORD flags;
        Bytes body;
    } cases[] = {
        {4, 885, 0, {0x01, 0x00, 0x08, 0x85}},
        {4, 2541, 0, {0x01, 0x00, 0x25, 0x41}},
        {5, 023, 0, {0x02, 0x00, 0x00, 0x23}},
        {5, 0754 | 0x8000, 0, {0x02, 0x00, 0x07, 0x54}},
        {12, 0xABC, 0x4000, {0x03, 0x0C, 0x0B, 0x0A}},
        {12, 0x1234, 0x8000, {0x05, 0x04, 0x03, 0x02, 0x01}},
        {12, 0x123456, 0, {0x04, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {0, 885, 0, {}},
    };
    for (const Case& c : cases) {
        scan_vfo_record vfo = Vfo(0);
        vfo.id.system = c.kind;
        vfo.id.value = c.value;
        vfo.id.id_flags = c.flags;
        BYTE out[8] = {};
        const int count = r9500_tone_body(vfo, out);
        EXPECT_EQ(Bytes(out, out + count), c.body) << int(c.kind) << " " << c.value;
    }
}

TEST(R9500Encodings, ModeAndFilterBytes) {
    struct Case {
        BYTE modulation;
        BYTE filter;
        WORD functions;
        Bytes bytes;
    } cases[] = {
        {MOD_FM, 0, 0, {0x05, 0x02}},   {MOD_FM, 1, 0, {0x05, 0x03}},     {MOD_FM, 2, 0, {0x05, 0x01}},
        {MOD_FM_W, 1, 0, {0x06, 0x01}}, {MOD_FM_N, 1, 0, {0x16, 0x01}},   {16, 0, 0, {0x16, 0x01}},
        {MOD_CW, 0, 0, {0x03, 0x02}},   {MOD_CW_N, 0, 2, {0x07, 0x02}},   {MOD_RTTY, 0, 2, {0x08, 0x02}},
        {MOD_AM_N, 2, 0, {0x02, 0x01}}, {MOD_AM_SYN, 0, 0, {0x11, 0x02}}, {MOD_ECSS_L, 0, 0, {0x14, 0x02}},
        {MOD_LSB, 0, 0, {0x00, 0x02}},  {MOD_SSB, 0, 0, {0x01, 0x02}},
    };
    for (const Case& c : cases) {
        scan_vfo_record vfo = Vfo(0, c.modulation);
        vfo.bandwidth = c.filter;
        civ_set_vfo_word(&vfo, R9500_VFO_FUNCTIONS_76, c.functions);
        BYTE out[2];
        r9500_mode_bytes(vfo, out);
        EXPECT_EQ(Bytes(out, out + 2), c.bytes) << int(c.modulation);
    }
}

TEST(R9500Encodings, MemoryBlockRoundTrips) {
    struct Case {
        BYTE kind;
        DWORD value;
        WORD flags;
        BYTE tone_squelch; // byte 10
        BYTE digital;      // byte 28
    } cases[] = {
        {4, 885, 0, 1, 0},
        {5, 0x8000 | 023, 0, 2, 0},
        {12, 0xABC, 0x4000, 0, 1},
        {12, 0xBEEF, 0x8000, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        scan_vfo_record vfo = Vfo(446006250, MOD_FM_N, 20, 1234);
        vfo.step = 6250;
        vfo.id.system = c.kind;
        vfo.id.value = c.value;
        vfo.id.id_flags = c.flags;
        vfo.lockout_counter = 1;
        civ_vfo_byte(&vfo, R9500_VFO_ATTRIBUTE_105) = 7;
        std::memcpy(vfo.info_text, "REPEATER 9", 10);
        BYTE block[R9500_MEMORY_BLOCK];
        r9500_encode_memory(vfo, 1234, block);
        EXPECT_EQ(block[0], 0x12);
        EXPECT_EQ(block[1], 0x34);
        EXPECT_EQ(block[2], 17) << "attribute digit plus ten for the flag";
        EXPECT_EQ(block[10], c.tone_squelch);
        EXPECT_EQ(block[28], c.digital);
        EXPECT_EQ(block[21], 0x06) << "6.25 kHz";
        EXPECT_EQ(block[41], 1);

        scan_vfo_record back = Vfo(0);
        ASSERT_TRUE(r9500_parse_memory(block, R9500_MEMORY_BLOCK, &back));
        EXPECT_EQ(value_of(back.frequency), 446006250u);
        EXPECT_EQ(value_of(back.modulation), MOD_FM_N);
        EXPECT_EQ(value_of(back.attenuation), 20);
        EXPECT_EQ(value_of(back.step), 6250u);
        EXPECT_EQ(value_of(back.channel_number), 1234);
        EXPECT_EQ(value_of(back.lockout_counter), 0xFF);
        EXPECT_EQ(civ_vfo_byte(back, R9500_VFO_ATTRIBUTE_105), 7);
        EXPECT_EQ(value_of(back.id.system), c.kind);
        EXPECT_EQ(value_of(back.id.value), c.value);
        EXPECT_EQ(std::string(back.info_text), "REPEATER 9");
        ASSERT_FALSE(r9500_parse_memory(block, R9500_MEMORY_BLOCK - 1, &back)) << "a short block is no block";
    }
    // A 24-bit code has no place in a block; an unknown step goes as its hundreds of Hz.
    scan_vfo_record vfo = Vfo(145000000);
    vfo.id.system = 12;
    vfo.id.value = 0x123456;
    vfo.step = 7300;
    BYTE block[R9500_MEMORY_BLOCK];
    r9500_encode_memory(vfo, 5, block);
    EXPECT_EQ(block[28], 0);
    EXPECT_EQ(block[21], 0x14);
    EXPECT_EQ(block[22], 0x73);
    EXPECT_EQ(block[23], 0x00);
    scan_vfo_record back = Vfo(0);
    ASSERT_TRUE(r9500_parse_memory(block, R9500_MEMORY_BLOCK, &back));
    EXPECT_EQ(value_of(back.step), 7300u);
    EXPECT_EQ(value_of(back.id.system), 0);
}

TEST(R9500Encodings, AnEmptyChannelClearsTheRecord) {
    scan_vfo_record vfo = Vfo(145000000, MOD_AM, 0, 77);
    const BYTE block[] = {0x00, 0x77, 0xFF};
    ASSERT_TRUE(r9500_parse_memory(block, 3, &vfo));
    EXPECT_EQ(value_of(vfo.frequency), 0u);
    EXPECT_EQ(value_of(vfo.channel_number), 0);
    EXPECT_EQ(value_of(vfo.lockout_counter), 0xFF);
}

TEST(R9500Encodings, BankItemsReachAllTwelveNames) {
    // Read and write address the same item: bank = channel / 100, kept to the twelve.
    const std::pair<WORD, BYTE> cases[] = {{0, 0x16}, {534, 0x21}, {1199, 0x27}, {1234, 0x16}, {99, 0x16}};
    for (const auto& [number, item] : cases)
        EXPECT_EQ(r9500_bank_item(number), item) << number;
}

TEST(R9500Encodings, ReadingsLockupPausesAndCoverage) {
    EXPECT_EQ(r9500_reading(Bytes{0x01, 0x25, 0x00}.data(), 3), 13);
    EXPECT_EQ(r9500_reading(Bytes{0x01, 0x25, 0x01}.data(), 3), -13);
    EXPECT_EQ(r9500_reading(Bytes{0x01, 0x24, 0x00}.data(), 3), 12);
    EXPECT_EQ(r9500_reading(Bytes{0x01, 0x25}.data(), 2), -1000) << "short";

    auto dev = Device();
    dev->Slew = 10000000;
    dev->MaxLockup = 50;
    struct Pause {
        WORD baud, lockup;
        BYTE pause;
    } pauses[] = {{19200, 20, 16}, {9600, 20, 12}, {9600, 8, 0}, {4800, 20, 4}, {0, 300, 255}};
    for (const Pause& p : pauses) {
        dev->Baud = p.baud;
        EXPECT_EQ(r9500_settle_pause(dev.get(), p.lockup), p.pause) << p.baud << " " << p.lockup;
    }
    scan_vfo_record channel = Vfo(520000000);
    channel.lockup = 10;
    EXPECT_EQ(r9500_lockup(dev.get(), 450000000, channel), 10 + 7 + 30) << "slew, then the 512 MHz crossing";
    channel.lockup = 45;
    EXPECT_EQ(r9500_lockup(dev.get(), 450000000, channel), 50 + 30)
        << "the limit does not cover the crossing";
    channel.frequency = 460000000;
    channel.lockup = 10;
    EXPECT_EQ(r9500_lockup(dev.get(), 450000000, channel), 11);

    struct Coverage {
        BYTE version;
        DWORD hz, becomes;
        WORD changed;
    } coverage[] = {
        {0, 830000000, 821999999, 1}, {1, 830000000, 830000000, 0},     {0, 870000000, 866999999, 1},
        {2, 100000000, 100000000, 0}, {2, 120000000, 108000000, 1},     {2, 2000000000, 1300000000, 1},
        {1, 1000, 5000, 1},           {1, 3400000000u, 3335000000u, 1},
    };
    for (const Coverage& c : coverage) {
        dev->Locale = c.version;
        scan_vfo_record vfo = Vfo(c.hz);
        EXPECT_EQ(r9500_check_frequency(dev.get(), &vfo), c.changed) << c.hz;
        EXPECT_EQ(value_of(vfo.frequency), c.becomes) << c.hz;
    }
}

TEST(R9500Answers, TheHandlerTakesWhatTheFrameHoldsAndNoMore) {
    auto dev = Device();
    Receive(dev.get(), {0x15, 0x03, 0x01, 0x25, 0x00});
    EXPECT_EQ(std::int16_t(dev->live_value_a), 13);
    EXPECT_EQ(value_of(dev->signal), 153);
    Receive(dev.get(), {0x15, 0x03, 0x01, 0x25, 0x01});
    EXPECT_EQ(std::int16_t(dev->live_value_a), -13);
    EXPECT_EQ(value_of(dev->signal), 127);
    dev->link_control_1 = 0;
    Receive(dev.get(), {0x15, 0x03, 0x01});
    EXPECT_EQ(value_of(dev->link_control_1), 0u) << "a short reading is no reading";

    Receive(dev.get(), {0x1A, 0x05, 0x01, 0x21, 'A', 'I', 'R', 0x80, 'X'});
    EXPECT_EQ(r9500(dev.get()).bank_number, 5);
    EXPECT_EQ(std::string(dev->current_vfo.info_text), "AIR");
    Receive(dev.get(), {0x1A, 0x05, 0x01, 0x30, 'N', 'O'});
    EXPECT_EQ(r9500(dev.get()).bank_number, 5) << "an item outside 0116-0127";

    dev->current_vfo.attenuation = 6;
    Receive(dev.get(), {0x11, 0x07});
    EXPECT_EQ(value_of(dev->current_vfo.attenuation), 6);
    Receive(dev.get(), {0x11, 0x24});
    EXPECT_EQ(value_of(dev->current_vfo.attenuation), 24);

    dev->current_vfo.frequency = 7;
    Receive(dev.get(), {0x1A, 0x00, 0x00, 0x10, 0x00});
    EXPECT_EQ(value_of(dev->current_vfo.frequency), 7u) << "a short memory block changes nothing";
    Receive(dev.get(), {0x03, 0x00, 0x25, 0x01});
    EXPECT_EQ(value_of(dev->current_vfo.frequency), 7u) << "a short frequency";

    Receive(dev.get(), {0x19, 0x00, 0x72});
    EXPECT_EQ(value_of(dev->link_control_2 & 0x18), 0x08u);
    Receive(dev.get(), {0x19, 0x00, 0x4A});
    EXPECT_EQ(value_of(dev->link_control_2 & 0x18), 0x10u);

    Receive(dev.get(), {0x1A, 0x03, 0x45});
    Receive(dev.get(), {0x1A, 0x09, 0x05});
    Receive(dev.get(), {0x1A, 0x08, 0x01});
    EXPECT_EQ(value_of(dev->status_flags), (45u << 22) | (5u << 28) | 0x80000000u);

    Receive(dev.get(), {0x16, 0x48, 0x01});
    Receive(dev.get(), {0x1A, 0x0A, 0x01});
    EXPECT_EQ(civ_vfo_word(dev->current_vfo, R9500_VFO_SWITCHES_72) & 3, 2);
    Receive(dev.get(), {0x1A, 0x0A, 0x02});
    EXPECT_EQ(civ_vfo_word(dev->current_vfo, R9500_VFO_SWITCHES_72) & 3, 2) << "only while awaited";
}

TEST(R9500Entry, LevelRequestsWithTheDefaultBit) {
    auto dev = Device();
    // The value travels in the pointer position, as the exported setters pass it.
    const auto value = [](WORD v) { return reinterpret_cast<void*>(std::uintptr_t(v)); };
    EXPECT_EQ(r9500_driver_proc(DRV_SET_VOLUME, dev.get(), nullptr, value(0x8000)), SCAN_OK);
    EXPECT_EQ(r9500(dev.get()).volume_to_send, 100);
    EXPECT_EQ(r9500(dev.get()).volume_pending, 0xFF);
    EXPECT_EQ(r9500_driver_proc(DRV_SET_SQUELCH, dev.get(), nullptr, value(0x8000)), SCAN_OK);
    EXPECT_EQ(r9500_driver_proc(DRV_GET_SQUELCH, dev.get(), nullptr, nullptr), 64);
    r9500_driver_proc(DRV_SET_SQUELCH, dev.get(), nullptr, value(30));
    EXPECT_EQ(r9500(dev.get()).squelch_to_send, 30);
    EXPECT_EQ(r9500_driver_proc(DRV_VFO_WRITE, dev.get(), nullptr, nullptr), SCAN_E_NOT_SUPPORTED);
    EXPECT_EQ(r9500_driver_proc(DRV_RAW_COMMAND, dev.get(), nullptr, nullptr), SCAN_E_NOT_SUPPORTED);
}

} // namespace
