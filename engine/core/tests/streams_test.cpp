// Wave sinks and wide-band streams: buffers filling and draining in order, the client's event,
// dropped bytes, the restart flag, closed streams, and what the driver is told.
#include "device_test_fixture.h"

#include "core/port_slot.h"
#include "core/streams.h"
#include "engine/event_handles.h"
#include "win/sync.h"

#include <vector>

namespace {

// Bytes of a continuous sample stream: the byte at stream position p.
BYTE sample_at(DWORD position) {
    // The period of 251 does not divide the tests' buffer size: position 0 gives 0 while position
    // 1000 gives 247. A swapped or repeated 1000-byte buffer therefore shows up as wrong bytes.
    return BYTE(position % 251);
}

// Each test starts with one open device on handle 1 and nothing written. Write, ReadAndCheck and
// Buffered take the engine mutex themselves, and the tests call them after their own lock blocks
// have ended.
class StreamTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        handle_ = Open(Record());
        ASSERT_EQ(handle_, 1);
    }

    device* Dev() { return device_from_handle(handle_); }

    // The driver writes the next `count` bytes of the stream.
    void Write(DWORD count, BYTE restart = 0) {
        std::vector<BYTE> bytes(count);
        for (DWORD i = 0; i < count; ++i)
            bytes[i] = sample_at(written_ + i);
        // The position moves on by the full count even when the stream drops part of it, so later
        // bytes keep their true place in the source.
        written_ += count;
        EngineMutexLock lock(INFINITE);
        device_stream_write(Dev(), count, bytes.data(), restart);
    }

    // Drains up to `wanted` bytes and checks they are stream positions first..first+n-1.
    DWORD ReadAndCheck(DWORD wanted, DWORD first_position) {
        std::vector<BYTE> out(wanted);
        // Goes in as the room in the buffer and comes back as the number of bytes delivered, which
        // may be fewer or 0.
        DWORD length = wanted;
        {
            EngineMutexLock lock(INFINITE);
            EXPECT_EQ(wide_next(Dev(), out.data(), &length), SCAN_OK);
        }
        for (DWORD i = 0; i < length; ++i)
            if (out[i] != sample_at(first_position + i)) {
                ADD_FAILURE() << "byte " << i << " is not stream position " << first_position + i;
                // One report is enough, since a shifted stream would fail at nearly every later
                // byte too.
                break;
            }
        return length;
    }

    std::uint64_t Buffered() {
        EngineMutexLock lock(INFINITE);
        return wide_buffered_bytes(Dev());
    }

    std::vector<scan_test_driver_call> Controls() { return CallsOf(DRV_CONTROL); }

    WORD handle_ = 0;
    DWORD written_ = 0;
};

TEST_F(StreamTest, FullBuffersQueueInOrderSignalTheEventAndReturnWhenDrained) {
    Event filled(true, false);
    // The stream gets a number for the event, not its address. The event lives in this stack
    // frame, so the number is released before the test returns.
    const DWORD event = event_handle_register(&filled);
    {
        EngineMutexLock lock(INFINITE);
        ASSERT_EQ(wide_open(Dev(), 1000, 4), SCAN_OK);
        ASSERT_EQ(wide_event(Dev(), event), SCAN_OK);
    }
    // Writes 1000, 1000 and 500 bytes: the first two each complete a buffer and set the event, the
    // third leaves its buffer half full and must not.
    for (bool fills : {true, true, false}) {
        Write(fills ? 1000 : 500);
        EXPECT_EQ(filled.IsSet(), fills);
        filled.Reset();
    }
    // The half-filled third buffer counts as well: 1000 + 1000 + 500.
    EXPECT_EQ(Buffered(), 2500u);

    EXPECT_EQ(ReadAndCheck(1500, 0), 1500u) << "the first done buffer and half of the second";
    // What remains is 500 bytes of the second buffer and the 500 in the third.
    EXPECT_EQ(Buffered(), 1000u);

    // Free now: the third buffer (500 bytes in it), the fourth and the drained first. Of 3000
    // more bytes 2500 fit; the rest finds no free buffer and is dropped.
    Write(3000);
    EXPECT_TRUE(filled.IsSet());
    // The 1000 bytes left over, plus 500 into the third buffer, 1000 into the fourth and 1000 into
    // the first.
    EXPECT_EQ(Buffered(), 3500u);
    EXPECT_EQ(ReadAndCheck(10000, 1500), 3500u) << "positions 1500 to 4999, without a gap";
    EXPECT_EQ(Buffered(), 0u);
    EXPECT_EQ(ReadAndCheck(100, 0), 0u) << "nothing done: 0 bytes";
    event_handle_release(event);
}

TEST_F(StreamTest, ARestartDropsWhatTheFirstFreeBufferHeld) {
    {
        EngineMutexLock lock(INFINITE);
        ASSERT_EQ(wide_open(Dev(), 1000, 2), SCAN_OK);
    }
    Write(300);
    // Taken before the next Write, which moves written_ on; the value is 300.
    const DWORD restart_position = written_;
    Write(200, 1);
    // The 300 bytes of the unfinished buffer are gone and only the 200 that came with the restart
    // flag remain.
    EXPECT_EQ(Buffered(), 200u);
    // Completes the buffer at exactly 200 + 800 = 1000 bytes, because a read takes nothing from a
    // buffer that is not done.
    Write(800);
    EXPECT_EQ(ReadAndCheck(1000, restart_position), 1000u);
}

