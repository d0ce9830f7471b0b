// The PCR-1000 and PCR-100 driven through the exported interface against their emulator on a
// pseudo-terminal, reached through the configuration's port map as "COM7".
#include "engine/scan_api.h"
#include "win/messages.h"

#include "pcr_e2e_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the PCR-1000 and PCR-100 through the exported functions and checks the text commands
// their emulator received, along with the status the engine reports. Tests that look at one phase
// first note how many commands have arrived and then search from that mark, so earlier traffic
// with the same text does not count. The radio hears commands sent at its own baud rate, which the
// tests of the rate search and the fixed rate rely on. Time comes from an engine clock that a pump
// hook can move ahead, so long time-outs need not pass in real time.
constexpr std::uint8_t kPcr1000 = 38;
constexpr std::uint8_t kPcr100 = 44;

class Pcr1000Radio : public PcrRadio {
protected:
    Pcr1000Radio() : PcrRadio(kPcr1000, 9600, "PCR1000", 9600) {}

    // Searches everything since the radio was created, the opening included. To look at a single
    // phase, use Count or WaitForCommand with a mark.
    bool Sent(const std::string& command) { return Count(command) > 0; }
    // Opens `record`, moving the engine's clock on while the radio has heard nothing at its own
    // rate: the rate search waits 3 s at each rate.
    std::uint32_t OpenSearching(device record) {
        auto last = std::chrono::steady_clock::now();
        SetPumpHook([&] {
            const auto now = std::chrono::steady_clock::now();
            // Moves the engine's clock by 250 ms at most once per 20 ms of real time, so a 3 s
            // wait passes in about 12 skips, or a quarter of a second, while the emulator still
            // gets real time to receive. Once a command has arrived the skipping ends; otherwise
            // the clock could run past the time allowed for the radio's answers.
            if (radio_->Commands().empty() && now - last > std::chrono::milliseconds(20)) {
                clock_.Skip(250);
                last = now;
            }
            MSG msg;
            // The hook has to deliver the waiting window messages itself. A WM_QUIT is taken off
            // the queue and dropped.
            while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
                if (msg.message != WM_QUIT) DispatchMessage(&msg);
            return true;
        });
        const std::uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
        // The hook refers to local variables of this function, so it has to be removed before they
        // go out of scope, whatever the open returned.
        SetPumpHook(nullptr);
        Settle();
        return handle;
    }
};

// The order matters, and so do the repeats: G300 and H1? come once at the start and again around
// the rate change G105, the second H1? after it. G301 comes last, when the link already runs at
// its final rate.
const std::vector<std::string> kPcr1000Setup = {"H101",  "H1?",   "G300",  "GD?",   "J4140",
                                                "J5100", "J5000", "GE?",   "J4501", "J4600",
                                                "J4700", "J4A80", "J4380", "J4080", "ME0000100000000000000",
                                                "JA000", "G300",  "G105",  "H1?",   "G301"};

TEST_F(Pcr1000Radio, OpensAt9600AndMovesTheRadioTo38400) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_TRUE(CameInOrder(kPcr1000Setup));
    // Both ends are checked: the rate the engine reports and the rate the emulated radio is set
    // to. If just one had moved, the link would be dead.
    EXPECT_EQ(value_of(Status(handle).Baud), 38400u);
    EXPECT_EQ(radio_->Baud(), 38400u);
    EXPECT_FALSE(Sent("J8001")) << "the radio reported no DSP unit";

    // 145.5 MHz FM, filter index 2 (which FM does not take: 0).
    scan_vfo_record tune = Vfo(145500000, MOD_FM);
    // The expected command ends in 050200, the same as for an FM channel whose filter was left
    // alone, so index 2 has no effect here. The digits after K0 are the frequency in Hz, padded to
    // ten places: 0145500000.
    tune.bandwidth = 2;
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitForCommand("K00145500000050200"));
    EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 145500000u; }, 2000));
    const std::size_t before_close = radio_->Commands().size();
    EXPECT_EQ(scan_close_device(handle), 0u);
    // The radio may take the last commands some time after the port has sent them.
    EXPECT_TRUE(WaitForCommand("H100", before_close));
    EXPECT_TRUE(CameInOrder({"G300", "H100"}, before_close));
}

