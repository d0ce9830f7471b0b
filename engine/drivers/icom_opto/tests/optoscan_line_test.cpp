// OptoScan535 and OptoCom boards driven through the engine's interface on a fake serial port,
// for what travels on the modem lines: carrier-detect squelch, RTS switching to a preloaded
// channel, and the OptoCom's raw control-channel streams behind DTR, which the trunk watch
// reports and the control-channel scan modes follow; and an OptoCom behind a modem.
#include "core/scan_history.h"
#include "core/scan_trunk_modes.h"
#include "drivers/icom_opto/optoscan_decode.h"

#include "testing/optoscan_line_emulator.h"
#include "testing/optoscan_stream_encoder.h"
#include "testing/radio_e2e_fixture.h"
#include "testing/scan_program_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kOptoScan535 = 19;

class OptoScanLine : public RadioTest<OptoScanLineEmulator> {
protected:
    OptoScanLine()
        : RadioTest({kOptoScan535, 9600, "OPTO"}, [] { return std::make_unique<OptoScanLineEmulator>(); }) {}
    void SetUp() override {
        RadioTest::SetUp();
        MapPort(radio_->DevicePath());
    }
    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Signal = 1; // carrier detect
        return record;
    }
};

TEST_F(OptoScanLine, AScanHearsCarrierDetectAndSwitchesToPreloadedChannelsByRts) {
    ExpectScanHearsTwoOfTenChannels(Record(), 1);
    EXPECT_GT(radio_->FastSwitches(), 0) << "preloaded channels are reached by an RTS toggle";
    EXPECT_LT(radio_->FrequencyFrames(), int(radio_->Tunes().size())) << "fewer frequency frames than tunes";
}

class OptoComLine : public RadioTest<OptoScanLineEmulator> {
protected:
    OptoComLine()
        : RadioTest({41, 9600, "OPTOCOM"},
                    [] { return std::make_unique<OptoScanLineEmulator>("optoscan", true); }) {}
    void SetUp() override {
        RadioTest::SetUp();
        MapPort(radio_->DevicePath());
        // Linked statically, the trunk-following modes are installed only when asked for.
        scan_trunk_modes_register();
    }
    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Signal = 1;
        return record;
    }

    // Waits for the history record of a call on `frequency`; its record, or a zero one.
    scan_history_record CallLogged(std::uint32_t engine, std::uint32_t frequency) {
        scan_history_record call{};
        WaitUntil(
            [&] {
                scan_history_record hit;
                while (scan_get_history(std::uint16_t(engine), &hit) == 0)
                    if (value_of(hit.frequency) == frequency) call = hit;
                return value_of(call.frequency) == frequency;
            },
            20000);
        return call;
    }
};

