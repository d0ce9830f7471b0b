#include "drivers/icom_opto/dc44x.h"
#include "drivers/icom_opto/dc44x_scramble.h"

#include "testing/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

std::unique_ptr<device> Board(BYTE id) {
    auto dev = std::make_unique<device>();
    std::memset(dev.get(), 0, sizeof(device));
    dev->Address = DC44X_DEFAULT_ADDRESS;
    dc44x(dev.get()).board_id = id;
    return dev;
}

// Hands the handler E0 A0 `body` FD (the preamble removed, as the bus does).
void Receive(device* dev, Bytes body) {
    Bytes frame = {0xE0, DC44X_DEFAULT_ADDRESS};
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(0xFD);
    dc44x_receive(dev, frame.data(), int(frame.size()));
}

TEST(Dc44xAnswers, IdentificationNamesTheBoardAndWhatItDecodes) {
    auto dev = Board(0);
    Receive(dev.get(), {0x7F, 0x09, '4', '4', '3', 0x01, 0x02});
    EXPECT_EQ(dc44x(dev.get()).board_id, 0);
    EXPECT_EQ(value_of(dev->link_control_1), 0u);
    Receive(dev.get(), {0x7F, 0x09, '4', '4', '6', 0x01, 0x02});
    EXPECT_EQ(dc44x(dev.get()).board_id, '6');
    EXPECT_EQ(value_of(dev->capability_word) & 0x0E, 0x0Eu);
    EXPECT_EQ(value_of(dev->link_control_1), DWORD(DC44X_REPLY_ID));
    auto four = Board(0);
    Receive(four.get(), {0x7F, 0x09, '4', '4', '4', 0x01, 0x80});
    EXPECT_EQ(dc44x(four.get()).board_id, 0) << "the bytes after the id stay below 0x80";
}

TEST(Dc44xAnswers, StatusWordsByBoard) {
    struct Case {
        BYTE id, a, b;
        bool taken;
        DWORD status;
        BYTE mode;
    } cases[] = {
        {'2', 0x21, 0x03, true, 0x8201, 3}, {'0', 0x21, 0x03, true, 0x8001, 3},
        {'0', 0x14, 0x30, true, 0x7100, 0}, {'4', 0x46, 0x47, true, 0x810E, 7},
        {'2', 0x00, 0x40, true, 0x8000, 0}, {'6', 0x08, 0x4C, true, 0x8018, 12},
        {'2', 0x88, 0x00, false, 0, 0},     {'6', 0x00, 0x80, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, char(c.id)) + " " + std::to_string(c.a) + " " + std::to_string(c.b));
        DWORD status = 0;
        BYTE mode = 0;
        ASSERT_EQ(dc44x_status_word(c.id, c.a, c.b, &status, &mode), c.taken);
        if (!c.taken) continue;
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(mode, c.mode);
    }
    // A rejected answer leaves the status 0, no flag, and the mode as it was.
    auto dev = Board('2');
    dc44x(dev.get()).board_mode = 5;
    dev->link_control_2 = 0x8201;
    Receive(dev.get(), {0x7F, 0x05, 0x88, 0x01});
    EXPECT_EQ(value_of(dev->link_control_2), 0u);
    EXPECT_EQ(value_of(dev->link_control_1), 0u);
    EXPECT_EQ(dc44x(dev.get()).board_mode, 5);
    // An accepted one with nothing waiting clears the code block.
    dev->current_id.value = 885;
    Receive(dev.get(), {0x7F, 0x05, 0x02, 0x01});
    EXPECT_EQ(value_of(dev->link_control_1), DWORD(DC44X_REPLY_STATUS));
    EXPECT_EQ(value_of(dev->current_id.value), 0u);
    EXPECT_EQ(value_of(dev->status_word), DC44X_NO_CODE);
}

TEST(Dc44xAnswers, CodesDigitsAndTrunkIds) {
    struct Case {
        BYTE mode;
        Bytes body;
        DWORD code; // 0: ignored
        BYTE kind;
    } cases[] = {
        {0, {0x7F, 0x06, 0x08, 0x85}, 885, 4},
        {0, {0x7F, 0x06, 0x06, 0x49}, 0, 0},
        {0, {0x7F, 0x06, 0x26, 0x01}, 0, 0},
        {0, {0x7F, 0x07, 0x00, 0x23}, 19, 5},
        {0, {0x7F, 0x07, 0x08, 0x23}, 0, 0},
        {0, {0x7F, 0x07, 0x00, 0x00}, 0, 0},
        {0, {0x7F, 0x07, 0x00}, 0, 0},
        {5, {0x7F, 0x36, 0x05, 0x12, 0x10, 0x11, 0x45}, 0x2A91, 3},
        {5, {0x7F, 0x36, 0x05, 0x12, 0x10, 0x13, 0x45}, 0x2A00 | 89, 3},
        {5, {0x7F, 0x36, 0x05, 0x12, 0x21, 0x11, 0x45}, 0, 0},
        {5, {0x7F, 0x36, 0x05, 0x12, 0x10}, 0, 0},
        {7, {0x7F, 0x36, 0x00, 0x02, 0x0A, 0x05}, 0x2A50, 2},
        {7, {0x7F, 0x36, 0x00, 0x10}, 0x1FFF, 2},
        {7, {0x7F, 0x36, 0x00, 0x02, 0x0A, 0x15}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.body));
        auto dev = Board('4');
        dc44x(dev.get()).board_mode = c.mode;
        Receive(dev.get(), c.body);
        EXPECT_EQ(dc44x_pending_code(dev.get()), c.code);
        if (c.code == 0) {
            EXPECT_EQ(value_of(dev->link_control_1), 0u);
            continue;
        }
        EXPECT_EQ(dc44x(dev.get()).pending_kind, c.kind);
        EXPECT_EQ(value_of(dev->link_control_1), DWORD(DC44X_REPLY_CODE));
    }

    const std::pair<BYTE, char> digits[] = {{0x14, '*'}, {0x0A, 'X'}, {0x15, '#'}, {0x03, '3'}};
    for (const auto& [code, digit] : digits) {
        auto dev = Board('2');
        Receive(dev.get(), {0x7F, 0x08, code});
        EXPECT_EQ(char(dc44x(dev.get()).dtmf_digit), digit);
        EXPECT_EQ(value_of(dev->link_control_1), DWORD(DC44X_REPLY_DTMF));
    }
    auto dev = Board('2');
    dev->link_control_2 = 0x8205;
    Receive(dev.get(), {0x7F, 0x08, 0x99});
    EXPECT_EQ(value_of(dev->link_control_2), 0x8201u) << "no digit: only the DTMF bit goes";
    EXPECT_EQ(value_of(dev->link_control_1), 0u);
    Receive(dev.get(), {0x7F, 0x08, 0x22});
    EXPECT_EQ(value_of(dev->link_control_1), 0u);
}

