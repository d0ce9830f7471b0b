// The DC440/DC442 tone and DTMF decoder boards driven through the exported interface against
// board stations on an emulated CI-V line, alone and as an R9500's tone reader.
#include "engine/scan_api.h"
#include "engine/scan_test_driver.h"

#include "testing/civ_bus_emulator.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Exercises a decoder board on an emulated CI-V line in two set-ups. In the first the board is the
// device the client opens: its open and end sequences, its monitor, and its behaviour under faults
// are checked against the hex frames the emulator logged. In the second an engine scans with a
// receiver and uses the board on the same line to read tones and digits, and another device talks
// through the board. The emulator ties a tone code to a frequency, so a test sets both the signal
// and the board's code there before it expects a result.
constexpr std::uint8_t kDc442 = 12;
constexpr std::uint8_t kR9500 = 116;
// The board's CI-V address, seen in every expected frame. FEFEA0E07F09FD reads as the preamble
// FEFE, the destination A0, the sender E0, the command 7F 09 and the terminator FD.
constexpr std::uint8_t kBoard = 0xA0;

class Dc44xBoard : public RadioTest<CivBusEmulator> {
protected:
    Dc44xBoard()
        : RadioTest({kDc442, 9600, "DC442"}, [] { return std::make_unique<CivBusEmulator>(kDc442); }) {}

    // option1_ is copied into the record when the record is made, so a test has to set it before
    // Open; changing it later does not touch a device that is already open.
    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Share = 1;
        record.Option1 = option1_;
        return record;
    }

    // The start is clamped to the log's length, so a position beyond the end gives an empty list:
    // from 9 with only 4 frames logged returns nothing. One copy of the log supplies both
    // iterators.
    std::vector<std::string> FramesFrom(std::size_t from) {
        const std::vector<std::string> all = radio_->Frames();
        return std::vector<std::string>(all.begin() + long(std::min(from, all.size())), all.end());
    }

    static bool Has(const std::vector<std::string>& frames, const std::string& frame) {
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    }

    std::uint8_t option1_ = 0;
};

TEST_F(Dc44xBoard, OpensAndEndsAsEachBoardWants) {
    // Each row pairs a board id with an option value and the frames expected at the open. Option 2
    // gives a backlight frame ending in 01, option 1 one ending in 00, and option 0 none.
    struct Case {
        char id;
        std::uint8_t option1;
        const char* backlight_at_open; // null: none
        bool remote;                   // board '0' only is switched to remote control
        const char* mode;
    } cases[] = {
        {'0', 2, "FEFEA0E07F3001FD", true, "FEFEA0E00600FD"},
        {'2', 1, "FEFEA0E07F3000FD", false, "FEFEA0E00600FD"},
        {'4', 0, nullptr, false, "FEFEA0E00600FD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A new emulator for each row starts with an empty log, so frames of the previous board
        // cannot satisfy this row. The id is set before the open, which asks for it.
        ReplaceRadio(std::make_unique<CivBusEmulator>(kDc442));
        radio_->SetBoardId(kBoard, c.id);
        option1_ = c.option1;
        const std::uint16_t handle = Open();
        ASSERT_EQ(handle, 1);
        const std::vector<std::string> opened = radio_->Frames();
        EXPECT_TRUE(Has(opened, "FEFEA0E07F09FD"));
        EXPECT_TRUE(Has(opened, "FEFEA0E07F05FD"));
        EXPECT_TRUE(Has(opened, "FEFEA0E07F34FD")) << "DTMF cleared";
        EXPECT_TRUE(Has(opened, c.mode));
        // Guards the null of the last row, from which no std::string may be built.
        if (c.backlight_at_open != nullptr) {
            EXPECT_TRUE(Has(opened, c.backlight_at_open));
        }
        EXPECT_EQ(Has(opened, "FEFEA0E07F02FD"), c.remote);
        EXPECT_EQ(radio_->BoardRemote(kBoard), c.remote);

        // The backlight frame ending in 00 is sent at the open as well for board '2', so the
        // frames of the end have to be separated by their position in the log.
        const std::size_t before = radio_->Frames().size();
        ASSERT_EQ(scan_device_epilog(handle), 0u);
        ASSERT_EQ(scan_device_wait(handle), 0u);
        Settle();
        const std::vector<std::string> ended = FramesFrom(before);
        // Any nonzero option has the end switch the backlight off, while the return from remote
        // control is sent only to board '0', the one that was switched to it.
        EXPECT_EQ(Has(ended, "FEFEA0E07F3000FD"), c.option1 != 0);
        EXPECT_EQ(Has(ended, "FEFEA0E07F01FD"), c.id == '0');
        EXPECT_EQ(scan_close_device(handle), 0u);
    }
}

TEST_F(Dc44xBoard, AnUnknownBoardKeepsTheOpenAsking) {
    radio_->SetBoardId(kBoard, '3');
    device record = Record();
    // The second lambda looks for at least six logged frames, which shows that the open keeps
    // asking rather than stopping at the first strange answer.
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); },
                               [&] { return radio_->Frames().size() >= 6; }),
              std::uint32_t(SCAN_E_OPEN_TIMEOUT));
    // With a known id the open succeeds and gets handle 1, so the open that timed out has not kept
    // that handle.
    radio_->SetBoardId(kBoard, '2');
    EXPECT_EQ(Open(), 1);
}

