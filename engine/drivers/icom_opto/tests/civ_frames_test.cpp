#include "drivers/icom_opto/civ_frames.h"
#include "drivers/icom_opto/icom_civ.h"

#include "testing/packed_value.h"
#include "testing/tuning_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes ModeBytes(civ_mode_set set, BYTE modulation, BYTE filter = 0, BYTE option2 = 0) {
    scan_vfo_record vfo = Vfo(0, modulation);
    vfo.bandwidth = filter;
    BYTE out[2] = {};
    const int count = civ_mode_bytes(set, option2, vfo, out);
    return Bytes(out, out + count);
}

TEST(CivEncodings, FrequencyIsTenBcdDigitsLeastSignificantFirst) {
    struct Case {
        DWORD hz;
        Bytes bytes;
    } cases[] = {
        {145012500, {0x00, 0x25, 0x01, 0x45, 0x01}},
        {0, {0, 0, 0, 0, 0}},
        {1999999999, {0x99, 0x99, 0x99, 0x99, 0x19}},
        {100000, {0x00, 0x00, 0x10, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        BYTE out[5];
        civ_encode_frequency(c.hz, out);
        EXPECT_EQ(Bytes(out, out + 5), c.bytes) << c.hz;
        DWORD back = 1;
        EXPECT_EQ(civ_decode_frequency(c.bytes.data(), 5, &back), 0);
        EXPECT_EQ(back, c.hz);
    }
    const BYTE blank[] = {0x00, 0xFF, 0x01, 0x45, 0x01};
    const BYTE short_answer[] = {0x00, 0x25, 0x01};
    DWORD hz = 7;
    EXPECT_EQ(civ_decode_frequency(blank, 5, &hz), -2) << "a blank channel";
    EXPECT_EQ(civ_decode_frequency(short_answer, 3, &hz), -1) << "fewer than five bytes";
    EXPECT_EQ(hz, 7u);
}

TEST(CivEncodings, LevelsSignalDigitsMemoryNumbersAndSteps) {
    struct LevelCase {
        int level;
        bool is_signed;
        Bytes bytes;
    } levels[] = {
        {200, false, {0x02, 0x00}}, {128, false, {0x01, 0x28}}, {0, false, {0x00, 0x00}},
        {255, false, {0x02, 0x55}}, {0, true, {0x01, 0x28}},    {200, true, {0x02, 0x55}},
        {-200, true, {0x00, 0x01}}, {-1, true, {0x01, 0x27}},
    };
    for (const LevelCase& c : levels) {
        BYTE out[2];
        if (c.is_signed)
            civ_encode_signed_level(c.level, out);
        else
            civ_encode_level(unsigned(c.level), out);
        EXPECT_EQ(Bytes(out, out + 2), c.bytes) << c.level << (c.is_signed ? " signed" : "");
    }

    struct SignalCase {
        Bytes digits;
        BYTE value;
    } signals[] = {{{0x00, 0x00}, 0}, {{0x01, 0x28}, 128}, {{0x02, 0x55}, 255}, {{}, 0}, {{0x01, 0xFD}, 1}};
    for (const SignalCase& c : signals)
        EXPECT_EQ(civ_decode_signal(c.digits.data(), int(c.digits.size())), c.value);

    BYTE number[3];
    civ_encode_memory_number(1025, number);
    EXPECT_EQ(Bytes(number, number + 3), (Bytes{0x01, 0x00, 0x25}));
    civ_encode_memory_number(24999, number);
    EXPECT_EQ(Bytes(number, number + 3), (Bytes{0x24, 0x09, 0x99}));

    BYTE step[3];
    civ_encode_step(12500, step);
    EXPECT_EQ(Bytes(step, step + 3), (Bytes{0x13, 0x25, 0x01}));
    civ_encode_step(0, step);
    EXPECT_EQ(Bytes(step, step + 3), (Bytes{0x13, 0x50, 0x02})) << "a step of 0 goes as 25 kHz";
    struct StepCase {
        BYTE code, low, high;
        DWORD hz;
    } steps[] = {
        {0x00, 0, 0, 10},          {0x08, 0, 0, 12500},        {0x10, 0, 0, 25000}, {0x12, 0, 0, 1000000},
        {0x13, 0x25, 0x01, 12500}, {0x13, 0x00, 0x10, 100000}, {0x14, 0, 0, 0},     {0x0A, 0, 0, 0}};
    for (const StepCase& c : steps)
        EXPECT_EQ(civ_decode_step(c.code, c.low, c.high), c.hz) << int(c.code);
}

TEST(CivEncodings, ModeAndFilterBytesSentPerModel) {
    struct Case {
        civ_mode_set set;
        BYTE modulation, filter, option2;
        Bytes bytes;
    } cases[] = {
        {CIV_MODES_R7000, MOD_AM, 0, 0, {0x02}},         {CIV_MODES_R7000, MOD_FM, 0, 0, {0x05, 0x02}},
        {CIV_MODES_R7000, MOD_FM, 0, 1, {0x05}},         {CIV_MODES_R7000, MOD_LSB, 0, 0, {0x05, 0x00}},
        {CIV_MODES_R7100, MOD_AM, 0, 0, {0x02, 0x02}},   {CIV_MODES_R7100, MOD_AM_W, 0, 0, {0x02, 0x01}},
        {CIV_MODES_R7100, MOD_CW, 0, 0, {0x05, 0x01}},   {CIV_MODES_R9000, MOD_CW, 4, 0, {0x03, 0x02}},
        {CIV_MODES_R9000, MOD_FM, 2, 0, {0x05, 0x03}},   {CIV_MODES_IC706, MOD_USB, 1, 0, {0x01, 0x02}},
        {CIV_MODES_IC706, MOD_USB, 0, 0, {0x01}},        {CIV_MODES_IC706, MOD_FM_W, 1, 0, {0x06}},
        {CIV_MODES_R8500, MOD_AM_N, 0, 0, {0x02, 0x03}}, {CIV_MODES_R8500, MOD_RTTY, 0, 0, {0x05, 0x01}},
        {CIV_MODES_R8500, MOD_CW_N, 0, 0, {0x03, 0x02}}, {CIV_MODES_R10, MOD_RTTY, 0, 0, {0x05}},
        {CIV_MODES_R10, MOD_FM_W, 0, 0, {0x06}},         {CIV_MODES_R75, MOD_AM, 1, 0, {0x02, 0x03}},
        {CIV_MODES_R75, MOD_AM_SYN, 0, 0, {0x05, 0x02}}, {CIV_MODES_R75, MOD_CW_N, 2, 0, {0x03, 0x01}},
        {CIV_MODES_R75, MOD_USB, 7, 0, {0x01}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModeBytes(c.set, c.modulation, c.filter, c.option2), c.bytes)
            << int(c.set) << " mod " << int(c.modulation);
}

TEST(CivEncodings, ModeAnswersReadPerModel) {
    struct Case {
        civ_mode_set set;
        BYTE option2;
        Bytes data;
        int modulation; // -1: not decoded
        int filter;     // -1: left alone
    } cases[] = {
        {CIV_MODES_R7000, 0, {0x05}, MOD_FM_W, -1},       {CIV_MODES_R7000, 1, {0x05}, MOD_FM, -1},
        {CIV_MODES_R7000, 0, {0x05, 0x00}, MOD_SSB, -1},  {CIV_MODES_R7000, 1, {0x05, 0x02}, MOD_FM_N, -1},
        {CIV_MODES_R7100, 0, {0x02, 0x01}, MOD_AM_W, -1}, {CIV_MODES_R7100, 0, {0x05, 0xFE}, MOD_FM, -1},
        {CIV_MODES_R7100, 0, {0x05, 0x07}, MOD_CW, -1}, // unknown filter byte: as it was
        {CIV_MODES_R8500, 0, {0x02, 0x03}, MOD_AM_N, -1}, {CIV_MODES_R8500, 0, {0x03, 0x02}, MOD_CW_N, -1},
        {CIV_MODES_R8500, 0, {0x05}, MOD_FM, -1},         {CIV_MODES_R9000, 0, {0x04, 0x03}, MOD_RTTY, 2},
        {CIV_MODES_R9000, 0, {0x02, 0x03}, MOD_AM, -1},   {CIV_MODES_IC706, 0, {0x01, 0x02}, MOD_USB, -1},
        {CIV_MODES_IC706, 0, {0x04, 0x02}, MOD_RTTY, 1},  {CIV_MODES_R10, 0, {0x11}, MOD_AM_SYN, -1},
        {CIV_MODES_R10, 0, {0x16}, MOD_FM, -1},           {CIV_MODES_R10, 0, {0x09}, -1, -1},
        {CIV_MODES_R75, 0, {0x02, 0x03}, MOD_AM, 1},      {CIV_MODES_R75, 0, {0x11}, MOD_AM_SYN, -1},
        {CIV_MODES_R75, 0, {0x01, 0x01}, MOD_USB, 2},
    };
    for (const Case& c : cases) {
        device dev{};
        dev.Option2 = c.option2;
        scan_vfo_record vfo = Vfo(0, MOD_CW);
        vfo.bandwidth = 9;
        const bool decoded = civ_decode_mode(&dev, c.set, c.data.data(), int(c.data.size()), &vfo);
        SCOPED_TRACE(::testing::Message() << int(c.set) << " byte " << int(c.data[0]));
        EXPECT_EQ(decoded, c.modulation >= 0);
        EXPECT_EQ(int(vfo.modulation), c.modulation >= 0 ? c.modulation : MOD_CW);
        EXPECT_EQ(int(vfo.bandwidth), c.filter >= 0 ? c.filter : 9);
    }
}

TEST(CivEncodings, MemoryContentBothWaysAndBlankChannels) {
    scan_vfo_record vfo = Vfo(145012500, MOD_AM_N, 1, 12500, 1025);
    std::memcpy(vfo.info_text, "TOWER\x01ZZZ", 9);
    vfo.lockout_counter = 1;
    BYTE mode[2] = {0x02, 0x03};
    BYTE out[40];
    const int length = civ_encode_memory_content(vfo, mode, out);
    const Bytes expected = {0x01, 0x00, 0x25, 0x00, 0x25, 0x01, 0x45, 0x01, 0x02, 0x03, 0x13, 0x25,
                            0x01, 0x10, 0x02, 'T',  'O',  'W',  'E',  'R',  ' ',  'Z',  'Z'};
    EXPECT_EQ(Bytes(out, out + length), expected);

    vfo.frequency = 0;
    EXPECT_EQ(civ_encode_memory_content(vfo, mode, out), 4) << "a cleared channel ends after 0xFF";
    EXPECT_EQ(out[3], 0xFF);

    device dev{};
    dev.current_vfo = Vfo(1, MOD_USB);
    Bytes answer = expected;
    answer[14] = 0x01; // the radio reports the flag in bit 0
    answer[20] = 0x90; // text ends at a byte of 0x80 or more
    ASSERT_TRUE(civ_decode_memory_content(&dev, answer.data(), int(answer.size())));
    EXPECT_EQ(value_of(dev.current_vfo.frequency), 145012500u);
    EXPECT_EQ(value_of(dev.current_vfo.channel_number), 1025);
    EXPECT_EQ(value_of(dev.current_vfo.modulation), MOD_AM_N);
    EXPECT_EQ(value_of(dev.current_vfo.step), 12500u);
    EXPECT_EQ(value_of(dev.current_vfo.attenuation), 1);
    EXPECT_EQ(value_of(dev.current_vfo.lockout_counter), 0xFF);
    EXPECT_EQ(std::string(dev.current_vfo.info_text), "TOWER");
    EXPECT_EQ(civ_reply_flags(&dev), DWORD(CIV_REPLY_FREQUENCY | CIV_REPLY_MODE | CIV_REPLY_MEMORY));

    // A short answer changes nothing; a blank one clears the VFO and keeps the number.
    device other{};
    other.current_vfo = Vfo(7000000, MOD_USB);
    EXPECT_FALSE(civ_decode_memory_content(&other, answer.data(), 10));
    EXPECT_EQ(value_of(other.current_vfo.frequency), 7000000u);
    const BYTE blank[] = {0x02, 0x01, 0x00, 0xFF};
    ASSERT_TRUE(civ_decode_memory_content(&other, blank, 4));
    EXPECT_EQ(value_of(other.current_vfo.frequency), 0u);
    EXPECT_EQ(value_of(other.current_vfo.channel_number), 2100);
    EXPECT_EQ(value_of(civ(&other).reply_marker), 0xFF);
}

TEST(CivEncodings, ByteTimeFollowsTheBaudRate) {
    struct Case {
        WORD baud;
        DWORD ms;
    } cases[] = {{9600, 8}, {4800, 16}, {1200, 64}, {19200, 4}, {0, 8}, {0xFFFF, 0}, {38400, 2}};
    for (const Case& c : cases) {
        device dev{};
        dev.Baud = c.baud;
        EXPECT_EQ(civ_byte_time(&dev), c.ms) << c.baud << " (0xFFFF is 115200)";
    }
}

TEST(CivEncodings, FrequencyRangesAndVersionGapsPerModel) {
    struct Case {
        BYTE type, version;
        DWORD in;
        WORD answer;
        DWORD out;
    } cases[] = {
        {ICOM_IC706_TYPE, 0, 250000000, 1, 144000000}, {ICOM_IC706_TYPE, 0, 430000000, 0, 430000000},
        {ICOM_IC706_TYPE, 0, 29999, 1, 144000000},     {ICOM_R7000_TYPE, 0, 24999999, 1, 25000000},
        {ICOM_R8500_TYPE, 0, 830000000, 1, 849001000}, {ICOM_R8500_TYPE, 1, 830000000, 0, 830000000},
        {ICOM_R8500_TYPE, 2, 99000000, 1, 108000000},  {ICOM_R10_TYPE, 0, 894000999, 1, 894001000},
        {ICOM_R20_TYPE, 3, 1300000000, 1, 162550000},  {ICOM_R9000_TYPE, 0, 830000000, 0, 830000000},
        {ICOM_R75_TYPE, 0, 30000000, 1, 100000},       {ICOM_R75_TYPE, 0, 29999999, 0, 29999999},
    };
    for (const Case& c : cases) {
        device dev{};
        dev.Type = c.type;
        dev.Locale = c.version;
        scan_vfo_record vfo = Vfo(c.in);
        EXPECT_EQ(icom_civ_check_frequency(&dev, &vfo), c.answer) << int(c.type) << " " << c.in;
        EXPECT_EQ(value_of(vfo.frequency), c.out);
    }
}

TEST(CivClone, BlockTextAndChecksum) {
    const BYTE data[] = {0x01, 0x02, 0xFF};
    char text[32];
    EXPECT_EQ(icom_clone_block_text(0x1234, data, 3, text), 14);
    // sum 0x12 + 0x34 + 3 + 1 + 2 + 0xFF = 0x14B; negated low byte 0xB5
    EXPECT_EQ(std::string(text), "1234030102FFB5");
    EXPECT_EQ(icom_clone_checksum(0x1234, data, 3), 0xB5);
}

} // namespace
