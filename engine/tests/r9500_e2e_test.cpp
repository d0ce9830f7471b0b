// The Icom R9500 driven through the exported interface against an R9500 station on an
// emulated CI-V line (a pseudo-terminal).
#include "engine/scan_api.h"

#include "testing/civ_bus_emulator.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kR9500 = 116;
constexpr std::uint8_t kAddress = 0x72;
// History records a measuring engine logs carry this flag.
constexpr std::uint32_t kMeasurementRecord = 0x100;

class R9500Radio : public RadioTest<CivBusEmulator> {
protected:
    R9500Radio()
        : RadioTest({kR9500, 9600, "ICOM"}, [] { return std::make_unique<CivBusEmulator>(kR9500); }) {}

    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Share = 1;
        return record;
    }

    // The frames the PC sent from `from` on, as hex text.
    std::vector<std::string> FramesFrom(std::size_t from) {
        const std::vector<std::string> all = radio_->Frames();
        return std::vector<std::string>(all.begin() + long(std::min(from, all.size())), all.end());
    }

    static bool Has(const std::vector<std::string>& frames, const std::string& frame) {
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    }
};

TEST_F(R9500Radio, OpensAsksItsIdentityAndSetsItUp) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> frames = radio_->Frames();
    for (const char* frame :
         {"FEFE72E002FD", "FEFE72E00E00FD", "FEFE72E01900FD", "FEFE72E00616FD", "FEFE72E01A050072 01FD",
          "FEFE72E01D0002FD", "FEFE72E01A001218FD", "FEFE72E01A001219FD"}) {
        std::string wanted(frame);
        wanted.erase(std::remove(wanted.begin(), wanted.end(), ' '), wanted.end());
        EXPECT_TRUE(Has(frames, wanted)) << wanted;
    }
    EXPECT_EQ(value_of(Status(handle).driver_state), 0);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R9500Radio, AnotherModelAnsweringKeepsTheOpenAsking) {
    radio_->SetIdentity(kAddress, 0x4A);
    device record = Record();
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); },
                               [&] { return radio_->Frames().size() >= 12; }),
              std::uint32_t(SCAN_E_OPEN_TIMEOUT));
    radio_->SetIdentity(kAddress, kAddress);
    EXPECT_EQ(Open(), 1);
}

