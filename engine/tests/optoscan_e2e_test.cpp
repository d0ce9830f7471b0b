// The OptoScan and OptoCom boards driven through the exported interface against board
// stations on an emulated CI-V line (a pseudo-terminal).
#include "engine/scan_api.h"

#include "testing/civ_bus_emulator.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks how the Opto driver opens, tunes, monitors, scans, recovers and closes, by calling the
// exported functions and comparing both ends: the frames, switches and memories the emulated board
// holds, and the status the engine reports. The fixture starts with a type 19 board on the line; a
// test for another type swaps the emulator first and then opens a device of that same type. Work
// can still be under way when a call returns, so the tests settle, wait for the device or poll a
// condition before they look at the result.
constexpr std::uint8_t k456 = 4;
constexpr std::uint8_t k535 = 19;
constexpr std::uint8_t k535Unblocked = 20;
constexpr std::uint8_t kOptoCom = 41;
// Selects the board in the emulator's switch, memory and firmware calls. It is the same 80 that
// follows FEFE in the expected frames (CI-V order: FEFE, destination, sender, command, data, FD),
// so the two have to change together.
constexpr std::uint8_t kBoard = 0x80;

class OptoBoard : public RadioTest<CivBusEmulator> {
protected:
    OptoBoard() : RadioTest({k535, 9600, "OPTO"}, [] { return std::make_unique<CivBusEmulator>(k535); }) {}

    // Overrides the base record so that the tests start from one with Share at 1. The shared-port
    // test overwrites that value with 0xFF on its own copy.
    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Share = 1;
        record.ConnectType = connect_type_;
        return record;
    }

    // The pseudo-terminal carries no carrier detect: the board reports its squelch in the
    // status frame that rides with each frequency frame.
    device StatusSquelchRecord(std::uint8_t type = k535) const {
        // Option1 set takes the board out of native mode, which needs Option1 clear. Scans made
        // with this record therefore take another tuning path than the preload scan, which uses
        // the plain record.
        device record = Record(type);
        record.Option1 = 1;
        return record;
    }

    // A board of `type` (firmware major.minor) on a new line.
    void UseBoard(std::uint8_t type, std::uint8_t major = 21, std::uint8_t minor = 17) {
        // The replacement has to come first: the firmware version is set through radio_, which
        // must already be the new emulator. Callers close any open device before they switch
        // boards, and set the version before they open, because the opening sequence depends on
        // it.
        ReplaceRadio(std::make_unique<CivBusEmulator>(type));
        radio_->SetOptoFirmware(kBoard, major, minor);
    }

    // Returns the frames recorded after a mark taken earlier with Frames().size(). The start is
    // clamped to the current size, so a mark of 12 with 10 frames recorded gives an empty list
    // instead of an iterator past the end.
    std::vector<std::string> FramesFrom(std::size_t from) {
        const std::vector<std::string> all = radio_->Frames();
        return std::vector<std::string>(all.begin() + long(std::min(from, all.size())), all.end());
    }

    // Compares whole frames, including the closing FD. Use HasPrefix for frames whose data varies,
    // such as the key exchange.
    static bool Has(const std::vector<std::string>& frames, const std::string& frame) {
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    }
    // rfind with position 0 can match at the start of the string and nowhere else, so a frame that
    // carries the prefix further in does not count.
    static bool HasPrefix(const std::vector<std::string>& frames, const std::string& prefix) {
        return std::any_of(frames.begin(), frames.end(),
                           [&](const std::string& f) { return f.rfind(prefix, 0) == 0; });
    }

    std::uint8_t connect_type_ = 0; // a dial-up line (1) goes through a modem the emulator lacks
};