TEST_F(Pcr1000Radio, AFixedRateLinkNeverSwitchesTheRate) {
    device record = Record();
    record.Option3 = 0xFF; // "Keep Baud rate at 9600 BPS"
    const std::uint32_t handle = OpenRecord(record);
    ASSERT_EQ(handle, 1u);
    // The three commands that change the rate must all be missing, not just the one for 38400.
    // G301 still has to come, since the set-up is otherwise completed.
    for (const char* rate : {"G103", "G104", "G105"})
        EXPECT_FALSE(Sent(rate)) << rate;
    EXPECT_TRUE(Sent("G301"));
    EXPECT_EQ(value_of(Status(1).Baud), 9600u);
    EXPECT_EQ(radio_->Baud(), 9600u);
    // Lists the bytes that arrived at a rate the radio was not using. A single entry means the
    // port left 9600 baud at some moment, even if it came back before the open ended.
    for (const auto& [baud, count] : radio_->IgnoredBytes())
        ADD_FAILURE() << count << " bytes reached the radio at " << baud << " baud";
}

TEST_F(Pcr1000Radio, ARadioAnsweringOnlyAt38400IsFoundOnTheThirdRate) {
    // The new emulator listens at 38400 from the start, so the first two rates the driver tries
    // get no answer.
    ReplaceRadio(std::make_unique<PcrEmulator>(38400));
    const std::uint32_t handle = OpenSearching(Record());
    ASSERT_EQ(handle, 1u) << std::hex << handle;
    const std::map<unsigned, std::size_t> ignored = radio_->IgnoredBytes();
    // The counts are map lookups, 1 if any bytes came in at that rate and 0 if none did. They show
    // that the driver did send at 9600 and 19200 before it settled.
    EXPECT_GT(ignored.count(9600), 0u) << "tried 9600 first";
    EXPECT_GT(ignored.count(19200), 0u) << "then 19200";
    EXPECT_EQ(value_of(Status(1).Baud), 38400u);
    EXPECT_FALSE(Sent("G105")) << "already at the rate it ends with";
    EXPECT_TRUE(Sent("G301"));
}

TEST_F(Pcr1000Radio, APcr100GetsItsOwnSetUp) {
    device record = Record(kPcr100);
    // The option is switched on for this record so that the set-up has a line output level to
    // send.
    record.Option1 = 0xFF; // "Line output level"
    const std::uint32_t handle = OpenRecord(record);
    ASSERT_EQ(handle, 1u);
    EXPECT_TRUE(CameInOrder({"J4D00", "GE?", "JA101", "JA000", "J4700", "LD82000", "J4380",
                             "ME0000100000000000000", "G300", "G105", "G301"}));
    // Commands of the PCR-1000's set-up that must not reach this model, plus J8001. The list is
    // checked against the whole session, so a late one would be found too.
    for (const char* absent : {"J4080", "J8001", "J5000", "J4501"})
        EXPECT_FALSE(Sent(absent)) << absent;
    scan_vfo_record scope = Vfo(145000000);
    // A model without a band scope answers the scope call with this code, although the record
    // passed in is not null.
    EXPECT_EQ(scan_scope_control(1, &scope), uint32_t(SCAN_E_NULL_BUFFER));
}

