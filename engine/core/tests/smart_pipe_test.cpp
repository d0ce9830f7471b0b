/*
 * Checks a byte ring that grows on demand up to a fixed limit. A write goes in through Fill as an
 * optional header followed by data and is taken whole or refused with 0. Peek copies the oldest
 * bytes and leaves them held, while Drain removes them. Most cases run on one thread and compare
 * counts, capacities and drained text after each step. The last one streams between two threads,
 * with the pipe's auto-reset event waking the reader.
 */
#include "engine/event_handles.h"
#include "engine/smart_pipe.h"
#include "win/sync.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

// Exposes what the pipe keeps to itself.
class InspectablePipe : public CSmartPipe {
public:
    using CSmartPipe::CSmartPipe;
    // The capacity is the allocated ring size, which differs from both the limit and the number of
    // bytes held.
    DWORD Capacity() const { return size_.load(); }
    DWORD HighWaterMark() const { return high_water_mark_; }
};

// The length is passed explicitly because drained bytes carry no terminating zero and the buffer
// may be larger than what was read.
std::string Text(const std::vector<char>& bytes, DWORD length) {
    return std::string(bytes.data(), length);
}

std::string DrainAll(CSmartPipe& pipe) {
    // One byte more than the count is requested, so a drain that returned too much would show up
    // in the text, and an empty pipe still gets a real buffer.
    std::vector<char> out(pipe.Count() + 1);
    DWORD got = pipe.Drain(out.data(), DWORD(out.size()));
    return Text(out, got);
}

// With a growth step of 0 the ring is sized to exactly what the write needs: 30 bytes give
// capacity 30, leaving nothing available although the limit is 100.
TEST(SmartPipeTest, FreshPipeWithoutGrowthStepGrowsToTheFirstWrite) {
    InspectablePipe pipe(1, 100, 0, 0);
    EXPECT_EQ(pipe.Capacity(), 0u);
    EXPECT_EQ(pipe.Fill(nullptr, 0, "0123456789abcdefghijklmnopqrstuvwxyz", 30), 30u);
    EXPECT_EQ(pipe.Capacity(), 30u);
    EXPECT_EQ(pipe.Count(), 30u);
    EXPECT_EQ(pipe.Avail(), 0u);
}

TEST(SmartPipeTest, GrowsInStepsBoundedByTheLimit) {
    // Unit 4, step 2: each growth adds 16 bytes unless the write needs more.
    InspectablePipe pipe(4, 40, 2, 0);
    EXPECT_EQ(pipe.Fill(nullptr, 0, "abc", 3), 3u);
    EXPECT_EQ(pipe.Capacity(), 16u);
    // 3 held plus 16 makes 19, which no longer fits in 16, so one more step gives 32. The next
    // write needs 35, where a full step would give 48, so the limit of 40 applies.
    EXPECT_EQ(pipe.Fill(nullptr, 0, "0123456789abcdef", 16), 16u);
    EXPECT_EQ(pipe.Capacity(), 32u);
    EXPECT_EQ(pipe.Fill(nullptr, 0, "0123456789abcdef", 16), 16u); // 35 held: limited to 40
    EXPECT_EQ(pipe.Capacity(), 40u);
    EXPECT_EQ(DrainAll(pipe), "abc0123456789abcdef0123456789abcdef");
}

// The new size has to count the bytes already held: 5 + 10 = 15. Sizing for the new write alone
// would give 10 and lose data.
TEST(SmartPipeTest, PipeHoldingDataGrowsToTakeAWriteLargerThanOneStep) {
    InspectablePipe pipe(1, 1000, 0, 0);
    ASSERT_EQ(pipe.Fill(nullptr, 0, "12345", 5), 5u);
    ASSERT_EQ(pipe.Fill(nullptr, 0, "abcdefghij", 10), 10u);
    EXPECT_EQ(pipe.Capacity(), 15u);
    EXPECT_EQ(DrainAll(pipe), "12345abcdefghij");
}