TEST_F(R9500Radio, AVfoWriteSendsOnlyWhatDiffersWithToneAndDigitalCode) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);

    scan_vfo_record tune = Vfo(146520000, MOD_FM_N);
    tune.id.system = 4; // CTCSS 88.5 Hz
    tune.id.value = 885;
    std::size_t from = radio_->Frames().size();
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    std::vector<std::string> frames = FramesFrom(from);
    EXPECT_TRUE(Has(frames, "FEFE72E0061601FD")) << "narrow FM";
    EXPECT_TRUE(Has(frames, "FEFE72E0050000524601FD"));
    EXPECT_TRUE(Has(frames, "FEFE72E0164301FD"));
    EXPECT_TRUE(Has(frames, "FEFE72E01B01000885FD"));
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                            [](const std::string& f) { return f.rfind("FEFE72E01B", 0) == 0; }),
              1)
        << "the tone goes once";
    EXPECT_EQ(radio_->Vfo().frequency, 146520000u);
    EXPECT_EQ(radio_->Vfo().mode, MOD_FM_N);
    EXPECT_EQ(radio_->R9500Tone(kAddress), "01000885");

    // The write ends asking the scan function (1D 00), which may still be on its way.
    ASSERT_TRUE(WaitUntil([&] { return Has(FramesFrom(from), "FEFE72E01D00FD"); }, 2000));
    // The same request again finds nothing to send.
    from = radio_->Frames().size();
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(FramesFrom(from).empty()) << ::testing::PrintToString(FramesFrom(from));

    // Another tone of the same kind reaches the radio too.
    tune.id.value = 1000;
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_EQ(radio_->R9500Tone(kAddress), "01001000");

    // A 12-bit digital code goes least significant digit first; no code switches it off.
    tune.id.system = 12;
    tune.id.id_flags = 0x4000;
    tune.id.value = 0xABC;
    from = radio_->Frames().size();
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    frames = FramesFrom(from);
    EXPECT_TRUE(Has(frames, "FEFE72E0165201FD"));
    EXPECT_EQ(radio_->R9500Tone(kAddress), "030C0B0A");
    tune.id.system = 0;
    tune.id.id_flags = 0;
    from = radio_->Frames().size();
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_TRUE(Has(FramesFrom(from), "FEFE72E0165200FD"));

    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 146520000u);
    EXPECT_EQ(value_of(read.modulation), MOD_FM_N);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R9500Radio, MemoriesAndBankNamesGoBothWays) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);

    scan_vfo_record store = Vfo(162550000, MOD_AM, 10, 534);
    store.step = 12500;
    store.id.system = 12;
    store.id.id_flags = 0x8000; // a 16-bit code
    store.id.value = 0x1234;
    std::memcpy(store.info_text, "WEATHER 1", 10);
    ASSERT_EQ(scan_device_mem_write(handle, &store), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    const std::string block = radio_->R9500Block(kAddress, 534);
    ASSERT_EQ(block.size(), 104u);
    EXPECT_EQ(block.substr(0, 16), "0534000000556201") << "number, attribute, frequency";
    EXPECT_EQ(block.substr(56, 16), "0200000004030201") << "the code's digits least significant first";

    scan_vfo_record recall = Vfo(0, 0, 0, 534);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_EQ(value_of(recall.frequency), 162550000u);
    EXPECT_EQ(value_of(recall.modulation), MOD_AM);
    EXPECT_EQ(value_of(recall.step), 12500u);
    EXPECT_EQ(value_of(recall.attenuation), 10);
    EXPECT_EQ(value_of(recall.id.system), 12);
    EXPECT_EQ(value_of(recall.id.value), 0x1234u);
    EXPECT_EQ(std::string(recall.info_text), "WEATHER 1");

    scan_vfo_record empty = Vfo(0, 0, 0, 535);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &empty), 0u);
    Settle();
    EXPECT_EQ(value_of(empty.lockout_counter), 0xFF) << "an empty channel";
    EXPECT_EQ(value_of(empty.frequency), 0u);

    // Memory 534 belongs to bank 5: item 0121 both ways.
    scan_vfo_record bank = Vfo(0, 0, 0, 534);
    std::memcpy(bank.info_text, "AIRBAND~", 9);
    ASSERT_EQ(scan_device_set_bank_name(handle, &bank), 0u);
    Settle();
    EXPECT_EQ(radio_->BankName(121), "AIRBAND ") << "characters past 0x7A go as blanks";
    scan_vfo_record named = Vfo(0, 0, 0, 534);
    ASSERT_EQ(scan_device_get_bank_name(handle, &named), 0u);
    Settle();
    EXPECT_EQ(std::string(named.info_text), "AIRBAND ");
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R9500Radio, AStepSweepMeasuresEachPointAndRefusesAnEmptyBand) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    ExpectSweepOfThreePoints(handle, 120, 120, 1);

    scan_vfo_record sweep = Vfo(145000000);
    sweep.low_limit = 145000000;
    sweep.high_limit = 145000000;
    sweep.step = 12500;
    EXPECT_EQ(scan_spectrum(handle, &sweep), std::uint32_t(SCAN_E_BAD_ARGUMENT));
    sweep.high_limit = 145025000;
    sweep.step = 0;
    EXPECT_EQ(scan_spectrum(handle, &sweep), std::uint32_t(SCAN_E_BAD_ARGUMENT));

    // Three samples an event, wrapping until the break.
    sweep.step = 12500;
    sweep.dwell = 3;
    sweep.lockout_counter = 1;
    sweep.hit_limit = 1;
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_TRUE(WaitUntil([&] { return sink_.Count(WM_SCAN_DEVICE_EVENT) >= 3 + 3; }, 20000));
    EXPECT_EQ(scan_device_break(handle), 0u);
    ASSERT_TRUE(WaitUntil(DriverStateIs(handle, 0), 5000));
    Settle();
    for (const scan_event_record& event : DrainEvents(handle)) {
        EXPECT_EQ(value_of(event.sample_count), 3);
        EXPECT_EQ(value_of(event.signal_sum), value_of(event.frequency) == 145012500u ? 360u : 0u);
    }
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R9500Radio, ARadioScanSweepFollowsTheRadioAndLeavesItScanningOnBreak) {
    radio_->SetSignal(145012500, 150);
    radio_->SetR9500ScanStops(kAddress, {145012500, 146000000});
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);

    scan_vfo_record sweep = Vfo(145000000);
    sweep.low_limit = 145000000;
    sweep.high_limit = 145100000;
    sweep.step = 12500;
    sweep.dwell = 2;
    sweep.hang = 40;
    sweep.hit_limit = 1;
    sweep.flags = 0x08; // follow the radio's own scan
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_TRUE(WaitUntil([&] { return sink_.Count(WM_SCAN_DEVICE_EVENT) >= 2; }, 20000));
    EXPECT_EQ(radio_->R9500Block(kAddress, 1200).substr(6, 10), "0000004501");
    EXPECT_EQ(radio_->R9500Block(kAddress, 1201).substr(6, 10), "0000104501");
    const std::vector<scan_event_record> events = DrainEvents(handle);
    ASSERT_FALSE(events.empty());
    for (const scan_event_record& event : events) {
        EXPECT_EQ(value_of(event.frequency), 145012500u);
        EXPECT_EQ(value_of(event.flags) & 0x08, 0x08);
        EXPECT_EQ(value_of(event.sample_count), 2);
        EXPECT_EQ(value_of(event.signal_sum), 300u);
    }
    EXPECT_EQ(scan_device_break(handle), 0u);
    ASSERT_TRUE(WaitUntil(DriverStateIs(handle, 0), 5000));
    EXPECT_TRUE(radio_->R9500Scanning(kAddress)) << "the end sends nothing to the radio";
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R9500Radio, ASilentRadioScanIsStoppedAndAskedWhereItIs) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record sweep = Vfo(145000000);
    sweep.low_limit = 145000000;
    sweep.high_limit = 145100000;
    sweep.step = 12500;
    sweep.hit_limit = 1;
    sweep.flags = 0x08;
    const std::size_t from = radio_->Frames().size();
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_TRUE(WaitUntil([&] { return Has(FramesFrom(from), "FEFE72E00E02FD"); }, 10000));
    const std::size_t started = radio_->Frames().size();
    ASSERT_TRUE(WaitUntil([&] { return Has(FramesFrom(started), "FEFE72E00E00FD"); }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return Has(FramesFrom(started), "FEFE72E003FD"); }, 5000));
    EXPECT_EQ(scan_device_break(handle), 0u);
    ASSERT_TRUE(WaitUntil(DriverStateIs(handle, 0), 5000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R9500Radio, TheMonitorAsksItsRotationUntilBreak) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::size_t from = radio_->Frames().size();
    ASSERT_EQ(scan_device_monitor(handle, nullptr), 0u);
    // The settings questions first, then squelch, level and the rotation in turn.
    ASSERT_TRUE(WaitUntil(
        [&] { return Has(FramesFrom(from), "FEFE72E011FD") && Has(FramesFrom(from), "FEFE72E01501FD"); },
        20000));
    const std::vector<std::string> frames = FramesFrom(from);
    for (const char* frame : {"FEFE72E01D00FD", "FEFE72E01A03FD", "FEFE72E01A08FD", "FEFE72E01407FD",
                              "FEFE72E01501FD", "FEFE72E01503FD", "FEFE72E01504FD"})
        EXPECT_TRUE(Has(frames, frame)) << frame;
    EXPECT_NE(value_of(Status(handle).driver_state), 0);
    EXPECT_EQ(scan_device_break(handle), 0u);
    ASSERT_TRUE(WaitUntil(DriverStateIs(handle, 0), 5000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R9500Radio, ControlValuesGoWithTheNextSettings) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const struct {
        std::uint32_t value;
        const char* frame; // null: nothing is sent
        std::uint8_t scan_flag;
    } cases[] = {
        {10, "FEFE72E01D0000FD", 0xFF}, // the radio's scan function off
        {9, "FEFE72E01D0002FD", 0x00},  {26, "FEFE72E0165001FD", 0x00},
        {27, "FEFE72E0165000FD", 0x00}, {7, nullptr, 0x00},
    };
    // A write that sent something ends asking the scan function (1D 00); its answer may come
    // after the write, so each step waits for it.
    const char* const asked = "FEFE72E01D00FD";
    scan_vfo_record tune = Vfo(146520000);
    std::size_t from = radio_->Frames().size();
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return Has(FramesFrom(from), asked); }, 2000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(scan_device_control(handle, c.value), 0u);
        from = radio_->Frames().size();
        // The request waits for the next settings the driver sends: an unchanged VFO write.
        ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
        Settle();
        if (c.frame != nullptr) {
            EXPECT_TRUE(WaitUntil(
                [&] { return Has(FramesFrom(from), c.frame) && Has(FramesFrom(from), asked); }, 2000))
                << ::testing::PrintToString(FramesFrom(from));
        } else {
            EXPECT_TRUE(FramesFrom(from).empty()) << ::testing::PrintToString(FramesFrom(from));
        }
        EXPECT_TRUE(WaitUntil([&] { return value_of(Status(handle).live_byte_7) == c.scan_flag; }, 2000))
            << int(value_of(Status(handle).live_byte_7));
    }
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// Volume and squelch as the program sets them (the value itself): each goes to the radio with
// the next settings, and the squelch reads back.
TEST_F(R9500Radio, LevelsSetThroughTheExportsReachTheRadio) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::size_t from = radio_->Frames().size();
    ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"volume", scan_device_set_volume, 40, 0, nullptr, 0},
         {"squelch", scan_device_set_squelch, 30, 0, scan_device_get_squelch, 30}},
        146520000);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Has(FramesFrom(from), "FEFE72E014010040FD") && Has(FramesFrom(from), "FEFE72E014030030FD");
        },
        2000))
        << ::testing::PrintToString(FramesFrom(from));
    EXPECT_EQ(scan_device_get_volume(handle), 40u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A measuring engine: each channel is tuned in FM and measured with level questions (15 03)
// until it has its observations; a closed squelch counts as all of them, at level 0.
TEST_F(R9500Radio, AMeasuringEngineAveragesEachChannelsLevel) {
    ScanProgramBuilder builder;
    builder.Kind(ENGINE_KIND_MEAS);
    const std::uint32_t busy = 460000000;
    const std::uint32_t quiet = 460025000;
    for (std::uint32_t hz : {busy, quiet}) {
        const int channel = builder.AddSingle(hz);
        builder.Channel(channel).template_record.modulation = MOD_AM;
    }
    radio_->SetSignal(busy, 160);
    const ScanProgramImage image = builder.Build();
    device record = Record();
    const std::uint32_t engine = scan_create_single_engine_ex(&record, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;
    engine_command_block per_sample{};
    per_sample.op = ECMD_SET_MEAS_PER_SAMPLE;
    per_sample.arg = 255; // a record per measured sample
    per_sample.index = 3; // observations per sample
    ASSERT_EQ(scan_engine_command(std::uint16_t(engine), &per_sample), 0u);
    engine_command_block unpause{};
    unpause.op = ECMD_UNPAUSE; // a measuring engine starts held
    ASSERT_EQ(scan_engine_command(std::uint16_t(engine), &unpause), 0u);

    std::map<std::uint32_t, scan_history_record> measured;
    const auto start = std::chrono::steady_clock::now();
    while (measured.size() < 2 && SecondsSince(start) < 30.0) {
        sink_.WaitFor(WM_SCAN_HISTORY, 100);
        scan_history_record hit;
        while (scan_get_history(std::uint16_t(engine), &hit) == 0)
            if ((value_of(hit.flags) & kMeasurementRecord) != 0) measured[value_of(hit.frequency)] = hit;
    }
    ASSERT_EQ(measured.size(), 2u);
    const scan_history_record& open = measured[busy];
    EXPECT_EQ(value_of(open.obs_count), 3u);
    EXPECT_EQ(value_of(open.obs_sum), 3u * 160u);
    EXPECT_EQ(value_of(open.min), 160);
    EXPECT_EQ(value_of(open.max), 160);
    const scan_history_record& closed = measured[quiet];
    EXPECT_EQ(value_of(closed.obs_count), 3u) << "a closed squelch stands for every observation";
    EXPECT_EQ(value_of(closed.obs_sum), 0u);
    const std::vector<std::string> frames = radio_->Frames();
    EXPECT_TRUE(Has(frames, "FEFE72E015030102FD")) << "level questions";
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const std::string& f) {
        return f.rfind("FEFE72E00105", 0) == 0;
    })) << "the tune itself is in FM, whatever the channel's mode";
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
}