TEST_F(Pcr1000Radio, SweepsAndFillsTheBandScope) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    ExpectSweepOfThreePoints(handle, 90, 90);

    scan_vfo_record bad = Vfo(145000000);
    bad.low_limit = 146000000;
    bad.high_limit = 145000000;
    bad.step = 12500;
    EXPECT_EQ(scan_spectrum(handle, &bad), uint32_t(SCAN_E_BAD_ARGUMENT)) << "low edge above high edge";
    // Moves the low edge below the high edge, so the range is valid and the zero step is the one
    // thing left to refuse.
    bad.low_limit = 144000000;
    bad.step = 0;
    EXPECT_EQ(scan_spectrum(handle, &bad), uint32_t(SCAN_E_BAD_ARGUMENT)) << "no step";

    scan_vfo_record scope = Vfo(145000000);
    scope.step = 12500;
    scope.hang = 0x10;
    scope.dwell = 0x20;
    // Success returns the device handle here and not 0, unlike most calls in these tests. Code
    // that treats any non-zero result as an error would misread it.
    EXPECT_EQ(scan_scope_control(handle, &scope), uint32_t(handle));
    // The fields show up in the command: hang 0x10 as 10, dwell 0x20 as 20, then 01 and the step
    // padded to eight digits, 00012500.
    EXPECT_TRUE(WaitForCommand("ME00001102001"
                               "00012500"));
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Waits for the flag and for the last of the 256 points, stored from offset 10 on. The
            // flag alone could be seen while the picture is still partly filled.
            return (value_of(Status(handle).status_word) & 0x20) != 0 &&
                   Status(handle).other_settings_2750[10 + 255] == 255;
        },
        3000));
    const device status = Status(handle);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(status.other_settings_2750[10 + i], i) << "scope point " << i;
}

TEST_F(Pcr1000Radio, TheMonitorPollsAndSendsAVolumeWithinOneCycle) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->SetSignal(145500000, 60);
    scan_vfo_record listen = Vfo(145500000);
    const std::size_t mark = radio_->Commands().size();
    ASSERT_EQ(scan_device_monitor(handle, &listen), 0u);
    // Two I0? polls show that the monitor is cycling before the volume is changed; a volume sent
    // before the first poll would prove nothing about the cycle.
    ASSERT_TRUE(WaitForCommand("I0?", mark, 2));
    const std::size_t before_volume = radio_->Commands().size();
    EXPECT_EQ(scan_device_set_volume(handle, 0x32), 0u);
    EXPECT_TRUE(WaitForCommand("J4032", before_volume, 1, 1000));
    const std::vector<std::string> after = CommandsFrom(before_volume);
    const auto volume = std::find(after.begin(), after.end(), "J4032");
    // Counts the I2? polls between the mark and the volume command. At most one may come first, so
    // the volume is slipped into the running cycle instead of waiting for the monitor to end. The
    // level 0x32 appears as the last two hex digits of J4032.
    EXPECT_LE(std::count(after.begin(), volume, "I2?"), 1) << "within one poll cycle";
    EXPECT_TRUE(WaitUntil([&] { return value_of(Status(handle).signal) == 60; }, 2000));
    EXPECT_EQ(scan_device_break(handle), 0u);
    EXPECT_EQ(scan_device_wait(handle), 0u);
}

TEST_F(Pcr1000Radio, ARawCommandGoesAgainUntilTheRadioAnswers) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::size_t mark = radio_->Commands().size();
    radio_->SetFault(RadioEmulator::Fault::silence);
    char raw[] = "GD?";
    ASSERT_EQ(scan_device_raw_command(handle, raw), 0u);
    // The second GD? after the mark is the repeat, since the call was made once. Ending the
    // silence then lets an answer through, and the wait can return 0.
    ASSERT_TRUE(WaitForCommand("GD?", mark, 2));
    radio_->SetFault(RadioEmulator::Fault::none);
    EXPECT_EQ(scan_device_wait(handle), 0u);
    Settle();
    std::string too_long(600, 'J');
    // Far longer than the driver accepts, it has to be refused as an argument error; none of it
    // may be treated as a command to repeat.
    EXPECT_EQ(scan_device_raw_command(handle, too_long.data()), uint32_t(SCAN_E_BAD_ARGUMENT));
}

TEST_F(Pcr1000Radio, AScanHearsTheActiveChannels) {
    ExpectScanHearsTwoOfTenChannels(Record(), 100);
}