TEST_F(OptoBoard, EachModelOpensWithItsOwnSequence) {
    // The two type 4 rows differ in firmware alone: 17 stays out of native mode and 21 enters it,
    // which puts one row on either side of the limit of 18.
    const struct {
        std::uint8_t type;
        std::uint8_t major;
        bool switch_0f; // all but the OptoScan456
        bool link;      // the OptoCom's key exchange and stand-alone switch
        bool extended;  // native mode: address 0x80, 9600 baud, Option1 clear (456 from firmware 18)
    } cases[] = {
        {k456, 17, false, false, false},  {k456, 21, false, false, true},
        {k535, 21, true, false, true},    {k535Unblocked, 21, true, false, true},
        {kOptoCom, 21, true, true, true},
    };
    for (const auto& c : cases) {
        // Packs type and firmware into one number for the failure text: type 4 with firmware 17
        // shows as 417, type 41 with firmware 21 as 4121.
        SCOPED_TRACE(int(c.type) * 100 + c.major);
        UseBoard(c.type, c.major);
        const std::uint16_t handle = Open(c.type);
        // Handle 1 is expected in each round because the round before closed its device. A missing
        // close would show up here as a different handle.
        ASSERT_EQ(handle, 1);
        const std::vector<std::string> frames = radio_->Frames();
        EXPECT_TRUE(Has(frames, "FEFE80E07F09FD"));
        EXPECT_TRUE(Has(frames, "FEFE80E07F05FD"));
        EXPECT_TRUE(Has(frames, "FEFE80E07F0DFD")) << "switch 0C off";
        // Compared with the table instead of plainly expected, so a frame sent to a model that
        // should not get it fails as well as a missing one.
        EXPECT_EQ(Has(frames, "FEFE80E07F0FFD"), c.switch_0f);
        EXPECT_EQ(HasPrefix(frames, "FEFE80E07F37"), c.link);
        EXPECT_EQ(Has(frames, "FEFE80E07F1800FD"), c.link);
        EXPECT_FALSE(HasPrefix(frames, "FEFE00E07FD1")) << "no baud command without the guard bytes";
        const device status = Status(handle);
        EXPECT_EQ(value_of(status.control_byte_0), c.extended ? 0xFF : 0);
        EXPECT_EQ(value_of(status.driver_area[0]), c.major);
        EXPECT_EQ(value_of(status.Baud), 9600);
        // The mask keeps bits 1 to 6. The OptoCom sets all six; the other models set bits 4 and 5
        // (0x30) and must leave the rest clear.
        EXPECT_EQ(value_of(status.capability_word) & 0x7E, c.link ? 0x7Eu : 0x30u);
        EXPECT_EQ(scan_close_device(handle), 0u);
    }
}

TEST_F(OptoBoard, ASharedPortNeedsCivModeOrAddress80) {
    // The refused address is tried first. The accepted open that follows must still get handle 1,
    // which shows that the refusal left no handle taken.
    for (const std::uint8_t address : {std::uint8_t(0x81), std::uint8_t(0x80)}) {
        device record = Record(k535);
        record.Share = 0xFF;
        record.Option1 = 0;
        record.Address = address;
        const std::uint32_t result = scan_open_device_ex(&record, sink_.Hwnd(), 0);
        if (address == 0x81) {
            EXPECT_EQ(result, std::uint32_t(SCAN_E_SHARE_NEEDS_CIV));
        } else {
            ASSERT_EQ(result, 1u);
            EXPECT_EQ(scan_close_device(1), 0u);
        }
        Settle();
    }
}

