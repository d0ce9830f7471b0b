// A Uniden Trunk Tracker scanner (BC785D, radio type 70) driven through the exported interface
// against its emulator on a pseudo-terminal, reached through the configuration's port map as
// "COM7": the start-up handshake, tuning and reading back, a memory programmed through the
// keypad, and an engine that lets the scanner scan by itself and follows it.
#include "testing/scan_program_builder.h"
#include "testing/uniden_tt_scanner_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kPassThroughProgram = 0x2;

class UnidenTtScanner : public UnidenTtScannerTest {
protected:
    // Waits for the engine's next history record.
    bool NextHit(uint16_t engine, scan_history_record* hit, double timeout_s = 8.0) {
        const auto start = std::chrono::steady_clock::now();
        while (SecondsSince(start) < timeout_s) {
            if (scan_get_history(engine, hit) == 0) return true;
            sink_.WaitFor(WM_SCAN_HISTORY, 100);
        }
        return false;
    }
    // Waits until the engine is in a hit (a trunked call's is a voice hit). A test holds each
    // call on the air until then: on a busy machine the engine may find a call late, and a call
    // of fixed length would be over (or too short to log) first.
    bool WaitForHit(uint16_t engine) {
        return WaitUntil(
            [&] {
                scan_engine during;
                if (scan_engine_status(engine, &during) != 0) return false;
                const auto mode = value_of(during.mode);
                return mode == SCAN_MODE_HIT || mode == SCAN_MODE_VOICE_HIT;
            },
            20000);
    }
};