TEST_F(StreamTest, AClosedStreamServesNothing) {
    BYTE out[16];
    DWORD length = sizeof out;
    EngineMutexLock lock(INFINITE);
    // The first round meets a stream that was never opened, the second one that was opened and
    // closed again; both must answer alike.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(wide_close(Dev()), SCAN_E_BAD_HANDLE);
        EXPECT_EQ(wide_event(Dev(), 5), SCAN_E_BAD_HANDLE);
        EXPECT_EQ(wide_next(Dev(), out, &length), SCAN_E_BAD_HANDLE);
        // The write returns nothing to check, so the byte count after it shows that nothing was
        // kept.
        device_stream_write(Dev(), sizeof out, out, 0);
        EXPECT_EQ(wide_buffered_bytes(Dev()), 0u);
        ASSERT_EQ(wide_open(Dev(), 8, 2), SCAN_OK);
        ASSERT_EQ(wide_close(Dev()), SCAN_OK);
    }
    // A bare record that never went through Open, so no stream can be opened on it.
    device closed = Record();
    EXPECT_EQ(wide_open(&closed, 8, 2), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(wide_open(device_from_handle(2), 8, 2), SCAN_E_BAD_HANDLE) << "slot 2 holds no device";
}

TEST_F(StreamTest, TheDriverHearsTheStreamsStartReadsAndStop) {
    {
        EngineMutexLock lock(INFINITE);
        ASSERT_EQ(wide_open(Dev(), 100, 2), SCAN_OK);
        ASSERT_EQ(wide_open(Dev(), 100, 2), SCAN_OK); // an open stream is closed first
        BYTE out[700];
        DWORD length = sizeof out;
        // The stream is empty, yet the read succeeds and the driver is still told about it.
        ASSERT_EQ(wide_next(Dev(), out, &length), SCAN_OK);
        ASSERT_EQ(wide_close(Dev()), SCAN_OK);
    }
    const std::vector<scan_test_driver_call> controls = Controls();
    ASSERT_EQ(controls.size(), 5u);
    const DWORD expected[] = {CONTROL_STREAM_START, CONTROL_STREAM_STOP, CONTROL_STREAM_START,
                              CONTROL_STREAM_READ, CONTROL_STREAM_STOP};
    for (std::size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(controls[i].pointer, expected[i]) << i;
    // This is the size asked for, not the 0 bytes delivered or the 200 bytes the two buffers can
    // hold.
    EXPECT_EQ(controls[3].engine, 700u) << "a read tells the driver how much is wanted";
}

TEST_F(StreamTest, ClosingTheDeviceStopsTheStreamBeforeTheDriverCloses) {
    {
        EngineMutexLock lock(INFINITE);
        ASSERT_EQ(wide_open(Dev(), 100, 2), SCAN_OK);
    }
    Close(handle_);
    const std::vector<scan_test_driver_call> calls = Calls();
    // Guards the index size() - 2 below, which would wrap around on a shorter list.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].op, DRV_CONTROL);
    EXPECT_EQ(calls[calls.size() - 2].pointer, DWORD(CONTROL_STREAM_STOP));
    EXPECT_EQ(calls.back().op, DRV_CLOSE);
}

// Does nothing because the test compares only its address.
void wave_sink(void*, const BYTE*, DWORD, DWORD, DWORD, DWORD) {}

TEST_F(StreamTest, TheWaveSinkIsHandedToTheDriverThroughThePortSlot) {
    int context = 0;
    EngineMutexLock lock(INFINITE);
    port_slot* port = device_port_slot(Dev());
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(device_wave_interface(Dev(), &wave_sink, &context), SCAN_OK);
    EXPECT_EQ(port->wave_callback, &wave_sink);
    EXPECT_EQ(port->wave_context, &context);
    EXPECT_NE(port->snapshot.wave_callback, 0u) << "the status copy shows a sink is set";
    // A null sink detaches, and the context is cleared with it even though a non-null one is
    // passed here.
    ASSERT_EQ(device_wave_interface(Dev(), nullptr, &context), SCAN_OK);
    EXPECT_EQ(port->wave_callback, nullptr);
    EXPECT_EQ(port->wave_context, nullptr);
    const std::vector<scan_test_driver_call> controls = Controls();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].pointer, DWORD(CONTROL_WAVE_ATTACH));
    EXPECT_EQ(controls[1].pointer, DWORD(CONTROL_WAVE_DETACH));

    // Without a port slot there is nowhere to keep the sink.
    const DWORD slot = Dev()->port_slot;
    Dev()->port_slot = 0;
    EXPECT_EQ(device_wave_interface(Dev(), &wave_sink, &context), SCAN_E_NO_PORT);
    Dev()->port_slot = slot;
}

} // namespace