TEST_F(OptoBoard, VfoWriteLowersToTheRasterAndSetsTheSwitches) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    // The frequency lies off the raster on purpose: 145.012 MHz must reach the board as 145.010
    // MHz, rounded down and not to a nearer or higher step.
    scan_vfo_record tune = Vfo(145012000, MOD_AM);
    tune.output2_on = 1; // switch 03 on
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 145010000u);
    EXPECT_EQ(radio_->Vfo().mode, MOD_AM);
    EXPECT_TRUE(radio_->OptoSwitch(kBoard, 0x03));
    EXPECT_TRUE(radio_->OptoSwitch(kBoard, 0x0A));

    // The record passed in holds frequency 0, and the result is looked up in the device status.
    // The status must show the lowered 145.010 MHz that the board holds, not the 145.012 MHz first
    // asked for.
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    const device status = Status(handle);
    EXPECT_EQ(value_of(status.current_vfo.frequency), 145010000u);
    EXPECT_EQ(value_of(status.current_vfo.modulation), MOD_AM);
    EXPECT_EQ(value_of(status.link_control_2) & 0xC0u, 0xC0u) << "both switches mirrored from the status";
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(OptoBoard, OnlyTheOptoComKeepsMemories) {
    UseBoard(kOptoCom);
    const std::uint16_t handle = Open(kOptoCom);
    ASSERT_EQ(handle, 1);
    scan_vfo_record memory = Vfo(460125000, MOD_FM_W);
    memory.channel_number = 42;
    memory.output1_off = 1;
    memory.id.system = 3; // LTR
    ASSERT_EQ(scan_device_mem_write(handle, &memory), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    // The stored text starts with channel 42, followed by the frequency as five BCD bytes, lowest
    // pair first: 460125000 is 04 60 12 50 00, which is stored as 00 50 12 60 04.
    EXPECT_EQ(radio_->OptoMemory(kBoard, 42), "420050126004060103");

    scan_vfo_record read = Vfo(0);
    read.channel_number = 42;
    ASSERT_EQ(scan_device_mem_read(handle, &read), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    device status = Status(handle);
    EXPECT_EQ(value_of(status.current_vfo.frequency), 460125000u);
    EXPECT_EQ(value_of(status.current_vfo.modulation), MOD_FM_W);
    // The flag was written as 1 and comes back as 0xFF, so code that reads it has to test for
    // non-zero and not compare with 1.
    EXPECT_EQ(value_of(status.current_vfo.output1_off), 0xFF);

    // Writing a record with frequency 0 erases the channel: the emulator must hold nothing for
    // channel 42 afterwards, not an entry with a zero frequency.
    scan_vfo_record cleared = Vfo(0);
    cleared.channel_number = 42;
    ASSERT_EQ(scan_device_mem_write(handle, &cleared), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    EXPECT_EQ(radio_->OptoMemory(kBoard, 42), "");
    EXPECT_EQ(scan_close_device(handle), 0u);
    Settle();

    UseBoard(k456);
    const std::uint16_t other = Open(k456);
    ASSERT_EQ(other, 1);
    scan_vfo_record given = Vfo(151000000);
    EXPECT_EQ(scan_device_mem_read(other, &given), std::uint32_t(SCAN_E_NOT_SUPPORTED));
    // Even a refused memory read leaves its mark: the frequency of the given record becomes the
    // current one in the status. A caller cannot take the error to mean that the device state is
    // unchanged.
    EXPECT_EQ(value_of(Status(other).current_vfo.frequency), 151000000u)
        << "the record is taken all the same";
    EXPECT_EQ(scan_close_device(other), 0u);
}

TEST_F(OptoBoard, TheMonitorsSwitch03FollowsTheSquelch) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    // The signal is set before the monitor starts, so the squelch is open from the first readings
    // and switch 03 has to go on. Dropping the level to 0 later must turn it off while the monitor
    // keeps running.
    radio_->SetSignal(155000000, 120);
    scan_vfo_record watch = Vfo(155000000);
    watch.output2_on = 1;
    ASSERT_EQ(scan_device_monitor(handle, &watch), 0u);
    EXPECT_TRUE(WaitUntil([&] { return radio_->OptoSwitch(kBoard, 0x03); }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return value_of(Status(handle).signal) > 0; }, 5000))
        << "the level answers are taken";
    radio_->SetSignal(155000000, 0);
    EXPECT_TRUE(WaitUntil([&] { return !radio_->OptoSwitch(kBoard, 0x03); }, 5000));
    EXPECT_EQ(scan_device_break(handle), 0u);
    // The break call only asks the monitor to stop; the device is closed once the driver state has
    // come back to 0.
    ASSERT_TRUE(WaitUntil(DriverStateIs(handle, 0), 5000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(OptoBoard, ASweepSamplesEachStepBelowTheEndAndRefusesABadRange) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record bad = Vfo(0);
    bad.low_limit = 150000000;
    // Equal limits make an empty range and are refused although the step is good. The second call
    // repairs the range and clears the step, so each refusal has one cause.
    bad.high_limit = 150000000;
    bad.step = 12500;
    EXPECT_EQ(scan_spectrum(handle, &bad), std::uint32_t(SCAN_E_BAD_ARGUMENT));
    bad.high_limit = 150100000;
    bad.step = 0;
    EXPECT_EQ(scan_spectrum(handle, &bad), std::uint32_t(SCAN_E_BAD_ARGUMENT));

    radio_->SetSignal(150025000, 200);
    scan_vfo_record sweep = Vfo(0);
    sweep.low_limit = 150000000;
    // The upper limit is exclusive: with 12.5 kHz steps from 150.000 MHz the points are .0000,
    // .0125, .0250 and .0375, and 150.050 MHz itself is not sampled.
    sweep.high_limit = 150050000;
    sweep.step = 12500;
    sweep.dwell = 1; // one sample per point
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    const std::vector<scan_event_record> events = DrainEvents(handle);
    std::vector<std::uint32_t> points;
    for (const scan_event_record& e : events)
        points.push_back(value_of(e.frequency));
    EXPECT_EQ(points, (std::vector<std::uint32_t>{150000000, 150012500, 150025000, 150037500}));
    // An assertion that ends the test, because the next line indexes up to events[2]. That is the
    // 150.025 MHz point, where the signal was placed; events[0] lies on a silent frequency.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_GT(value_of(events[2].signal_max), value_of(events[0].signal_max));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(OptoBoard, CloseDownEndsRemoteControlOrRestoresStandAloneScanning) {
    const struct {
        std::uint8_t type;
        const char* last;
    } cases[] = {{k535, "FEFE80E07F01FD"}, {kOptoCom, "FEFE80E07FD4FD"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        UseBoard(c.type);
        const std::uint16_t handle = Open(c.type);
        ASSERT_EQ(handle, 1);
        // Marks the end of the opening traffic, so the frames checked below come from the epilog
        // and cannot be ones the open sent. The check also runs before the close, which keeps the
        // close's own frames out.
        const std::size_t before = radio_->Frames().size();
        ASSERT_EQ(scan_device_epilog(handle), 0u);
        ASSERT_EQ(scan_device_wait(handle), 0u);
        Settle();
        const std::vector<std::string> frames = FramesFrom(before);
        EXPECT_TRUE(Has(frames, "FEFE80E07F0AFD"));
        EXPECT_TRUE(Has(frames, "FEFE80E07F04FD"));
        EXPECT_TRUE(Has(frames, c.last));
        EXPECT_EQ(scan_close_device(handle), 0u);
        Settle();
    }
}

TEST_F(OptoBoard, ABoardThatRefusesEverythingKeepsTheOpenAsking) {
    radio_->SetRefuseAll(true);
    device record = Record();
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); },
                               [&] { return radio_->Frames().size() >= 4; }),
              std::uint32_t(SCAN_E_OPEN_TIMEOUT));
    radio_->SetRefuseAll(false);
    Settle();
    // Getting handle 1 shows that the timed-out open released its slot, and that the same board
    // can be opened once it stops refusing.
    EXPECT_EQ(Open(), 1);
}