TEST_F(UnidenTtScanner, HandshakeTuneReadBackAndAMemoryProgrammedThroughTheKeypad) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    // A command the emulator answered after the driver's reply time-out (its thread starved on a
    // busy machine) is sent again, and an unanswered first mode query is followed by a scan key
    // before it: the handshake is judged without those repeats.
    std::vector<std::string> opening;
    for (const std::string& command : radio_->Commands()) {
        if (!opening.empty() && command == opening.back()) continue;
        if (opening == std::vector<std::string>{"MD"} && command == "KEY01") {
            opening.clear();
            continue;
        }
        opening.push_back(command);
    }
    const std::vector<std::string> handshake = {"MD", "SI", "MUA", "MD", "RIF", "QUF", "MD"};
    ASSERT_GE(opening.size(), handshake.size());
    EXPECT_EQ(std::vector<std::string>(opening.begin(), opening.begin() + long(handshake.size())), handshake)
        << ::testing::PrintToString(radio_->Commands());

    scan_vfo_record tune = Vfo(851012500);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 851012500u);
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 851012500u);

    // A trunked channel in bank 2 (memories 101-200): program mode, bank key, then the memory.
    scan_vfo_record store = Vfo(851025000, MOD_FM, 0, 105);
    store.flags = 0x80;
    store.id.system = 2;
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    EXPECT_TRUE(WaitForCommand("KEY13H"));
    EXPECT_TRUE(WaitForCommand("KEY02 2"));
    const UnidenTtEmulator::Memory stored = radio_->MemoryAt(105);
    EXPECT_EQ(stored.frequency, 851025000u);
    EXPECT_TRUE(stored.trunked);
    EXPECT_EQ(radio_->CurrentBank(), 1);

    scan_vfo_record recall = Vfo(0, MOD_FM, 0, 105);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_EQ(value_of(recall.frequency), 851025000u);
    EXPECT_EQ(value_of(recall.flags) & 0x80, 0x80);
    EXPECT_EQ(value_of(recall.channel_number), 105);

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// The scanner scans by itself; the engine follows it. A call on a trunked channel reaches the
// history with its talk-group ID, a conventional transmission with its program channel once
// the channel's hit timer has resumed the scan, and
// the engine's commands and raw texts reach the scanner as keys and lines.
TEST_F(UnidenTtScanner, APassThroughScanReportsTheScannersHitsAndMirrorsCommands) {
    radio_->SetMemory(1, {460100000, false, 0});
    radio_->SetMemory(2, {154445000, false, 0});
    radio_->SetMemory(3, {851012500, true, 0});
    radio_->SetMemory(4, {462550000, false, 0});

    ScanProgramBuilder builder;
    builder.Flags(kPassThroughProgram);
    const int trunked = builder.AddSingle(851012500);
    builder.Channel(trunked).template_record.channel_number = 3;
    builder.Channel(trunked).template_record.channel_tag = 77;
    builder.Channel(trunked).tone_hang_ms = 100;
    const int conventional = builder.AddSingle(154445000);
    builder.Channel(conventional).template_record.channel_number = 2;
    builder.Channel(conventional).template_record.channel_tag = 55;
    builder.Channel(conventional).template_record.hit_limit = 1; // s: the hit timer resumes the scan
    const ScanProgramImage image = builder.Build();

    // The engine binds the scanner and starts it scanning.
    radio_->HoldManual();
    device record = Record();
    const uint32_t engine = scan_create_single_engine_ex(&record, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;
    const uint16_t engine_handle = uint16_t(engine);
    ASSERT_TRUE(WaitForCommand("KEY01"));
    EXPECT_TRUE(WaitForCommand("IDN"));

    // Each hit is dated when it began, as the journal files and lists it by.
    const auto startedWithin = [](const scan_history_record& hit, uint32_t from, uint32_t to) {
        return value_of(hit.start_time) >= from && value_of(hit.start_time) <= to &&
               value_of(hit.start_precise) != 0;
    };
    uint32_t before_hit = 0;
    scan_get_time(&before_hit);
    radio_->Transmit(851012500, "012345", 800, UnidenTtEmulator::kHeld);
    EXPECT_TRUE(WaitForHit(engine_handle)) << "the engine never found the trunked call";
    radio_->ReleaseCalls();
    scan_history_record hit;
    ASSERT_TRUE(NextHit(engine_handle, &hit));
    uint32_t after_hit = 0;
    scan_get_time(&after_hit);
    EXPECT_EQ(value_of(hit.frequency), 851012500u);
    EXPECT_EQ(value_of(hit.id.value), 12345u) << "the talk group the scanner reported";
    EXPECT_EQ(value_of(hit.tag), 77);
    EXPECT_GE(value_of(hit.air_ms), 500u);
    EXPECT_TRUE(startedWithin(hit, before_hit, after_hit)) << value_of(hit.start_time);

    // A hit out of a quiet scan is timed from its own start, not from the end of the last one.
    // The call lasts until the channel's hit timer ends it with a scan key.
    const uint32_t after_first_hit = scan_timer_read();
    const std::size_t before_second = radio_->Commands().size();
    radio_->Transmit(154445000, "", 5000, UnidenTtEmulator::kHeld);
    ASSERT_TRUE(WaitForHit(engine_handle)) << "the engine never found the conventional call";
    scan_engine during;
    ASSERT_EQ(scan_engine_status(engine_handle, &during), 0u);
    EXPECT_GT(int32_t(value_of(during.hit_start_tick) - after_first_hit), 0);
    ASSERT_TRUE(NextHit(engine_handle, &hit, 20.0));
    scan_get_time(&after_hit);
    EXPECT_EQ(value_of(hit.frequency), 154445000u);
    EXPECT_TRUE(startedWithin(hit, before_hit, after_hit)) << value_of(hit.start_time);
    EXPECT_EQ(value_of(hit.tag), 55) << "found in the program by frequency and memory";
    EXPECT_EQ(value_of(hit.flags) & 0x1, 0x1u) << "ended by the channel's hit timer";
    EXPECT_TRUE(WaitForCommand("KEY00", before_second)) << "the timer resumed the scanner's scan";
    radio_->ReleaseCalls();

    scan_engine status;
    ASSERT_EQ(scan_engine_status(engine_handle, &status), 0u);
    const uint16_t device_handle = value_of(status.main_handle);
    const std::size_t before = radio_->Commands().size();
    engine_command_block key{};
    key.op = ECMD_DEVICE_PASSTHROUGH;
    key.arg = 14;
    key.index = 5;
    EXPECT_EQ(scan_engine_command(engine_handle, &key), 0u);
    EXPECT_TRUE(WaitForCommand("KEY02 5", before));
    char text[] = "TA C 003\rTA B A\r";
    EXPECT_EQ(scan_device_raw_command(device_handle, text), 0u);
    EXPECT_TRUE(WaitForCommand("TA C 003", before));
    EXPECT_TRUE(WaitForCommand("TA B A", before)) << "the second line follows the first";

    // A tune while the engine runs the scanner: the engine follows the operator (mode 7) and
    // the scanner is put in manual mode on the frequency.
    scan_vfo_record follow = Vfo(462550000);
    EXPECT_EQ(scan_api_call(API_VFO_WRITE, device_handle, 0, &follow), 0u);
    EXPECT_TRUE(WaitForCommand("MA000", before));
    EXPECT_TRUE(WaitForCommand("KEY07", before));
    EXPECT_TRUE(WaitForCommand("RF04625500", before));
    ASSERT_EQ(scan_engine_status(engine_handle, &status), 0u);
    EXPECT_EQ(value_of(status.mode), SCAN_MODE_FOLLOW);
    EXPECT_EQ(radio_->Vfo().frequency, 462550000u);

    EXPECT_EQ(scan_destroy_engine(engine_handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// A scanner the engine takes while it scans (as it does again after a memory transfer) is left
// to scan: a scan key would end the call it may have stopped on. A bank of the scan list comes
// to the engine as one list, whose entries carry their memories' own tags: a hit on any of
// them names its memory, not the bank.
TEST_F(UnidenTtScanner, TheEngineTakesAScanningScannerWithoutKeysAndNamesTheMemoriesOfABank) {
    radio_->SetMemory(1, {460100000, false, 0});
    radio_->SetMemory(2, {154445000, false, 0});
    ScanProgramBuilder builder;
    builder.Flags(kPassThroughProgram);
    const int bank = builder.AddTokenChannel(TokenList()
                                                 .Tag(21)
                                                 .Frequency(460100000)
                                                 .ChannelNumber(1)
                                                 .Yield()
                                                 .Tag(22)
                                                 .Frequency(154445000)
                                                 .ChannelNumber(2)
                                                 .Yield()
                                                 .End());
    // The list's own record is its first entry's, under the bank's tag.
    builder.Channel(bank).template_record.frequency = 460100000;
    builder.Channel(bank).template_record.channel_number = 1;
    builder.Channel(bank).template_record.channel_tag = 9;
    const ScanProgramImage image = builder.Build();

    device record = Record();
    const uint32_t engine = scan_create_single_engine_ex(&record, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;
    const uint16_t engine_handle = uint16_t(engine);
    ASSERT_TRUE(WaitForCommand("DMN"));
    const std::size_t started = radio_->Commands().size();
    // A mode query the emulator answered late (its thread starved on a busy machine) makes the
    // driver key the scanner before its model query: keys are judged from that query on.
    const std::size_t asked = CommandPosition("SI", 0, 15000);
    ASSERT_NE(asked, std::string::npos);
    ASSERT_TRUE(WaitForCommand("SB", started)) << "the engine polls the scanner";

    const struct {
        uint32_t frequency;
        int32_t tag;
    } calls[] = {{154445000, 22}, {460100000, 21}};
    for (const auto& call : calls) {
        // On the air until the engine's polls have found the conventional call.
        radio_->Transmit(call.frequency, "", 1500, UnidenTtEmulator::kHeld);
        EXPECT_TRUE(WaitForHit(engine_handle)) << call.frequency;
        radio_->ReleaseCalls();
        scan_history_record hit;
        ASSERT_TRUE(NextHit(engine_handle, &hit)) << call.frequency;
        EXPECT_EQ(value_of(hit.frequency), call.frequency);
        EXPECT_EQ(value_of(hit.tag), call.tag) << call.frequency;
        EXPECT_EQ(value_of(hit.flags) & 0x200000, 0u) << "found in the program: " << call.frequency;
    }
    const std::vector<std::string> heard = radio_->Commands();
    for (std::size_t i = asked; i < heard.size(); ++i)
        EXPECT_TRUE(heard[i] != "KEY00" && heard[i] != "KEY01") << "a key reached the scanning scanner";

    EXPECT_EQ(scan_destroy_engine(engine_handle), 0u);
}

} // namespace