TEST(SmartPipeTest, UnitModeChecksTheHeaderAndRoundsCapacities) {
    InspectablePipe pipe(4, 30, 0, 1); // limit rounds up to 32
    const char bytes[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // 10 is no multiple of the unit 4, so the whole write is refused and nothing is held.
    EXPECT_EQ(pipe.Fill(bytes, 10, nullptr, 0), 0u);
    EXPECT_EQ(pipe.Count(), 0u);
    EXPECT_EQ(pipe.Fill(bytes, 8, nullptr, 0), 8u);
    // Only the header must be whole units; the capacity still rounds up to one.
    EXPECT_EQ(pipe.Fill(bytes, 4, bytes, 1), 5u);
    // 8 + 5 = 13 bytes held, rounded up to the next multiple of 4.
    EXPECT_EQ(pipe.Capacity(), 16u);
    EXPECT_EQ(pipe.Fill(nullptr, 0, bytes, 19), 19u); // 32 held: exactly the rounded limit
    EXPECT_EQ(pipe.Capacity(), 32u);
    EXPECT_EQ(pipe.Fill(nullptr, 0, bytes, 1), 0u);
}

// Each case must return 0, hold nothing and leave the event unset, so a reader is not woken for a
// write that never happened. In the overflow case 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, and
// 16 bytes would pass a plain check against the limit of 100.
TEST(SmartPipeTest, MalformedWritesAreRefusedWhole) {
    CSmartPipe pipe(1, 100, 4, 0);
    const char bytes[] = "xyz";
    struct Case {
        const char* name;
        const void* header;
        DWORD header_length;
        const void* data;
        DWORD data_length;
    } cases[] = {
        {"header length without header", nullptr, 2, bytes, 1},
        {"header without length", bytes, 0, bytes, 1},
        {"data length without data", bytes, 1, nullptr, 2},
        {"nothing at all", nullptr, 0, nullptr, 0},
        {"lengths that overflow 32 bits", bytes, 0xFFFFFFF0u, bytes, 0x20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pipe.Fill(c.header, c.header_length, c.data, c.data_length), 0u) << c.name;
        EXPECT_EQ(pipe.Count(), 0u) << c.name;
    }
    Event* event = event_handle_lookup(pipe.GetEventHandle());
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(event->IsSet());
}

TEST(SmartPipeTest, WriteBeyondTheLimitLeavesHeldBytesUntouched) {
    CSmartPipe pipe(1, 20, 1, 0);
    ASSERT_EQ(pipe.Fill("head", 4, "0123456789", 10), 14u);
    // 14 + 7 = 21 is one over the limit of 20. No part of the write is stored, not even the 6
    // bytes that would have fitted.
    EXPECT_EQ(pipe.Fill(nullptr, 0, "0123456", 7), 0u);
    EXPECT_EQ(pipe.Count(), 14u);
    EXPECT_EQ(DrainAll(pipe), "head0123456789");
}

TEST(SmartPipeTest, WrappedBytesComeOutInOrderAfterGrowth) {
    InspectablePipe pipe(1, 100, 0, 0);
    char scratch[16];
    ASSERT_EQ(pipe.Fill(nullptr, 0, "0123456789", 10), 10u);
    ASSERT_EQ(pipe.Drain(scratch, 7), 7u);              // read position 7
    ASSERT_EQ(pipe.Fill(nullptr, 0, "abcdefg", 7), 7u); // held bytes now run from 7 past the end
    EXPECT_EQ(pipe.Capacity(), 10u);
    // The held bytes lie in two pieces, "789" at the end and "abcdefg" at the start. Growing to 10
    // + 12 = 22 must keep them in reading order, since copying the old ring as it lies would put
    // "abcdefg" first.
    ASSERT_EQ(pipe.Fill(nullptr, 0, "ABCDEFGHIJKL", 12), 12u); // grows with the held bytes wrapped
    EXPECT_EQ(pipe.Capacity(), 22u);
    EXPECT_EQ(DrainAll(pipe), "789abcdefgABCDEFGHIJKL");
}

// A full-size 40-byte ring holding bytes 20..24, its reader at 20 and its writer at 25, so
// that the next long write meets the end of the buffer.
class WrappingPipeTest : public ::testing::Test {
protected:
    // The first write of 40 forces the ring to its full size, because a step of 0 grows only as
    // far as needed. Draining it all and then writing 25 and draining 20 leaves 5 bytes held away
    // from the start.
    void SetUp() override {
        std::iota(bytes_.begin(), bytes_.end(), 0);
        ASSERT_EQ(pipe_.Fill(nullptr, 0, bytes_.data(), 40), 40u);
        ASSERT_EQ(pipe_.Drain(out_.data(), 40), 40u);
        ASSERT_EQ(pipe_.Fill(nullptr, 0, bytes_.data(), 25), 25u);
        ASSERT_EQ(pipe_.Drain(out_.data(), 20), 20u);
    }
    // Asks for 40 bytes whatever is expected, so surplus bytes left in the ring fail the length
    // check.
    void ExpectDrained(DWORD length, const std::vector<char>& expected) {
        ASSERT_EQ(pipe_.Drain(out_.data(), 40), length);
        EXPECT_EQ(std::vector<char>(out_.begin(), out_.begin() + length), expected);
    }
    static std::vector<char> Run(char first, int count) {
        std::vector<char> run(count);
        std::iota(run.begin(), run.end(), first);
        return run;
    }

    InspectablePipe pipe_{1, 40, 0, 0};
    std::vector<char> bytes_ = std::vector<char>(40), out_ = std::vector<char>(40);
};

// After both writes the writer has caught up with the reader at position 20. The same meeting of
// positions also occurs in an empty ring, so the count of 40 has to tell the two apart.
TEST_F(WrappingPipeTest, RunsUpToTheEndThenFromTheStartFillTheRing) {
    ASSERT_EQ(pipe_.Fill(nullptr, 0, bytes_.data() + 25, 15), 15u); // up to the end
    ASSERT_EQ(pipe_.Fill(nullptr, 0, bytes_.data(), 20), 20u);      // from the start, up to the reader
    EXPECT_EQ(pipe_.Capacity(), 40u);
    EXPECT_EQ(pipe_.Avail(), 0u);
    std::vector<char> expected = Run(20, 20), tail = Run(0, 20);
    expected.insert(expected.end(), tail.begin(), tail.end());
    ExpectDrained(40, expected);
}

// 5 held plus 30 gives 35, with the new run split at the end of the buffer. Peek has to join the
// two pieces just as Drain does, and the drain afterwards shows that peeking moved nothing.
TEST_F(WrappingPipeTest, SingleWriteWrapsAroundTheEnd) {
    ASSERT_EQ(pipe_.Fill(nullptr, 0, bytes_.data(), 30), 30u); // 15 to the end, 15 from the start
    std::vector<char> expected = Run(20, 5), tail = Run(0, 30);
    expected.insert(expected.end(), tail.begin(), tail.end());
    std::vector<char> peeked(35);
    ASSERT_EQ(pipe_.Peek(peeked.data(), 35), 35u);
    EXPECT_EQ(peeked, expected);
    ExpectDrained(35, expected);
}

TEST(SmartPipeTest, DrainAndPeekTakeTheOldestBytes) {
    InspectablePipe pipe(1, 100, 2, 0);
    ASSERT_EQ(pipe.Fill(nullptr, 0, "abcde", 5), 5u);
    std::vector<char> out(8);
    EXPECT_EQ(pipe.Peek(out.data(), 3), 3u);
    EXPECT_EQ(Text(out, 3), "abc");
    EXPECT_EQ(pipe.Peek(out.data(), 3), 3u);
    EXPECT_EQ(Text(out, 3), "abc");
    EXPECT_EQ(pipe.Drain(out.data(), 3), 3u);
    EXPECT_EQ(Text(out, 3), "abc");
    // Asking for more than is held returns what there is, here 2 of 8, and an empty pipe returns
    // 0.
    EXPECT_EQ(pipe.Peek(out.data(), 8), 2u);
    EXPECT_EQ(Text(out, 2), "de");
    EXPECT_EQ(pipe.Drain(out.data(), 8), 2u);
    EXPECT_EQ(Text(out, 2), "de");
    EXPECT_EQ(pipe.Drain(out.data(), 8), 0u);
    EXPECT_EQ(pipe.HighWaterMark(), 5u);
}

// The second write brings the count to 2 + 3 = 5, below the earlier peak of 10, so the mark stays.
TEST(SmartPipeTest, HighWaterMarkKeepsTheLargestCount) {
    InspectablePipe pipe(1, 100, 0, 0);
    char scratch[32];
    pipe.Fill(nullptr, 0, "0123456789", 10);
    pipe.Drain(scratch, 8);
    pipe.Fill(nullptr, 0, "abc", 3);
    EXPECT_EQ(pipe.Count(), 5u);
    EXPECT_EQ(pipe.HighWaterMark(), 10u);
}

TEST(SmartPipeTest, DataEventIsSetByEachWriteAndResetsItself) {
    CSmartPipe pipe(1, 100, 0, 0);
    DWORD handle = pipe.GetEventHandle();
    ASSERT_NE(handle, EVENT_HANDLE_NONE);
    ASSERT_NE(handle, 0u);
    Event* event = event_handle_lookup(handle);
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(event->Wait(0));
    pipe.Fill(nullptr, 0, "x", 1);
    EXPECT_TRUE(event->Wait(0));
    EXPECT_FALSE(event->Wait(0)); // auto-reset: one wait per signal
    // 200 bytes exceed the limit of 100.
    EXPECT_EQ(pipe.Fill(nullptr, 0, std::string(200, 'y').data(), 200), 0u); // refused: no signal
    EXPECT_FALSE(event->Wait(0));
}

// The handle is a plain number that outlives the pipe. After destruction, looking it up must give
// null and signalling it must report failure.
TEST(SmartPipeTest, DestroyedPipeReleasesItsEventHandle) {
    DWORD handle;
    {
        CSmartPipe pipe(1, 10, 0, 0);
        handle = pipe.GetEventHandle();
        ASSERT_NE(event_handle_lookup(handle), nullptr);
    }
    EXPECT_EQ(event_handle_lookup(handle), nullptr);
    EXPECT_FALSE(event_handle_signal(handle));
}

TEST(SmartPipeTest, ProducerAndConsumerOnTwoThreadsExchangeTheStreamInOrder) {
    constexpr int kBytes = 200000;
    CSmartPipe pipe(1, 4096, 64, 0);
    Event* data = event_handle_lookup(pipe.GetEventHandle());
    ASSERT_NE(data, nullptr);
    std::thread producer([&] {
        unsigned char chunk[37];
        int next = 0;
        while (next < kBytes) {
            DWORD length = DWORD(std::min<int>(sizeof chunk, kBytes - next));
            // 251 is prime and matches neither the chunk size nor the buffer sizes, so lost,
            // repeated or swapped chunks break the sequence instead of lining up again.
            for (DWORD i = 0; i < length; ++i)
                chunk[i] = (unsigned char)((next + int(i)) % 251);
            // A refused write stores nothing, so the same chunk can be retried whole without
            // duplicating bytes.
            while (pipe.Fill(nullptr, 0, chunk, length) == 0)
                std::this_thread::yield(); // full
            next += int(length);
        }
    });
    int received = 0;
    bool in_order = true;
    unsigned char buffer[1000];
    while (received < kBytes) {
        // Waits only when nothing is held. A signal may remain from bytes already drained, in
        // which case the loop simply comes round again; ten seconds without one ends the loop and
        // the received count fails below.
        if (pipe.Count() == 0 && !data->Wait(10000)) break;
        DWORD got;
        // Drains until empty before waiting again, because several writes can collapse into a
        // single signal of the auto-reset event.
        while ((got = pipe.Drain(buffer, sizeof buffer)) > 0) {
            for (DWORD i = 0; i < got; ++i)
                in_order &= buffer[i] == (unsigned char)((received + int(i)) % 251);
            received += int(got);
        }
    }
    producer.join();
    EXPECT_EQ(received, kBytes);
    EXPECT_TRUE(in_order);
}

} // namespace