TEST_F(OptoBoard, AScanWithStatusSquelchFindsTheTwoActiveChannels) {
    ExpectScanHearsTwoOfTenChannels(StatusSquelchRecord(), 150);
}

// In its native mode the board takes each next channel as a preload while it dwells and answers
// nothing to it: the scan goes on by preloads alone, never falling back to remote-on and a
// whole frequency frame for a preload it took as refused.
TEST_F(OptoBoard, ANativeModeScanTunesByPreloadsAlone) {
    std::vector<std::uint32_t> channels;
    const std::uint32_t engine = StartScanOfTenChannels(Record(), 0, &channels);
    ASSERT_FALSE(scan_status_is_error(engine));
    // Counts the preload frames (7F 0E) recorded so far, whatever channel they carry. It takes a
    // fresh copy of the frame list per call, so it can be polled while the scan runs.
    const auto preloads = [this] {
        const std::vector<std::string> frames = radio_->Frames();
        return std::size_t(std::count_if(frames.begin(), frames.end(), [](const std::string& f) {
            return f.rfind("FEFE80E07F0E", 0) == 0;
        }));
    };
    // The first ten preloads let the scan get past its start, where remote-on and whole frequency
    // frames are in place. The marks are taken after that, and the next twenty preloads form the
    // stretch that is judged.
    ASSERT_TRUE(WaitUntil([&] { return preloads() >= 10; }, 10000)) << "the scan preloads";
    const std::size_t from = radio_->Frames().size();
    const std::size_t before = preloads();
    ASSERT_TRUE(WaitUntil([&] { return preloads() >= before + 20; }, 10000));
    const std::vector<std::string> frames = FramesFrom(from);
    // A preload lives five seconds at most; the reload after it is a frequency frame.
    const auto frequency_frames = std::count_if(
        frames.begin(), frames.end(), [](const std::string& f) { return f.rfind("FEFE80E000", 0) == 0; });
    EXPECT_LE(frequency_frames, 1);
    EXPECT_FALSE(HasPrefix(frames, "FEFE80E07F02")) << "no remote-on after a preload";
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
}