TEST_F(R9500Radio, AScanFindsTheTwoActiveChannels) {
    ExpectScanHearsTwoOfTenChannels(Record(kR9500), 150);
}

TEST_F(R9500Radio, AVanishedPortFailsTheReadAndTheDeviceReopensOnANewPort) {
    const std::uint16_t handle = ExpectAVanishedPortToFailAndTheDeviceToReopen(
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        std::uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R9500Radio, ReadsThroughSilenceGarbageAndShortAnswersAreGivenUp) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    for (RadioEmulator::Fault fault : kReplyFaults) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        scan_vfo_record read = Vfo(0);
        EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
                  std::uint32_t(SCAN_E_NOT_IDLE));
        radio_->SetFault(RadioEmulator::Fault::none);
        ASSERT_EQ(scan_device_stop(handle), 0u);
        Settle();
    }
    radio_->SetRefuseAll(true);
    scan_vfo_record read = Vfo(0);
    EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
              std::uint32_t(SCAN_E_NOT_IDLE));
    radio_->SetRefuseAll(false);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), radio_->Vfo().frequency);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// A VFO read the radio never answers during a scan is given up after its tries and the scan goes on.
TEST_F(R9500Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        Record(kR9500), 150,
        [](std::uint16_t h) {
            scan_vfo_record read = Vfo(0);
            return scan_device_vfo_read(h, &read);
        },
        3.0, 460000000);
}

} // namespace