TEST_F(OptoComLine, ATrunkWatchQueuesTheControlChannelWordsUntilBreakAndNoiseGivesNone) {
    std::vector<std::uint8_t> words = optoscan_stream::MotorolaStream(0x2345, 0x064);
    // Line noise between the words: bytes of every value, sync bytes among them.
    std::uint32_t state = 0x2545F491;
    for (int i = 0; i < 200; ++i) {
        state = state * 1664525u + 1013904223u;
        words.push_back(i % 25 == 0 ? 0xAC : std::uint8_t(state >> 24));
    }
    const std::vector<std::uint8_t> second = optoscan_stream::MotorolaStream(0x4560, 0x30F, {9});
    words.insert(words.end(), second.begin(), second.end());
    radio_->SetStreamWords(words);
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record watch = Vfo(851012500);
    watch.id.system = 2;
    ASSERT_EQ(scan_trunk_watch(handle, &watch), 0u);
    std::set<std::uint32_t> addresses;
    bool corrected = false;
    EXPECT_TRUE(WaitUntil(
        [&] {
            scan_event_record event;
            while (scan_trunk_data(handle, &event) == 0) {
                addresses.insert(value_of(event.frequency));
                if (value_of(event.frequency) == 0x4560) corrected = value_of(event.sample_count) == 1;
            }
            return addresses.size() >= 2;
        },
        10000));
    EXPECT_EQ(addresses, (std::set<std::uint32_t>{0x2345, 0x4560})) << "no word made of noise";
    EXPECT_TRUE(corrected) << "the wrong bit of the second word is mended";
    EXPECT_EQ(scan_device_break(handle), 0u);
    ASSERT_TRUE(WaitUntil(DriverStateIs(handle, 0), 5000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(OptoComLine, AControlChannelScanFollowsAGrantOfAListedTalkGroupAndLogsTheCall) {
    constexpr std::uint32_t kControl = 851012500;
    constexpr std::uint32_t kVoice = 853512500; // channel 100 of the standard band plan
    constexpr std::uint16_t kGroup = 0x2340;
    // A grant of an unlisted group to channel 101, then one of the listed group to channel 100.
    std::vector<std::uint8_t> words = optoscan_stream::MotorolaStream(0x5670, 101);
    const std::vector<std::uint8_t> listed = optoscan_stream::MotorolaStream(kGroup | 0x5, 100);
    words.insert(words.end(), listed.begin(), listed.end());
    radio_->SetStreamWords(words);
    radio_->SetSignal(kControl, 1);
    radio_->SetSignal(kVoice, 1);
    radio_->SetTalkGroup(kVoice, kGroup);

    ScanProgramBuilder builder;
    const int trunk =
        builder.AddTokenChannel(TokenList().IdSystem(2).Frequency(kControl).ChannelNumber(0).Yield().End());
    builder.Channel(trunk).chan_flags = 0x800;  // only the talk groups of its list
    builder.Channel(trunk).required_system = 2; // Motorola Type II
    builder.SetIdList(trunk, {ScanId(kGroup, 2)});
    const ScanProgramImage image = builder.Build();
    device record = Record();
    record.ToneWait = 1000; // how long a voice channel may take to confirm its talk group
    // The board decodes its own control channel: it is the engine's decoder as well.
    const std::uint32_t engine =
        scan_create_single_tone_ex(&record, &record, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;

    const auto tuned_to = [&](std::uint32_t hz, std::size_t from) {
        const std::vector<std::uint32_t> tunes = radio_->Tunes();
        return std::find(tunes.begin() + long(std::min(from, tunes.size())), tunes.end(), hz) != tunes.end();
    };
    ASSERT_TRUE(WaitUntil([&] { return tuned_to(kVoice, 0); }, 15000)) << "the grant is followed";
    EXPECT_GT(radio_->StreamRepeats(), 0) << "the grant came from the control channel's stream";
    EXPECT_FALSE(tuned_to(optoscan_motorola_channel_frequency(101, 0, nullptr), 0)) << "an unlisted group";
    const std::vector<std::uint32_t> tunes = radio_->Tunes();
    const auto voice = std::find(tunes.begin(), tunes.end(), kVoice);
    EXPECT_NE(std::find(tunes.begin(), voice, kControl), voice) << "the control channel came first";

    // The voice channel's own report confirms the talk group: the call holds.
    scan_engine status;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return scan_engine_status(std::uint16_t(engine), &status) == 0 &&
                   value_of(status.mode) == SCAN_MODE_VOICE_HIT &&
                   value_of(status.current_id.value) == kGroup;
        },
        5000));
    EXPECT_EQ(value_of(status.current.frequency), kVoice);
    // The call lasts for three more of the board's reports.
    const int reports = radio_->TalkGroupReports();
    EXPECT_TRUE(WaitUntil([&] { return radio_->TalkGroupReports() >= reports + 3; }, 5000));

    // The call ends: it is logged with its group, and the scan is back on the control channel.
    const std::size_t after_voice = radio_->Tunes().size();
    radio_->SetSignal(kVoice, 0);
    const scan_history_record call = CallLogged(engine, kVoice);
    EXPECT_EQ(value_of(call.frequency), kVoice);
    EXPECT_EQ(value_of(call.id.value), kGroup);
    EXPECT_TRUE(WaitUntil([&] { return tuned_to(kControl, after_voice); }, 15000));
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(OptoComLine, AnEdacsScanFollowsAGrantToItsLogicalChannelUntilTheVoiceChannelCarriesData) {
    constexpr std::uint32_t kControl = 851012500;
    constexpr std::uint32_t kVoice1 = 851512500;
    constexpr std::uint32_t kVoice2 = 852012500;
    constexpr std::uint16_t kGroup = 500;
    // Group 500 assigned to logical channel 3 (the list's channel number 2); the same data
    // reaches the voice channel once its call is over.
    radio_->SetStreamWords(optoscan_stream::EdacsStream(0x0EC00000 | 3 << 15 | kGroup, 0x0123456));
    for (std::uint32_t hz : {kControl, kVoice2})
        radio_->SetSignal(hz, 1);

    ScanProgramBuilder builder;
    const int trunk = builder.AddTokenChannel(TokenList()
                                                  .IdSystem(6)
                                                  .Frequency(kControl)
                                                  .ChannelNumber(0)
                                                  .Yield()
                                                  .Frequency(kVoice1)
                                                  .ChannelNumber(1)
                                                  .Yield()
                                                  .Frequency(kVoice2)
                                                  .ChannelNumber(2)
                                                  .Yield()
                                                  .End());
    builder.Channel(trunk).chan_flags = 0x800;
    builder.Channel(trunk).required_system = 6; // EDACS
    builder.SetIdList(trunk, {ScanId(kGroup, 6)});
    const ScanProgramImage image = builder.Build();
    device record = Record();
    record.ToneWait = 1000;
    const std::uint32_t engine =
        scan_create_single_tone_ex(&record, &record, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;

    const scan_history_record call = CallLogged(engine, kVoice2);
    EXPECT_EQ(value_of(call.frequency), kVoice2);
    EXPECT_EQ(value_of(call.id.value), kGroup);
    EXPECT_EQ(value_of(call.id.system), 6);
    EXPECT_NE(value_of(call.flags) & HIT_FLAG_CALL_END_2, 0u) << "ended by the data on the voice channel";
    const std::vector<std::uint32_t> tunes = radio_->Tunes();
    EXPECT_EQ(std::count(tunes.begin(), tunes.end(), kVoice1), 0) << "only the granted channel";
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
}

TEST_F(OptoComLine, AnEdacsTrunkWatchReportsEachFrameWithItsBitsMendedAndOneEventPerDottingRun) {
    constexpr std::uint32_t kFirst = 0x0EC181F4; // group 500 assigned to channel 3
    constexpr std::uint32_t kSecond = 0x0123456;
    constexpr std::uint32_t kGood = 0x80000000;
    // Dotting, a straight frame, then an inverted one with a wrong bit in two of its first
    // message's three copies.
    std::vector<std::uint8_t> words = optoscan_stream::EdacsStream(kFirst, kSecond, false, {}, true);
    const std::vector<std::uint8_t> mended = optoscan_stream::EdacsStream(kFirst, kSecond, true, {20});
    words.insert(words.end(), mended.begin(), mended.end());
    radio_->SetStreamWords(words);
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record watch = Vfo(851012500);
    watch.id.system = 6; // EDACS
    ASSERT_EQ(scan_trunk_watch(handle, &watch), 0u);

    int straight = 0;
    int repaired = 0;
    int events = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            scan_event_record event;
            while (scan_trunk_data(handle, &event) == 0) {
                ++events;
                if (value_of(event.frequency) != (kGood | kFirst) ||
                    value_of(event.signal_sum) != (kGood | kSecond))
                    continue;
                if (value_of(event.sample_count) == 0) ++straight;
                if (value_of(event.sample_count) == 1) ++repaired;
            }
            return straight >= 2 && repaired >= 2;
        },
        15000))
        << straight << " straight, " << repaired << " repaired";
    // Per repeat: the dotting run, then each frame's first and second message.
    EXPECT_LE(events, 5 * radio_->StreamRepeats()) << "the dotting run is reported once";
    EXPECT_EQ(scan_device_break(handle), 0u);
    ASSERT_TRUE(WaitUntil(DriverStateIs(handle, 0), 5000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(OptoComLine, BehindAModemTheOptoComOpensAt9600AndGetsNoBaudCommand) {
    radio_->UseModem();
    device record = Record();
    record.ConnectType = CONNECT_DIAL_UP;
    record.Baud = 19200; // the board behind a modem only works at 9600
    std::strncpy(record.ModemDial, "5551234", sizeof record.ModemDial - 1);
    std::strncpy(record.ModemReset, "AT&F0", sizeof record.ModemReset - 1);
    std::strncpy(record.ModemInit, "ATX4", sizeof record.ModemInit - 1);
    record.ModemRetry = 1;
    record.ModemConnectLimit = 10;
    const std::uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
    Settle();
    ASSERT_EQ(handle, 1u) << std::hex << handle;
    const std::vector<std::string> dialogue = radio_->ModemLines();
    EXPECT_NE(std::find(dialogue.begin(), dialogue.end(), "ATDT5551234"), dialogue.end());

    const std::vector<std::string> frames = radio_->Frames();
    const auto sent = [&](const std::string& body) {
        return std::find(frames.begin(), frames.end(), body) != frames.end();
    };
    EXPECT_TRUE(sent(std::string("\x80\xE0\x7F\x09", 4))) << "the open sequence reached the board";
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const std::string& f) {
        return f.size() > 3 && BYTE(f[3]) == 0x37;
    })) << "the link key is agreed";
    EXPECT_FALSE(std::any_of(frames.begin(), frames.end(), [](const std::string& f) {
        return f.size() > 3 && BYTE(f[3]) == 0xD1;
    })) << "no baud command";
    const device status = Status(1);
    EXPECT_EQ(value_of(status.Baud), 9600);
    EXPECT_EQ(value_of(status.Option1), 0xFF);
    EXPECT_EQ(value_of(status.Option2), 0xFF);
    EXPECT_EQ(value_of(radio_->PortSpeed()), 9600u);

    scan_vfo_record tune = Vfo(460125000);
    ASSERT_EQ(scan_device_vfo_write(1, &tune), 0u);
    Settle();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::uint32_t> tunes = radio_->Tunes();
            return !tunes.empty() && tunes.back() == 460125000u;
        },
        5000));
    EXPECT_EQ(scan_close_device(1), 0u);
}

} // namespace
