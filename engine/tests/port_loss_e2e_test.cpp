// A pulled cable, driven through the exported interface against an R9500 and a DC442 tone
// board sharing one emulated CI-V line (a pseudo-terminal): a loss in the middle of a command
// ends it at once and is told afterwards, and every device on the line hears of every loss.
#include "engine/scan_api.h"

#include "testing/shared_civ_line_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class SharedCivLine : public SharedCivLineTest {
protected:
    // Opens the board on the radio's line, its messages going to `window`.
    std::uint16_t OpenBoard(HWND window) {
        device record = Record(kDc442);
        const std::uint32_t handle = scan_open_device_ex(&record, window, 0);
        Settle();
        EXPECT_FALSE(scan_status_is_error(handle)) << std::hex << handle;
        return std::uint16_t(handle);
    }

    bool Lost(std::uint16_t handle) {
        const DWORD flags = value_of(Status(handle).Flags);
        return (flags & kConnectionLost) != 0 && (flags & kPortOpen) == 0;
    }
};

// The radio falls silent and the cable is pulled while a read waits for its answer: the read
// fails at once rather than on the wait's time-out, and the radio's window hears of the loss
// once the read has answered, so that its client redials. Reopened on a new radio, the device
// reads what the new radio is tuned to.
TEST_F(SharedCivLine, ALossDuringAReadEndsItAndIsToldOnceAfterIt) {
    const std::uint16_t radio = Open();
    ASSERT_EQ(radio, 1);
    sink_.Clear();
    radio_->SetFault(RadioEmulator::Fault::silence);
    const std::size_t before = radio_->Commands().size();
    std::thread puller([&] {
        radio_->WaitForCommands(before + 1, 15000); // the read's question is on the wire
        radio_->Vanish();
    });
    scan_vfo_record read = Vfo(0);
    EXPECT_EQ(CallOnALostPort([&] { return scan_device_vfo_read(radio, &read); }),
              std::uint32_t(SCAN_E_NOT_IDLE));
    puller.join();
    EXPECT_TRUE(Lost(radio));
    Settle();
    EXPECT_EQ(sink_.Count(WM_SCAN_LINK_LOST), 1u) << "the window redials on it";

    NewRadio();
    radio_->SetVfo({146520000, MOD_FM, false});
    ASSERT_EQ(scan_reopen_device(radio), 0u);
    ASSERT_EQ(scan_device_wait(radio), 0u) << "the open sequence ran again";
    Settle();
    read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(radio, &read), 0u);
    EXPECT_EQ(value_of(read.frequency), 146520000u) << "answered by the new radio";
    EXPECT_EQ(sink_.Count(WM_SCAN_LINK_LOST), 1u);
    EXPECT_EQ(scan_close_device(radio), 0u);
}

// Radio and board each hear of each loss once, and neither reports an open port while the line
// is gone; a reopen through the board brings the line back for the radio too, which then talks
// to the new radio; the second loss is told to both again. Both then close without waiting for
// a farewell nobody can hear.
TEST_F(SharedCivLine, EveryDeviceOnTheLineHearsOfEachLossAndTheReopenOfEitherServesBoth) {
    MessageSink board_window;
    const std::uint16_t radio = Open();
    const std::uint16_t board = OpenBoard(board_window.Hwnd());
    ASSERT_EQ(radio, 1);
    ASSERT_EQ(board, 2);
    sink_.Clear();
    board_window.Clear();

    for (std::size_t loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE(loss);
        radio_->Vanish();
        ASSERT_TRUE(WaitUntil([&] { return Lost(radio) && Lost(board); }, 15000));
        // Pumping this thread's queue serves both windows.
        EXPECT_TRUE(WaitUntil(
            [&] {
                return sink_.Count(WM_SCAN_LINK_LOST) >= loss &&
                       board_window.Count(WM_SCAN_LINK_LOST) >= loss;
            },
            5000));
        Settle();
        EXPECT_EQ(sink_.Count(WM_SCAN_LINK_LOST), loss);
        EXPECT_EQ(board_window.Count(WM_SCAN_LINK_LOST), loss);
        if (loss == 2) break;

        NewRadio();
        radio_->SetVfo({146520000, MOD_FM, false});
        ASSERT_EQ(scan_reopen_device(board), 0u);
        ASSERT_EQ(scan_device_wait(board), 0u) << "the board's open sequence ran on the new line";
        Settle();
        EXPECT_FALSE(Lost(radio));
        EXPECT_NE(value_of(Status(radio).Flags) & kPortOpen, 0u);
        scan_vfo_record read = Vfo(0);
        ASSERT_EQ(scan_device_vfo_read(radio, &read), 0u);
        EXPECT_EQ(value_of(read.frequency), 146520000u) << "answered by the new radio";
        Settle();
    }

    // Held clock: a farewell waited for would wait out its time-out, and fail the call.
    EXPECT_EQ(CallOnALostPort([&] {
                  EXPECT_EQ(scan_close_device(board), 0u);
                  return scan_close_device(radio);
              }),
              0u)
        << "no farewell was waited for";
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

} // namespace