// A radio switched off (and back to 9600 baud) while the scan holds an active channel: the
// watch hook sets it up again and its settings are sent again.
TEST_F(Pcr1000Radio, ARadioThatSwitchesOffWhileScanningIsSetUpAgain) {
    ScanProgramBuilder builder;
    const int channel = builder.AddSingle(460075000);
    scan_vfo_record& tuning = builder.Channel(channel).template_record;
    tuning.hit_limit = 1;
    tuning.id = ScanId(0xFFFFFFFF, 0);
    radio_->SetSignal(460075000, 100);
    const ScanProgramImage image = builder.Build();
    device record = Record();
    const std::uint32_t engine = scan_create_single_engine_ex(&record, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;
    ASSERT_EQ(HearUntil(engine, {460075000}, 30.0).count(460075000), 1u) << "the scan runs";
    // Taken before the radio goes off, so the set-up commands found after it belong to the
    // recovery and not to the first opening.
    const std::size_t mark = radio_->Commands().size();
    radio_->SwitchOff();
    EXPECT_TRUE(sink_.WaitFor(WM_SCAN_RECOVERY_START, 10000).has_value());
    EXPECT_TRUE(sink_.WaitFor(WM_SCAN_RECOVERY_DONE, 20000).has_value());
    EXPECT_TRUE(radio_->PowerOn());
    EXPECT_TRUE(WaitForCommand("K00460075000050200", mark)) << "the channel is sent again";
    // G105 has to appear again because the radio fell back to 9600 baud. The channel comes last:
    // sent before the set-up was complete, it would be lost or overwritten.
    EXPECT_TRUE(CameInOrder({"H101", "G300", "GD?", "G105", "G301", "J4140", "K00460075000050200"}, mark));
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
}

TEST_F(Pcr1000Radio, FaultyRepliesTimeTheOpenOutAndItOpensOnceTheRadioAnswers) {
    for (RadioEmulator::Fault fault : kReplyFaults) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        device record = Record();
        EXPECT_EQ(
            CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); }, AfterCommands(4)),
            uint32_t(SCAN_E_OPEN_TIMEOUT));
        // The value the device count has when no device is open, also expected after a close. A
        // failed open must not leave a device behind.
        EXPECT_EQ(scan_device_count(), 0x0A00u);
        // Puts a fresh emulator without the fault in place, for the next round and, after the last
        // one, for the open that must succeed.
        NewRadio();
    }
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(scan_close_device(1), 0u);
}

TEST_F(Pcr1000Radio, AVanishedPortFailsTheRawCommandAndTheDeviceReopens) {
    const std::uint16_t handle = ExpectAVanishedPortToFailAndTheDeviceToReopen(
        [](std::uint16_t h) {
            char raw[] = "H1?";
            const std::uint32_t status = scan_device_raw_command(h, raw);
            // The lost port may be reported by the call itself or later, while the queued command
            // is carried out, so whichever error comes first is returned.
            return status != 0 ? status : scan_device_wait(h);
        },
        std::uint32_t(SCAN_E_NO_PORT));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// Closing the device of a pulled cable does not wait for the farewell the radio cannot hear: a
// wait would run the pump (which skips the clock past any time-out, so that it ends), and here
// the pump is never run.
TEST_F(Pcr1000Radio, ADeviceWhosePortVanishedClosesWithoutWaiting) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->Vanish();
    // The engine has to notice the loss before the hook is installed. Pumping during that wait is
    // normal and would otherwise be counted against the close.
    ASSERT_TRUE(WaitUntil(ConnectionLost(handle), 15000));
    int pumped = 0;
    SetPumpHook([&] {
        ++pumped;
        clock_.Skip(60000);
        return true;
    });
    EXPECT_EQ(scan_close_device(handle), 0u);
    SetPumpHook(nullptr);
    EXPECT_EQ(pumped, 0);
    EXPECT_EQ(scan_device_count(), 0x0A00u) << "closed";
}

// Volume, squelch and mute as the program sets them: the value itself, never its address.
TEST_F(Pcr1000Radio, LevelsSetThroughTheExportsAsTheProgramMakesThem) {
    const std::uint16_t handle = this->Open();
    ASSERT_EQ(handle, 1);
    this->ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"volume", scan_device_set_volume, 40, 0, nullptr, 0},
         {"squelch", scan_device_set_squelch, 30, 0, scan_device_get_squelch, 30},
         {"mute", scan_device_set_mute, 1, 0, scan_device_get_mute, 0xFF},
         {"unmute", scan_device_set_mute, 0, 0, scan_device_get_mute, 0}},
        145500000);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A VFO read answers from the driver's own record at once, whether the radio answers or not,