TEST(Dc44xHooks, CodesReachTheCodeBlockSplitByTheFleetMap) {
    auto dev = Board('6');
    dc44x(dev.get()).board_mode = 7;
    // A Type I channel whose fleet map gives block 1 size code 4.
    dev->other_settings_2750[1] = 1;
    dev->other_settings_2750[2 + 1] = 4;
    DWORD reg = 0x12345678;
    BYTE position = 5;
    dev->driver_block_2[4] = 0x78;
    dev->driver_block_2[5] = 0x56;
    dev->driver_block_2[6] = 0x34;
    dev->driver_block_2[7] = 0x12;
    dc44x(dev.get()).challenge[1] = 5;
    Bytes data = {0x00, 0x02, 0x0A, 0x05, 0x00}; // the last byte: sequence number 0
    dc44x_scramble(data.data(), int(data.size()), &reg, &position);
    Bytes body = {0x7F, 0x36};
    body.insert(body.end(), data.begin(), data.end());
    Receive(dev.get(), body);
    ASSERT_EQ(dc44x_pending_code(dev.get()), 0x2A50u);
    EXPECT_EQ(dc44x(dev.get()).answer_counter, 1);

    EXPECT_EQ(dc44x_take_codes(dev.get(), nullptr), 0x2BFFu);
    EXPECT_EQ(value_of(dev->current_id.system), 1);
    EXPECT_EQ(value_of(dev->current_id.part1), 1);
    EXPECT_EQ(value_of(dev->current_id.part2), 0);
    EXPECT_EQ(value_of(dev->current_id.part3), 5);
    EXPECT_EQ(value_of(dev->status_word) & DC44X_NEW_CODE, DC44X_NEW_CODE);

    // An answer out of sequence is dropped and the mode commanded again.
    data = {0x00, 0x02, 0x0A, 0x05, 0x07};
    dc44x_scramble(data.data(), int(data.size()), &reg, &position);
    body = {0x7F, 0x36};
    body.insert(body.end(), data.begin(), data.end());
    Receive(dev.get(), body);
    EXPECT_EQ(dc44x(dev.get()).board_mode, 0);
}

TEST(Dc44xHooks, DtmfDigitsFillTheEnginesBufferAndNoMore) {
    auto dev = Board('2');
    auto engine = std::make_unique<scan_engine>();
    std::memset(engine.get(), 0, sizeof(scan_engine));
    engine->mode = SCAN_MODE_HIT;
    for (int i = 0; i < 18; ++i) {
        Receive(dev.get(), {0x7F, 0x08, BYTE(i % 10)});
        dc44x_take_codes(dev.get(), engine.get());
    }
    EXPECT_EQ(std::string(engine->dtmf_digits, 16), "0123456789012345");
    EXPECT_NE(value_of(engine->dtmf_tick), 0u);
    EXPECT_EQ(value_of(dev->status_word) & (DC44X_DTMF_HANDED | DC44X_HIT_MODE_SEEN),
              DC44X_DTMF_HANDED | DC44X_HIT_MODE_SEEN);
}

TEST(Dc44xScramble, TheKeyExchangeAgreesOnBothSides) {
    BYTE challenge[2];
    dc44x_challenge(123456, challenge);
    EXPECT_LT(challenge[0], 0x80);
    EXPECT_LT(challenge[1], 0x40);
    const BYTE answer[3] = {0x11, 0x22, 0x33};
    DWORD board = dc44x_key_register(answer, challenge);
    DWORD driver = board;
    BYTE board_position = challenge[1];
    BYTE driver_position = challenge[1];
    BYTE counter = 0;
    for (BYTE sequence = 0; sequence < 3; ++sequence) {
        Bytes data = {0x05, 0x12, 0x10, 0x11, 0x45, sequence};
        const Bytes plain = data;
        dc44x_scramble(data.data(), int(data.size()), &board, &board_position);
        EXPECT_NE(data, plain);
        ASSERT_TRUE(dc44x_descramble(data.data(), int(data.size()), &driver, &driver_position, &counter));
        EXPECT_EQ(data, plain);
    }
    EXPECT_EQ(counter, 3);
}

} // namespace