// Silence, garbage, short and refused answers: the board has no scan of its own, so its end
// sequence is the command a client waits on. It is asked three times and then given up — the
// wait ends on the driver's failure within a second, not on its own time-out — and the next
// end runs through once the board answers.
TEST_F(Dc44xBoard, AnEndTheBoardNeverAnswersIsGivenUpAfterThreeAsks) {
    option1_ = 1; // the end switches the backlight off, which the board answers
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const auto end = [&] { return scan_device_epilog(handle); };
    // Refusal is a separate switch on the emulator, not one of its Fault values, so -1 stands for
    // it in the list and the other numbers are cast back to Fault.
    const auto fault_on = [&](int fault) {
        if (fault < 0)
            radio_->SetRefuseAll(true);
        else
            radio_->SetFault(RadioEmulator::Fault(fault));
    };
    std::vector<int> faults = {-1};
    for (RadioEmulator::Fault fault : kReplyFaults)
        faults.push_back(int(fault));
    for (int fault : faults) {
        SCOPED_TRACE(fault);
        fault_on(fault);
        // Earlier rounds have logged the same frame, so the three asks are counted from this
        // position only.
        const std::size_t from = radio_->Frames().size();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(CallThatTheDriverGivesUp(end), std::uint32_t(SCAN_E_NOT_IDLE));
        EXPECT_LT(SecondsSince(start), 1.5) << "ended by the driver, not by the wait's 10 s time-out";
        EXPECT_EQ(value_of(Status(handle).driver_state), 0) << "no longer asking";
        const std::vector<std::string> asked = FramesFrom(from);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "FEFEA0E07F3000FD"), 3) << "asked three times";
        // Both switches are cleared whichever one was set. The end that then succeeds also leaves
        // the driver idle for the next round.
        radio_->SetRefuseAll(false);
        radio_->SetFault(RadioEmulator::Fault::none);
        EXPECT_EQ(end(), 0u) << "ends once the board answers";
        Settle();
        EXPECT_EQ(value_of(Status(handle).driver_state), 0);
    }
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Dc44xBoard, AVanishedPortFailsTheEndAndTheBoardReopensOnANewPort) {
    option1_ = 1; // the end switches the backlight off, which the board answers
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->Vanish();
    EXPECT_TRUE(WaitUntil(ConnectionLost(handle), 15000));
    EXPECT_EQ(CallOnALostPort([&] { return scan_device_epilog(handle); }), std::uint32_t(SCAN_E_NO_PORT));
    EXPECT_NE(value_of(Status(handle).Flags) & kConnectionLost, 0u);

    NewRadio();
    // The signal and the code are set up on the new emulator before the reopen, so the monitor
    // below has something to read; the code it then reports shows that the reopened board is in
    // use again.
    radio_->SetSignal(145000000, 100);
    radio_->SetBoardCode(kBoard, 145000000, 4, 1318);
    EXPECT_EQ(scan_reopen_device(handle), 0u);
    EXPECT_EQ(scan_device_wait(handle), 0u) << "the open sequence ran again";
    Settle();
    ASSERT_EQ(scan_device_monitor(handle, nullptr), 0u);
    EXPECT_TRUE(WaitUntil([&] { return value_of(Status(handle).current_id.value) == 1318u; }, 5000));
    EXPECT_EQ(scan_device_break(handle), 0u);
    // The break only asks the monitor to stop, so the test waits for the driver's idle state, 0,
    // before it closes the device.
    ASSERT_TRUE(WaitUntil(DriverStateIs(handle, 0), 5000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(Dc44xBoard, TheMonitorHandsOverEachCodeUntilBreak) {
    // The second value is an octal literal: 023 is 19 in decimal, and 19 is what the status has to
    // report.
    const struct {
        char id;
        int kind;
        std::uint32_t value;
    } cases[] = {{'2', 4, 885}, {'0', 5, 023}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ReplaceRadio(std::make_unique<CivBusEmulator>(kDc442));
        radio_->SetBoardId(kBoard, c.id);
        radio_->SetSignal(145000000, 100);
        radio_->SetBoardCode(kBoard, 145000000, c.kind, c.value);
        const std::uint16_t handle = Open();
        ASSERT_EQ(handle, 1);
        ASSERT_EQ(scan_device_monitor(handle, nullptr), 0u);
        // The monitor delivers its code some time after the call returns, so the status is polled.
        EXPECT_TRUE(WaitUntil([&] { return value_of(Status(handle).current_id.value) == c.value; }, 5000));
        EXPECT_EQ(value_of(Status(handle).current_id.system), c.kind);
        EXPECT_EQ(scan_device_break(handle), 0u);
        ASSERT_TRUE(WaitUntil(DriverStateIs(handle, 0), 5000));
        EXPECT_EQ(scan_close_device(handle), 0u);
    }
}

// An R9500 scanning with a DC442 as its tone reader on the same line.
class R9500WithBoard : public RadioTest<CivBusEmulator> {
protected:
    // The receiver's emulator gets the board as a second station, so both answer on one line;
    // StartEngine accordingly sets Share in both records.
    R9500WithBoard()
        : RadioTest({kR9500, 9600, "ICOM"}, [] {
              auto line = std::make_unique<CivBusEmulator>(kR9500);
              line->AddStation(kDc442);
              return line;
          }) {}

    device Reader() const {
        device reader = RadioSession::Record(kDc442);
        reader.Share = 1;
        std::strncpy(reader.radio_name, "DC442", sizeof reader.radio_name);
        return reader;
    }

    // An engine scanning the program with the R9500 and the board as its tone reader.
    std::uint32_t StartEngine(const ScanProgramBuilder& builder) {
        const ScanProgramImage image = builder.Build();
        device radio = Record();
        radio.Share = 1;
        device reader = Reader();
        const std::uint32_t engine =
            scan_create_single_tone_ex(&radio, &reader, image.Program(), sink_.Hwnd(), 0);
        // EXPECT does not leave the function, so a failed status still reaches the caller, whose
        // own ASSERT then ends the test.
        EXPECT_FALSE(scan_status_is_error(engine)) << std::hex << engine;
        return engine;
    }
};

TEST_F(R9500WithBoard, CodedHitsReachTheHistoryAndDigitsTheDtmfQueue) {
    radio_->SetBoardId(kBoard, '4');
    ScanProgramBuilder builder;
    std::vector<std::uint32_t> channels;
    // Channels lie 25 kHz apart from 460 MHz. Index 2 is 460050000 and index 4 is 460100000, the
    // two that get a signal and a tone below.
    for (std::uint32_t i = 0; i < 6; ++i) {
        channels.push_back(460000000 + i * 25000);
        const int channel = builder.AddSingle(channels.back());
        scan_vfo_record& tuning = builder.Channel(channel).template_record;
        tuning.hit_limit = 1;
        tuning.id = ScanId(0xFFFFFFFE, 4); // any CTCSS tone
    }
    radio_->SetSignal(channels[2], 150);
    radio_->SetBoardCode(kBoard, channels[2], 4, 1000);
    radio_->SetSignal(channels[4], 150);
    radio_->SetBoardCode(kBoard, channels[4], 4, 885);
    radio_->SetBoardDtmf(kBoard, channels[4], "159");
    const std::uint32_t engine = StartEngine(builder);
    ASSERT_FALSE(scan_status_is_error(engine));

    // A set, because the scan goes round and may hit the same channel many times before the digits
    // turn up.
    std::set<std::uint32_t> codes;
    std::string digits;
    bool saw_dtmf_message = false;
    const auto start = std::chrono::steady_clock::now();
    while ((codes.size() < 2 || digits.find("159") == std::string::npos) && SecondsSince(start) < 30.0) {
        // The result is ignored: the wait merely paces the loop, for up to 100 ms. Both queues are
        // emptied on every pass, so a record is picked up whether or not a message came with it.
        sink_.WaitFor(WM_SCAN_HISTORY, 100);
        if (sink_.Count(WM_SCAN_DTMF) > 0) saw_dtmf_message = true;
        scan_history_record hit;
        while (scan_get_history(std::uint16_t(engine), &hit) == 0)
            if (value_of(hit.id.system) == 4) codes.insert(value_of(hit.id.value));
        scan_dtmf_record dtmf;
        // The length is bounded because a full digits field need not end in a null. Joining the
        // records lets 159 be found even if it arrives split, such as 1 and then 59.
        while (scan_get_dtmf(std::uint16_t(engine), &dtmf) == 0)
            digits += std::string(dtmf.digits, strnlen(dtmf.digits, sizeof dtmf.digits));
    }
    EXPECT_EQ(codes, (std::set<std::uint32_t>{1000, 885}));
    EXPECT_NE(digits.find("159"), std::string::npos) << digits;
    EXPECT_TRUE(saw_dtmf_message || sink_.Count(WM_SCAN_DTMF) > 0);
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
}

// A device configured to run through the board (here the scriptable driver, a plain text
// link) talks to what sits behind the board's pass-through port while the engine scans. Its
// F9 and FF reach the board as they stand; an FD, which no frame can carry, is dropped.
TEST_F(R9500WithBoard, ADeviceRunsThroughTheBoardWhileItScans) {
    constexpr std::uint8_t kThroughType = 9; // a type with a port and no driver of its own
    radio_->SetBoardId(kBoard, '2');
    // The explicit length of 5 counts o, k, F9, FF and the line feed.
    radio_->SetBoardPassAnswer(kBoard, std::string("ok\xF9\xFF\n", 5));
    ScanProgramBuilder builder;
    const std::uint32_t busy = 460000000;
    builder.AddSingle(busy);
    radio_->SetSignal(busy, 150);
    const std::uint32_t engine = StartEngine(builder);
    ASSERT_FALSE(scan_status_is_error(engine));
    std::uint16_t board = 0;
    // The engine opened the board itself and returned only its own handle, so the board's handle
    // is found by looking for its type among the first ten.
    for (std::uint16_t handle = 1; handle <= 10 && board == 0; ++handle)
        if (value_of(Status(handle).Type) == kDc442) board = handle;
    ASSERT_NE(board, 0);

    // Type 9 has no driver until this call binds the scriptable one, so it comes before the open.
    ASSERT_EQ(scan_test_driver_bind(kThroughType, SCAN_TEST_POOLS_NONE), 0u);
    ASSERT_EQ(scan_test_driver_script(DRV_RAW_COMMAND, 0, 20000), 0u);
    device through;
    std::memset(&through, 0, sizeof through);
    through.Type = kThroughType;
    through.PassThru = 1;
    // The link is given by the board's device handle, so no port or address is set in this record.
    through.host_handle = board;
    std::strncpy(through.radio_name, "Behind the board", sizeof through.radio_name);
    const std::uint32_t handle = scan_open_device_ex(&through, sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(handle)) << std::hex << handle;

    // A hex escape runs on for as long as hex digits follow, so the character after FD matters: Z
    // ends the escape, where an A would have become part of it. Seven bytes are sent and six
    // arrive at the far side.
    const char command[] = "AT\xF9\xFF\xFDZ\n";
    ASSERT_EQ(scan_device_raw_command(std::uint16_t(handle), const_cast<char*>(command)), 0u);
    ASSERT_EQ(scan_device_wait(std::uint16_t(handle)), 0u);
    const device status = Status(std::uint16_t(handle));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(status.line_buffers), 5),
              std::string("ok\xF9\xFF\n", 5));
    EXPECT_EQ(radio_->BoardPassBytes(kBoard), std::string("AT\xF9\xFFZ\n", 6));
    EXPECT_EQ(value_of(status.snapshot.rx_overflow_count), 1u) << "the FD was dropped and counted";

    // The device that runs through the board is closed first, while the engine that opened the
    // board still exists.
    EXPECT_EQ(scan_close_device(std::uint16_t(handle)), 0u);
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
    scan_test_driver_bind(0, SCAN_TEST_POOLS_NONE);
}

} // namespace
