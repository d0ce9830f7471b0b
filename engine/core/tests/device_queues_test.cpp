/*
 * Drives the device and engine queues, the span blocks with their sweep statistics, the port rings
 * and the client notifications, and checks each by its return codes and the state left in the
 * records. The base fixture binds three zeroed device slots and two zeroed engines to the queues
 * by index before a test and detaches them by the same index afterwards. Derived fixtures build on
 * that binding with a message window and, for sweep statistics, a span block and a virtual clock.
 * The port ring tests need no binding and work on a bare zeroed snapshot.
 */
#include "core/device_queues.h"
#include "core/notify.h"
#include "engine/event_handles.h"
#include "testing/virtual_clock_fixture.h"
#include "win/messages.h"
#include "win/sync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Three device slots and two engines bound to the queues, as the device and engine tables
// bind them. Device 1 has an event pool, device 2 (a direction finder) a bearing pool,
// device 3 (a GPS receiver) neither.
class QueueFixture : public ::testing::Test {
protected:
    void SetUp() override {
        slots_.reset(new device_slot[3]);
        // The arrays are default-initialized, so plain fields start indeterminate. Zeroing gives
        // empty notification targets and zero counters, and it works only while the slot stays
        // plain bytes without constructors of its own.
        std::memset(slots_.get(), 0, 3 * sizeof(device_slot));
        // Attach and detach count slots from 0, device numbers from 1: slot 0 is device 1, slot 2
        // is device 3.
        for (int i = 0; i < 3; ++i)
            slots_[i].record.device_number = WORD(i + 1);
        // The first flag asks for an event pool, the second for a bearing pool. The refusal test
        // below relies on this exact mix.
        ASSERT_EQ(device_queues_attach(0, &slots_[0], true, false), SCAN_OK);
        ASSERT_EQ(device_queues_attach(1, &slots_[1], false, true), SCAN_OK);
        ASSERT_EQ(device_queues_attach(2, &slots_[2], false, false), SCAN_OK);
        engines_.reset(new scan_engine[2]);
        std::memset(engines_.get(), 0, 2 * sizeof(scan_engine));
        ASSERT_EQ(engine_queues_attach(0, &engines_[0]), SCAN_OK);
        ASSERT_EQ(engine_queues_attach(1, &engines_[1]), SCAN_OK);
    }
    // Detaching happens while the slot and engine arrays still exist, since they are freed only
    // with the fixture. One test has already detached slot 0 by then, so a repeated detach must be
    // harmless.
    void TearDown() override {
        for (int i = 0; i < 3; ++i)
            device_queues_detach(i);
        engine_queues_detach(0);
        engine_queues_detach(1);
    }

    // Takes the number 1 to 3, without a range check, and returns a reference to the bound record
    // itself. A copy would be a different record to the queues.
    device& Device(int number) { return slots_[number - 1].record; }
    // Counts from 0, unlike Device.
    scan_engine& Engine(int index) { return engines_[index]; }

    std::unique_ptr<device_slot[]> slots_;
    std::unique_ptr<scan_engine[]> engines_;
};

// The frequency serves as a tag that shows which record came out of a queue; the other fields stay
// zero.
scan_event_record Event(DWORD frequency) {
    scan_event_record record{};
    record.frequency = frequency;
    return record;
}

// The limit is passed straight on. It is no cap on the queue's length: the drain test passes 100
// and still fills the whole pool.
int PushEvent(const device& dev, DWORD frequency, int limit = 0) {
    scan_event_record record = Event(frequency);
    return device_event_push(&dev, &record, limit);
}

// ---- Queues ------------------------------------------------------------------------------

using QueueTest = QueueFixture;