TEST_F(OptoBoard, AVanishedPortFailsTheReadAndTheDeviceReopensOnANewPort) {
    const std::uint16_t handle = ExpectAVanishedPortToFailAndTheDeviceToReopen(
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        std::uint32_t(SCAN_E_NOT_IDLE));
    // The helper returns the handle of the reopened device, which is still open and is closed
    // here.
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(OptoBoard, ReadsThroughSilenceGarbageAndShortAnswersAreGivenUp) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    for (RadioEmulator::Fault fault : kReplyFaults) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        scan_vfo_record read = Vfo(0);
        EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
                  std::uint32_t(SCAN_E_NOT_IDLE));
        // The fault is cleared before the stop, so the board answers normally again by the time
        // the device is made ready for the next round. Without the stop, the given-up read would
        // carry over into the next fault.
        radio_->SetFault(RadioEmulator::Fault::none);
        ASSERT_EQ(scan_device_stop(handle), 0u);
        Settle();
    }
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    // Compared with the emulator's own frequency, because this test never tunes. A value left over
    // from a garbled or short answer would differ from it.
    EXPECT_EQ(value_of(Status(handle).current_vfo.frequency), radio_->Vfo().frequency);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A VFO read the board never answers during a scan is given up after its tries and the scan goes on.
TEST_F(OptoBoard, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        StatusSquelchRecord(), 150,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        2.0);
}

// The OptoCom scans with its own status layout: its hits reach the history, and a read it never
// answers during the scan is given up like the OptoScan's.
TEST_F(OptoBoard, AnOptoComScanOutlivesAReadItNeverAnswers) {
    UseBoard(kOptoCom);
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        StatusSquelchRecord(kOptoCom), 150,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        2.0);
}

// The OptoCom, on the same driver with its own reads, gives a read it never answers up the same
// way and reads again once it answers.
TEST_F(OptoBoard, AnOptoComGivesUpAReadItNeverAnswers) {
    UseBoard(kOptoCom);
    const std::uint16_t handle = Open(kOptoCom);
    ASSERT_EQ(handle, 1);
    radio_->SetFault(RadioEmulator::Fault::silence);
    scan_vfo_record read = Vfo(0);
    // Measures real time around the call, to tell the driver giving up after its own tries from
    // the much longer wait time-out; both would end the call.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
              std::uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_LT(SecondsSince(start), 2.0) << "ended by the driver, not by the wait's 10 s time-out";
    radio_->SetFault(RadioEmulator::Fault::none);
    ASSERT_EQ(scan_device_stop(handle), 0u);
    Settle();
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
