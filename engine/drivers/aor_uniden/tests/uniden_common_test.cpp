/*
 * Checks the store that keeps raw command texts while the engine commands that refer to them are
 * waiting. `uniden_queue_raw_text` stores a text and passes a block with its handle to a queue
 * function; here that is `Queue`, which notes the block and gives the answer a test has chosen.
 * The handle then finds the text for its own device until the text is dropped or the device
 * released. The store is shared by the devices, so each test must leave it empty. The last test
 * covers the choice between engine and device.
 */
#include "drivers/aor_uniden/uniden_common.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The engine command a family hands op 40 to: notes each block and answers `answer`.
std::vector<engine_command_block> queued;
// Set by a test to play a queue that refuses; `SetUp` puts it back.
WORD answer = SCAN_OK;

WORD Queue(device*, scan_engine*, engine_command_block* block) {
    // Copied, so that a test can look at the block after the call that passed it has returned.
    queued.push_back(*block);
    return answer;
}

class UnidenRawTexts : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&dev_, 0, sizeof dev_);
        std::memset(&other_, 0, sizeof other_);
        std::memset(&engine_, 0, sizeof engine_);
        queued.clear();
        answer = SCAN_OK;
    }
    void TearDown() override {
        uniden_raw_texts_release(&dev_);
        uniden_raw_texts_release(&other_);
        // The count covers the whole store, so a text left behind by either device fails the test
        // that left it.
        EXPECT_EQ(uniden_raw_texts_held(), 0);
    }

    // Queues `text` and answers the handle its command carries (0 when refused).
    DWORD Keep(device* dev, const std::string& text, const uniden_text_limits& limits,
               WORD expected = SCAN_OK) {
        const std::size_t before = queued.size();
        EXPECT_EQ(uniden_queue_raw_text(dev, &engine_, text.c_str(), limits, Queue), expected) << text.size();
        // No new block means that the text was refused before `Queue` was called. If `Queue`
        // itself refuses, its block is still noted, and the handle returned belongs to a text that
        // is no longer kept.
        if (queued.size() == before) return 0;
        EXPECT_EQ(queued.back().op, 40);
        return DWORD(queued.back().value);
    }

    device dev_;
    device other_;
    scan_engine engine_;
};

// The first limit is the longest single line without its CR. The second is the size of the whole
// text with its terminator, so 512 admits 511 characters.
constexpr uniden_text_limits kTrunkTracker = {512, 512};
constexpr uniden_text_limits kGss = {128, 4096};

TEST_F(UnidenRawTexts, TextsBeyondTheFamilysLimitsAreRefusedWhole) {
    struct Case {
        uniden_text_limits limits;
        std::string text;
        WORD status;
    } cases[] = {
        {kTrunkTracker, std::string(511, 'A'), SCAN_OK},
        {kTrunkTracker, std::string(512, 'A'), SCAN_E_BAD_ARGUMENT},
        {kGss, std::string(128, 'A') + "\r" + std::string(128, 'B') + "\r", SCAN_OK},
        {kGss, "MDL\r" + std::string(129, 'A') + "\r", SCAN_E_BAD_ARGUMENT},
        {kGss, std::string(129, 'A'), SCAN_E_BAD_ARGUMENT}, // a last line without CR counts too
        {kGss, std::string(4095, '\r'), SCAN_OK},
        {kGss, std::string(4096, '\r'), SCAN_E_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        const DWORD handle = Keep(&dev_, c.text, c.limits, c.status);
        if (c.status != SCAN_OK) {
            EXPECT_EQ(handle, 0u);
            continue;
        }
        // Fatal, because the comparison below would read through a null pointer.
        ASSERT_NE(uniden_raw_text(&dev_, handle), nullptr);
        EXPECT_EQ(uniden_raw_text(&dev_, handle), c.text) << "kept as it came, nothing cut";
        uniden_raw_text_drop(&dev_, handle);
    }
    EXPECT_EQ(uniden_queue_raw_text(&dev_, &engine_, nullptr, kGss, Queue), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(uniden_raw_texts_held(), 0);
}

TEST_F(UnidenRawTexts, ACommandThatCannotBeQueuedKeepsNothing) {
    answer = SCAN_E_FULL;
    Keep(&dev_, "MD\r", kGss, SCAN_E_FULL);
    // The block did reach the queue, so the text was stored by then and had to be taken out again
    // after the refusal.
    EXPECT_EQ(queued.size(), 1u);
    EXPECT_EQ(uniden_raw_texts_held(), 0);
}

TEST_F(UnidenRawTexts, AHandleFindsOnlyItsOwnDevicesLiveText) {
    const DWORD first = Keep(&dev_, "GLG\r", kGss);
    const DWORD theirs = Keep(&other_, "STS\r", kGss);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(uniden_raw_text(&other_, first), nullptr);
    uniden_raw_text_drop(&other_, first); // not theirs: nothing happens
    EXPECT_STREQ(uniden_raw_text(&dev_, first), "GLG\r");

    // A dropped handle stays dead even when its place holds a newer text.
    uniden_raw_text_drop(&dev_, first);
    EXPECT_EQ(uniden_raw_text(&dev_, first), nullptr);
    const DWORD second = Keep(&dev_, "GID\r", kGss);
    // The place of the dropped text may be used again, but its handle may not. Otherwise an old
    // command could send a text that was queued later.
    EXPECT_NE(second, first);
    EXPECT_EQ(uniden_raw_text(&dev_, first), nullptr);
    EXPECT_EQ(uniden_raw_text(&dev_, 0), nullptr);

    // Releasing one device leaves the other's.
    uniden_raw_texts_release(&dev_);
    EXPECT_EQ(uniden_raw_text(&dev_, second), nullptr);
    EXPECT_STREQ(uniden_raw_text(&other_, theirs), "STS\r");
    EXPECT_EQ(uniden_raw_texts_held(), 1);
}

TEST_F(UnidenRawTexts, AFullStoreRefusesWithFull) {
    // One text for each deferred command that the devices can have waiting. The loop fills the
    // store from both devices in turn, so releasing one of them makes room.
    const int room = SCAN_MAX_DEVICES * SCAN_DEFERRED_SLOTS;
    for (int i = 0; i < room; ++i)
        ASSERT_NE(Keep(i % 2 ? &dev_ : &other_, "MD\r", kGss), 0u) << i;
    Keep(&dev_, "MD\r", kGss, SCAN_E_FULL);
    EXPECT_EQ(queued.size(), std::size_t(room)) << "nothing queued without its text";
    uniden_raw_texts_release(&other_);
    EXPECT_NE(Keep(&other_, "MD\r", kGss), 0u);
}

TEST(UnidenRawCommand, ATextNamingNoEngineOrItsOwnGoesToTheBoundEngine) {
    scan_engine bound{};
    scan_engine other{};
    scan_engine held{};
    held.hold = 1;
    // The text goes through the engine only if one is bound, it is not on hold, and the caller
    // named either that engine or none.
    struct Case {
        const scan_engine* bound;
        const scan_engine* named;
        bool through_engine;
    } cases[] = {
        {&bound, nullptr, true},   {&bound, &bound, true},   {&bound, &other, false},
        {nullptr, nullptr, false}, {nullptr, &other, false}, {&held, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uniden_raw_for_engine(c.bound, c.named), c.through_engine)
            << (c.bound == &bound) << (c.named == nullptr);
}

} // namespace