// and the scan goes on.
TEST_F(Pcr1000Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioIgnores(
        Record(), 100,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        0u, "", 0, 460000000, 1.0);
}

// A hit held as the window's pause holds it, the radio then tuned by hand to a quiet frequency
// and the scan resumed: the hit is logged on the frequency it was heard on, with its signal, and
// the quiet frequency logs nothing.
TEST_F(Pcr1000Radio, AHitHeldAndTunedAwayIsLoggedWhereItWasHeard) {
    constexpr std::uint32_t kHeard = 10000000;
    constexpr std::uint32_t kQuiet = 12000000;
    constexpr std::uint8_t kLevel = 100;
    ScanProgramBuilder builder;
    builder.Channel(builder.AddSingle(kHeard)).template_record.id = ScanId(0xFFFFFFFF, 0);
    radio_->SetSignal(kHeard, kLevel);
    const ScanProgramImage image = builder.Build();
    device record = Record();
    const std::uint32_t made = scan_create_single_engine_ex(&record, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(made)) << std::hex << made;
    const auto engine = std::uint16_t(made);
    auto status = std::make_unique<scan_engine>();
    // Refreshes the shared status copy and says whether that worked. It has to come first in each
    // condition, so that the fields compared after it are new ones.
    const auto read = [&] { return scan_engine_status(engine, status.get()) == 0; };
    const auto command = [&](std::uint8_t op, std::uint8_t arg = 0) {
        engine_command_block block{};
        block.op = op;
        block.arg = arg;
        return scan_engine_command(engine, &block);
    };

    // Two observations are required so that the hit has a recorded signal before it is held. The
    // quiet frequency has no signal set, so the scan cannot mistake it for a hit.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return read() && value_of(status->mode) == SCAN_MODE_HIT && value_of(status->signal_obs) >= 2;
        },
        20000))
        << "the scan stops on the signal";
    ASSERT_EQ(command(ECMD_SET_MODE, SCAN_MODE_FOLLOW), 0u);
    ASSERT_TRUE(WaitUntil([&] { return read() && value_of(status->mode) == SCAN_MODE_FOLLOW; }, 5000));
    // The tune goes straight to the engine's own radio and not through the engine, as tuning by
    // hand does. The engine has to notice the change from what the radio reports.
    const auto radio = std::uint16_t(value_of(status->main_device));
    scan_vfo_record tune = Vfo(kQuiet);
    ASSERT_EQ(scan_device_vfo_write(radio, &tune), 0u);
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return read() && value_of(status->current.frequency) == kQuiet; }, 5000))
        << "the engine follows the tune";
    // The following step needs this wait: resuming before the engine has seen the closed squelch
    // would not test whether a reading from the quiet frequency gets mixed into the held hit.
    ASSERT_TRUE(WaitUntil([&] { return read() && value_of(status->follow_squelch) == 0; }, 5000))
        << "the paused engine hears the squelch closed on the quiet frequency";
    ASSERT_EQ(command(ECMD_UNPAUSE), 0u);
    ASSERT_EQ(command(ECMD_RESUME), 0u);
    ASSERT_TRUE(WaitUntil([&] { return read() && value_of(status->mode) != SCAN_MODE_FOLLOW; }, 5000));

    std::vector<scan_history_record> logged;
    scan_history_record hit;
    // Reads entries until the call returns non-zero, which ends the history. This has to happen
    // before the engine is destroyed, since the history is fetched by its handle.
    while (scan_get_history(engine, &hit) == 0)
        logged.push_back(hit);
    ASSERT_FALSE(logged.empty()) << "the hit is logged";
    for (const scan_history_record& entry : logged) {
        EXPECT_EQ(value_of(entry.frequency), kHeard);
        EXPECT_GT(value_of(entry.obs_count), 0u);
        EXPECT_EQ(value_of(entry.max), kLevel);
        // The minimum is the sensitive check. Every reading on 10 MHz is 100, so one reading of 0
        // from 12 MHz would pull it down to 0 while the maximum stayed at 100.
        EXPECT_EQ(value_of(entry.min), kLevel) << "no reading of the quiet frequency";
    }
    EXPECT_EQ(scan_destroy_engine(engine), 0u);
}

} // namespace