TEST_F(QueueTest, EngineQueuesKeepTheFirstRecordsOfAFullPool) {
    // Nobody drains: the 51st history and the 11th DTMF record are dropped.
    for (DWORD i = 0; i < 51; ++i) {
        scan_history_record record{};
        record.frequency = i;
        // A push answers 0 when it is accepted and -1 when no node is left, so records 0 to 49 go
        // in and record 50 does not.
        EXPECT_EQ(engine_history_push(&Engine(0), &record), i < 50 ? 0 : -1) << i;
    }
    for (DWORD i = 0; i < 11; ++i) {
        scan_dtmf_record record{};
        record.frequency = i;
        EXPECT_EQ(engine_dtmf_push(&Engine(0), &record), i < 10 ? 0 : -1) << i;
    }
    scan_history_record history{};
    // Reading back 0 to 49 shows that a full pool refuses the newcomer and does not overwrite the
    // oldest record.
    for (DWORD i = 0; i < 50; ++i) {
        ASSERT_EQ(engine_history_pop(&Engine(0), &history), 1);
        EXPECT_EQ(history.frequency, i);
    }
    EXPECT_EQ(engine_history_pop(&Engine(0), &history), 0);
    scan_dtmf_record dtmf{};
    for (DWORD i = 0; i < 10; ++i) {
        ASSERT_EQ(engine_dtmf_pop(&Engine(0), &dtmf), 1);
        EXPECT_EQ(dtmf.frequency, i);
    }
    EXPECT_EQ(engine_dtmf_pop(&Engine(0), &dtmf), 0);
    // The other engine's queues were never touched.
    EXPECT_EQ(engine_history_pop(&Engine(1), &history), 0);
}

TEST_F(QueueTest, EventQueueDrainsOldestFirstAndReusesItsNodes) {
    // Several rounds of filling past the pool and draining: nodes go back to the pool, so
    // every round holds exactly 500 again, in order.
    for (int round = 0; round < 3; ++round) {
        // Round 1, for example, queues 1000 to 1499 and has 1500 to 1504 refused. The rounds are
        // 1000 apart, more than the pool holds, so a record left from an earlier round would show
        // up as a wrong frequency.
        for (DWORD i = 0; i < EVENT_POOL_NODES + 5; ++i)
            EXPECT_EQ(PushEvent(Device(1), 1000 * round + i, 100), i < EVENT_POOL_NODES ? 0 : -1);
        scan_event_record out{};
        for (DWORD i = 0; i < EVENT_POOL_NODES; ++i) {
            ASSERT_EQ(device_event_pop(&Device(1), &out), 1);
            ASSERT_EQ(out.frequency, 1000 * round + i);
        }
        // A value that was never queued, so a pop that repeated the last record would be noticed.
        out.frequency = 77;
        EXPECT_EQ(device_event_pop(&Device(1), &out), 0);
        EXPECT_EQ(out.frequency, 77u); // an empty queue leaves the buffer alone
    }
    // Interleaved pushes and pops keep FIFO order.
    scan_event_record out{};
    // The rounds above left the queue empty. Popping between the pushes makes record 3 join a
    // queue whose head has already moved.
    PushEvent(Device(1), 1);
    PushEvent(Device(1), 2);
    device_event_pop(&Device(1), &out);
    EXPECT_EQ(out.frequency, 1u);
    PushEvent(Device(1), 3);
    device_event_pop(&Device(1), &out);
    EXPECT_EQ(out.frequency, 2u);
    device_event_pop(&Device(1), &out);
    EXPECT_EQ(out.frequency, 3u);
}

TEST_F(QueueTest, PushesWithoutAPoolOrABoundRecordAreRefused) {
    scan_bearing_record bearing{};
    bearing.bearing = 123.5f;
    scan_event_record event = Event(5);
    device stranger{};
    // The pushes run while the table is being built; the loop afterwards only compares their
    // answers.
    struct Case {
        const char* name;
        int answer;
    } cases[] = {
        {"GPS device has no event pool", device_event_push(&Device(3), &event)},
        {"GPS device has no bearing pool", device_bearing_push(&Device(3), &bearing)},
        {"direction finder has no event pool", device_event_push(&Device(2), &event)},
        {"receiver has no bearing pool", device_bearing_push(&Device(1), &bearing)},
        {"record not in the table", device_event_push(&stranger, &event)},
        {"null device", device_event_push(nullptr, &event)},
        {"null record", device_event_push(&Device(1), nullptr)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, -1) << c.name;
    scan_history_record history{};
    scan_engine other{};
    EXPECT_EQ(engine_history_push(&other, &history), -1);

    // The same bearing record is accepted by device 2, so the refusals above came from the device
    // and not from the record.
    ASSERT_EQ(device_bearing_push(&Device(2), &bearing), 0);
    scan_bearing_record out{};
    ASSERT_EQ(device_bearing_pop(&Device(2), &out), 1);
    EXPECT_EQ(out.bearing, 123.5f);
}

TEST_F(QueueTest, DetachDropsQueuedRecordsAndUnbindsTheSlot) {
    ASSERT_EQ(PushEvent(Device(1), 9), 0);
    device_queues_detach(0);
    scan_event_record out{};
    // Popping from a detached device answers 0, the same as an empty queue, while pushing answers
    // -1.
    EXPECT_EQ(device_event_pop(&Device(1), &out), 0);
    EXPECT_EQ(PushEvent(Device(1), 9), -1);
    // The lookup goes by device number: detaching slot 0 removes device 1 and leaves device 2
    // bound.
    EXPECT_EQ(device_queues_device(1), nullptr);
    EXPECT_EQ(device_queues_device(2), &Device(2));

    // A reloaded engine keeps its queues under its new record.
    scan_history_record record{};
    record.frequency = 44;
    ASSERT_EQ(engine_history_push(&Engine(1), &record), 0);
    auto reloaded = std::make_unique<scan_engine>();
    // Only the record bound to index 1 changes. The history queued through the old record comes
    // out through the new one, and the old record is refused from here on.
    engine_queues_rebind(1, reloaded.get());
    EXPECT_EQ(engine_history_push(&Engine(1), &record), -1);
    scan_history_record out_history{};
    ASSERT_EQ(engine_history_pop(reloaded.get(), &out_history), 1);
    EXPECT_EQ(out_history.frequency, 44u);
}

// ---- Span blocks -------------------------------------------------------------------------

using SpanBlockTest = QueueFixture;

// The caller states its capacity in block_length, and the block's header replaces that on a
// successful read. The 16 extra bytes of 0xAB are a guard that reveals a copy running past the
// capacity.
std::vector<BYTE> CallerBuffer(DWORD capacity) {
    std::vector<BYTE> buffer(capacity + 16, 0xAB);
    reinterpret_cast<span_block*>(buffer.data())->block_length = capacity;
    return buffer;
}

TEST_F(SpanBlockTest, ReadCopiesNewDataOnce) {
    span_block* block = device_span_alloc(&Device(1), 4, 1000);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->block_length, 1000u);
    // The size is answered in whole units of 256 bytes, rounded down: 1000 / 256 gives 3 and
    // leaves 232 bytes uncounted.
    EXPECT_EQ(span_block_size(&Device(1), 4), 3); // 1000 bytes: 768 to the caller

    auto buffer = CallerBuffer(1000);
    auto untouched = buffer;
    // A new block has no unread data. The answer is then 1, and not even the buffer's header is
    // written.
    EXPECT_EQ(span_block_read(&Device(1), 4, reinterpret_cast<span_block*>(buffer.data())), 1);
    EXPECT_EQ(buffer, untouched);

    // Two instead of one, so the check for zero below tells clearing the counter from counting it
    // down.
    block->new_data_counter = 2;
    reinterpret_cast<BYTE*>(block)[999] = 0x5A;
    // Taken before the read, because the read zeroes the block's counter. The caller's copy must
    // still carry the 2, so copying has to come before clearing.
    std::vector<BYTE> expected(reinterpret_cast<BYTE*>(block), reinterpret_cast<BYTE*>(block) + 1000);
    ASSERT_EQ(span_block_read(&Device(1), 4, reinterpret_cast<span_block*>(buffer.data())), SCAN_OK);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 1000), expected);
    EXPECT_EQ(buffer[1000], 0xAB); // nothing past the block's length
    EXPECT_EQ(block->new_data_counter, 0u);
    // The copied header also says 1000, so the buffer can be passed again as it is.
    EXPECT_EQ(span_block_read(&Device(1), 4, reinterpret_cast<span_block*>(buffer.data())), 1);
}

TEST_F(SpanBlockTest, ReadRefusals) {
    span_block* block = device_span_alloc(&Device(1), 0, 300);
    ASSERT_NE(block, nullptr);
    // With unread data waiting, a refusal cannot be mistaken for the answer 1 that means nothing
    // new.
    block->new_data_counter = 1;
    // One byte under the block's 300: the read is refused as a whole, not cut short.
    auto short_buffer = CallerBuffer(299);
    auto buffer = CallerBuffer(300);
    device stranger{};
    struct Case {
        const char* name;
        const device* dev;
        DWORD span;
        span_block* buffer;
        WORD answer;
    } cases[] = {
        {"span number above 10", &Device(1), 11, reinterpret_cast<span_block*>(buffer.data()),
         SCAN_E_BAD_ARGUMENT},
        {"no block in that slot", &Device(1), 1, reinterpret_cast<span_block*>(buffer.data()),
         SCAN_E_BAD_HANDLE},
        {"device not in the table", &stranger, 0, reinterpret_cast<span_block*>(buffer.data()),
         SCAN_E_BAD_HANDLE},
        {"buffer one byte short", &Device(1), 0, reinterpret_cast<span_block*>(short_buffer.data()),
         SCAN_E_FULL},
        {"no buffer", &Device(1), 0, nullptr, SCAN_E_FULL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(span_block_read(c.dev, c.span, c.buffer), c.answer) << c.name;
    EXPECT_EQ(block->new_data_counter, 1u); // still unread
    // A size of 0 stands both for a span number out of range and for a slot without a block.
    EXPECT_EQ(span_block_size(&Device(1), 11), 0);
    EXPECT_EQ(span_block_size(&Device(1), 1), 0);
    EXPECT_EQ(device_span_alloc(&Device(1), 11, 300), nullptr);
    // A block must at least hold its own header, so one byte less is refused.
    EXPECT_EQ(device_span_alloc(&Device(1), 1, SPAN_BLOCK_HEADER_SIZE - 1), nullptr);
}

TEST_F(SpanBlockTest, ClearZeroesTheBlockButKeepsItsLength) {
    span_block* block = device_span_alloc(&Device(1), 2, 512);
    ASSERT_NE(block, nullptr);
    block->sweep_counter = 9;
    block->new_data_counter = 3;
    reinterpret_cast<BYTE*>(block)[500] = 1;
    EXPECT_EQ(device_span_clear(&Device(1), 2), 0);
    // The length has to survive the clearing, since later reads compare it with the caller's
    // capacity and copy that many bytes.
    EXPECT_EQ(block->block_length, 512u);
    EXPECT_EQ(block->sweep_counter, 0u);
    EXPECT_EQ(block->new_data_counter, 0u);
    EXPECT_EQ(reinterpret_cast<BYTE*>(block)[500], 0);
    EXPECT_EQ(device_span_clear(&Device(1), 3), -1);
    EXPECT_EQ(device_span_clear(&Device(1), 11), -1);
}

// Sweep statistics on virtual time, with the device's messages going to a test window.
class FilterDiagnosticsTest : public QueueFixture {
protected:
    void SetUp() override {
        // Must come first: the window is stored in device 1 and the block is allocated for it, and
        // both need the attached slot.
        QueueFixture::SetUp();
        // The handler does nothing, because the tests take messages off the queue with PeekMessage
        // and never dispatch them.
        window_ = RegisterMessageTarget([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        Device(1).notify_window = window_;
        // One byte per position after the header, so the block has room for exactly eight samples.
        block_ = device_span_alloc(&Device(1), 0, SPAN_BLOCK_HEADER_SIZE + 8);
        ASSERT_NE(block_, nullptr);
        // Positions 1000, 1010, ... 1070: eight samples a sweep.
        block_->first_position = 1000;
        // The end is exclusive: (1080 - 1000) / 10 gives eight positions, and 1080 itself is
        // refused.
        block_->end_position = 1080;
        block_->position_step = 10;
        block_->expected_samples = 8;
    }
    void TearDown() override {
        DestroyMessageTarget(window_);
        QueueFixture::TearDown();
    }

    // Answers -1 for a refused sample, 0 until a first period is known, and after that the
    // filtered period in milliseconds.
    int Sample(DWORD position, BYTE value, WORD kind = 1) {
        scan_event_record sample{};
        sample.frequency = position;
        sample.signal_sum = value;
        sample.sample_count = kind;
        return filter_diagnostics(&Device(1), &sample, 0);
    }
    // Stores 1 at position 1000 up to 8 at 1070 and returns the last sample's answer. It does not
    // end the sweep; that takes another sample at the first position.
    int Sweep(int points) {
        int answer = 0;
        for (int i = 0; i < points; ++i)
            answer = Sample(1000 + 10 * DWORD(i), BYTE(i + 1));
        return answer;
    }
    // Takes the messages off the queue while counting, so each call counts just those posted since
    // the previous one.
    int FilterStatsMessages() {
        int count = 0;
        MSG msg;
        while (PeekMessage(&msg, window_, 0, 0, PM_REMOVE)) {
            EXPECT_EQ(msg.message, UINT(WM_SCAN_FILTER_STATS));
            EXPECT_EQ(msg.wParam, 1u);
            ++count;
        }
        return count;
    }
    // Sample n belongs to position 1000 + 10 * n.
    BYTE SampleByte(int n) { return reinterpret_cast<BYTE*>(block_)[SPAN_BLOCK_HEADER_SIZE + n]; }

    // Time stands still between Advance calls, which is what allows exact checks of times and
    // periods.
    ScopedVirtualClock clock_;
    HWND window_ = 0;
    span_block* block_ = nullptr;
};

TEST_F(FilterDiagnosticsTest, SamplesOffTheSweepAreRefused) {
    struct Case {
        const char* name;
        // Position 1025 would pass for step 2 if the remainder of the division were ignored. For
        // 990 the unsigned difference from the first position wraps to a huge value instead of
        // going negative.
        DWORD position;
        WORD kind;
    } cases[] = {
        {"2.5 steps from the first", 1025, 1},
        {"below the first position", 990, 1},
        {"at the end position", 1080, 1},
        {"kind other than 1", 1010, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sample(c.position, 7, c.kind), -1) << c.name;
    // This sample is valid for block 0, so the next two refusals are due to the span number alone.
    scan_event_record sample{};
    sample.frequency = 1000;
    sample.sample_count = 1;
    EXPECT_EQ(filter_diagnostics(&Device(1), &sample, 11), -1);
    EXPECT_EQ(filter_diagnostics(&Device(1), &sample, 1), -1); // no block there
    EXPECT_EQ(filter_diagnostics(&Device(1), nullptr, 0), -1);
    // Refused samples leave the sweep's bookkeeping as it was.
    EXPECT_EQ(block_->last_position, 0u);
    EXPECT_EQ(block_->sweep_samples, 0u);
    // The step is a divisor, so zero has to be refused even for a sample at the first position.
    block_->position_step = 0;
    EXPECT_EQ(Sample(1000, 7), -1);
}

TEST_F(FilterDiagnosticsTest, SweepPeriodIsFilteredFromSweepToSweep) {
    EXPECT_EQ(Sweep(8), 0); // the first sweep only sets the start time
    EXPECT_EQ(block_->start_time, GetLongTimeNow());
    EXPECT_EQ(block_->sweep_counter, 0u);
    EXPECT_EQ(FilterStatsMessages(), 0);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(SampleByte(n), n + 1);

    clock_.Advance(100);
    EXPECT_EQ(Sample(1000, 0x42), 100); // the next sweep's first sample sets the period
    // The period is kept in units of 100 ns: 100 ms is 1,000,000. The first measured period is
    // taken over unfiltered.
    EXPECT_EQ(block_->filtered_period, 1'000'000u);
    EXPECT_EQ(block_->sweep_counter, 1u);
    EXPECT_EQ(block_->new_data_counter, 1u);
    // Of these two bits, 0x08 marks a sweep with more samples than expected and 0x10 one with
    // fewer.
    EXPECT_EQ(block_->flags & 0x18u, 0u); // eight samples, as expected
    EXPECT_EQ(SampleByte(0), 0x42);
    EXPECT_EQ(FilterStatsMessages(), 1);
    EXPECT_EQ(Device(1).last_message, DWORD(WM_SCAN_FILTER_STATS));

    // Positions 1010 to 1040 add four samples to the one at 1000 that opened this sweep.
    for (DWORD position = 1010; position < 1050; position += 10)
        Sample(position, 1); // five samples in this sweep
    clock_.Advance(100);
    // The ended sweep also took 100 ms, so the filter stays level: 1,000,000 - 100,000 + 100,000.
    EXPECT_EQ(Sample(1000, 1), 100);
    EXPECT_EQ(block_->flags & 0x18u, 0x10u); // fewer than expected
    clock_.Advance(200);
    // Filtered: 1,000,000 - 100,000 + 200,000 after the ended sweep's 200 ms.
    EXPECT_EQ(Sample(1000, 1), 110);
    EXPECT_EQ(block_->filtered_period, 1'100'000u);
    EXPECT_EQ(block_->sweep_counter, 3u);
    EXPECT_EQ(block_->new_data_counter, 3u);
    // Three sweeps have ended, but the message for the first was already taken off the queue
    // above.
    EXPECT_EQ(FilterStatsMessages(), 2);
}

TEST_F(FilterDiagnosticsTest, OverlongSweepIsFlaggedAndNeverWrittenPastTheBlock) {
    // The sweep still delivers eight samples, twice the expected number, and all of them fit the
    // block.
    block_->expected_samples = 4;
    Sweep(8);
    clock_.Advance(50);
    Sample(1000, 1);
    EXPECT_EQ(block_->flags & 0x18u, 0x8u);
    // A sweep geometry wider than the block's sample bytes is refused past the last byte.
    block_->end_position = 2000;
    // Position 1070 is sample 7, the last byte. Position 1080 now lies before the end position,
    // but it would be sample 8, so the block's length has to be checked apart from the sweep's
    // range.
    EXPECT_EQ(Sample(1070, 9), 50);
    EXPECT_EQ(Sample(1080, 9), -1);
}

// ---- Status copy and port rings ----------------------------------------------------------

using StatusCopyTest = QueueFixture;

TEST_F(StatusCopyTest, CopyCarriesTheFreshPortSnapshot) {
    auto port = std::make_unique<port_snapshot>();
    std::memset(port.get(), 0, sizeof(port_snapshot));
    port->rx_total = 1234;
    port->line_error = 0x04;
    // A field outside the snapshot, to show that the copy brings the whole device record and not
    // just the port data.
    Device(1).signal = 77;
    auto buffer = std::make_unique<device>();
    ASSERT_EQ(device_status_copy(&Device(1), port.get(), buffer.get()), SCAN_OK);
    EXPECT_EQ(buffer->signal, 77);
    EXPECT_EQ(buffer->snapshot.rx_total, 1234u);
    EXPECT_EQ(buffer->snapshot.line_error, 0x04);
    EXPECT_EQ(Device(1).snapshot.rx_total, 1234u); // the device keeps the snapshot too

    // Without a port the snapshot is zeroed instead of keeping the earlier 1234, while the
    // device's own fields are still copied.
    ASSERT_EQ(device_status_copy(&Device(1), nullptr, buffer.get()), SCAN_OK);
    EXPECT_EQ(buffer->snapshot.rx_total, 0u);
    EXPECT_EQ(buffer->signal, 77);
    EXPECT_EQ(device_status_copy(&Device(1), nullptr, nullptr), SCAN_E_NULL_BUFFER);
}

TEST(PortRingTest, ItemsComeOutInOrderAcrossTheWrap) {
    auto port = std::make_unique<port_snapshot>();
    std::memset(port.get(), 0, sizeof(port_snapshot));
    // A ring has no capacity until its size is set; the next test covers the zero case.
    port->rx_size = port->tx_size = PORT_RING_SIZE;

    // 0xFFFF is the answer of an empty receive ring.
    EXPECT_EQ(port_rx_get(port.get()), 0xFFFF);
    EXPECT_EQ(port_tx_room(port.get()), DWORD(PORT_RING_SIZE));
    for (WORD i = 0; i < PORT_RING_SIZE; ++i)
        ASSERT_EQ(port_tx_put(port.get(), WORD(PORT_ITEM_PAUSE + i % 256)), 0);
    EXPECT_EQ(port_tx_put(port.get(), 'x'), 1); // full: dropped
    EXPECT_EQ(port_tx_room(port.get()), 0u);
    EXPECT_EQ(port->tx_count, DWORD(PORT_RING_SIZE));
    // After a full round the write index is back at 0, where the untouched read index also stands.
    // Equal indexes mean full or empty, so the count has to tell them apart.
    EXPECT_EQ(port->tx_write, 0u);

    // The receive ring, written as the port thread writes it, read past its end.
    port->rx_read = port->rx_write = 190;
    // The indexes wrap at 200: items 0 to 9 go to slots 190 to 199 and items 10 to 19 to slots 0
    // to 9.
    for (WORD i = 0; i < 20; ++i) {
        port->rx_ring[port->rx_write] = WORD(0x30 + i);
        port->rx_write = (port->rx_write + 1) % PORT_RING_SIZE;
        ++port->rx_count;
    }
    // Slot 5 holds item 15, which is 0x3F, so it must come out as 0x043F with the error bit
    // intact.
    port->rx_ring[5] |= 0x0400; // a line error travels with its byte (the 16th item)
    for (WORD i = 0; i < 20; ++i)
        EXPECT_EQ(port_rx_get(port.get()), WORD((0x30 + i) | (i == 15 ? 0x0400 : 0))) << i;
    EXPECT_EQ(port_rx_get(port.get()), 0xFFFF);
    // (190 + 20) % 200 = 10.
    EXPECT_EQ(port->rx_read, 10u);
}

TEST(PortRingTest, ARingBeforeItsResetHoldsNothing) {
    auto port = std::make_unique<port_snapshot>();
    std::memset(port.get(), 0, sizeof(port_snapshot));
    EXPECT_EQ(port_rx_get(port.get()), 0xFFFF);
    // With size 0 there is no room, so the put gives the same answer as a full ring.
    EXPECT_EQ(port_tx_put(port.get(), 1), 1);
}

// ---- Notification ------------------------------------------------------------------------

class NotifyTest : public QueueFixture {
protected:
    void SetUp() override {
        QueueFixture::SetUp();
        window_ = RegisterMessageTarget([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    }
    void TearDown() override {
        DestroyMessageTarget(window_);
        QueueFixture::TearDown();
    }
    // Returns the waiting messages in posting order and removes them, so a later call sees only
    // newer ones.
    std::vector<MSG> Drain() {
        std::vector<MSG> messages;
        MSG msg;
        while (PeekMessage(&msg, window_, 0, 0, PM_REMOVE))
            messages.push_back(msg);
        return messages;
    }

    HWND window_ = 0;
};

TEST_F(NotifyTest, DeviceNotificationIsPostedToItsWindow) {
    EXPECT_EQ(device_set_notify_window(&Device(1), window_), 0u);
    EXPECT_EQ(device_notify(&Device(1), WM_SCAN_DEVICE_DONE, 1, 0), 0);
    EXPECT_EQ(device_notify(&Device(1), WM_SCAN_BEARING, 1, DWORD(-5)), 0);
    auto messages = Drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, UINT(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(messages[0].wParam, 1u);
    EXPECT_EQ(messages[1].message, UINT(WM_SCAN_BEARING));
    // The value travels as the 32-bit 0xFFFFFFFB and must arrive sign-extended, also where LPARAM
    // is wider than 32 bits.
    EXPECT_EQ(messages[1].lParam, -5);
    // The device remembers only its latest notification, so the earlier one is gone from these
    // fields.
    EXPECT_EQ(Device(1).last_message, DWORD(WM_SCAN_BEARING));
    EXPECT_EQ(Device(1).last_wparam, 1u);
    EXPECT_EQ(Device(1).last_lparam, DWORD(-5));
}

TEST_F(NotifyTest, RegisteredEventIsSignalledInsteadOfAMessage) {
    ::Event event(false, false);
    const DWORD handle = event_handle_register(&event);
    ASSERT_NE(handle, EVENT_HANDLE_NONE);
    // The window is set as well, to show that a live event takes precedence over it.
    device_set_notify_window(&Device(1), window_);
    EXPECT_EQ(device_set_notify_event(&Device(1), handle), 0u);
    device_notify(&Device(1), WM_SCAN_DEVICE_EVENT, 1, 0);
    // The wait also consumes the signal, so the IsSet check further down would catch a second
    // signal.
    EXPECT_TRUE(event.Wait(1000));
    EXPECT_TRUE(Drain().empty());
    // The notification is recorded in the device even though no message was posted.
    EXPECT_EQ(Device(1).last_message, DWORD(WM_SCAN_DEVICE_EVENT));

    // Once the client's event is gone, notifications go to the window again.
    event_handle_release(handle);
    device_notify(&Device(1), WM_SCAN_DEVICE_DONE, 1, 0);
    EXPECT_FALSE(event.IsSet());
    EXPECT_EQ(Device(1).notify_event, 0u);
    auto messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, UINT(WM_SCAN_DEVICE_DONE));
}

TEST_F(NotifyTest, EngineNotificationGoesToItsWindowOrEvent) {
    // The fields are set directly because the engine's setters also change the targets of its
    // devices.
    Engine(0).notify_window = window_;
    engine_notify(&Engine(0), WM_SCAN_STEP, 1, DWORD(-42));
    auto messages = Drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, UINT(WM_SCAN_STEP));
    EXPECT_EQ(messages[0].lParam, -42);
    EXPECT_EQ(Engine(0).last_lparam, DWORD(-42));

    ::Event event(false, false);
    Engine(0).notify_event = event_handle_register(&event);
    engine_notify(&Engine(0), WM_SCAN_HISTORY, 1, 0);
    EXPECT_TRUE(event.Wait(1000));
    EXPECT_TRUE(Drain().empty());
    // The event is a local registered by its address, so its handle is released before it goes out
    // of scope.
    event_handle_release(Engine(0).notify_event);
}

TEST_F(NotifyTest, EngineTargetsReachEachOfItsDevices) {
    // The second engine and devices 2 and 3 sit at odd addresses, as packed records may.
    Engine(1).main_device = 1;
    Engine(1).second_device = 2;
    // Entries 0 to 6 stay zero, so the walk over the auxiliary devices must pass unused entries
    // and not stop at the first one.
    Engine(1).aux_devices[7] = 3;
    Engine(1).aux_devices[8] = 9; // no such device: skipped
    engine_set_notify_window(&Engine(1), window_);
    // This test registers no event under this number. Setting the target just stores the handle;
    // whether it is live matters when a notification is sent.
    engine_set_notify_event(&Engine(1), 0x1234);
    for (int number = 1; number <= 3; ++number) {
        // Slots are packed: read the fields by value.
        EXPECT_EQ(DWORD(Device(number).notify_window), window_) << number;
        EXPECT_EQ(DWORD(Device(number).notify_event), 0x1234u) << number;
    }
}

TEST_F(NotifyTest, MessageToAGoneWindowIsDropped) {
    // Registering and then destroying gives a handle that was once valid, unlike an arbitrary
    // number.
    HWND gone = RegisterMessageTarget([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    DestroyMessageTarget(gone);
    EXPECT_EQ(post_client_message(gone, WM_SCAN_HIT_LIST, 0, 0), 0);
    // Window 0 means no target: the notification still answers 0 but posts nothing.
    device_set_notify_window(&Device(1), 0);
    EXPECT_EQ(device_notify(&Device(1), WM_SCAN_DEVICE_DONE, 1, 0), 0);
    // Counts pending messages without naming a window, so a message sent to a wrong target would
    // show up too.
    EXPECT_EQ(PendingMessageCount(), 0u);
}

} // namespace
