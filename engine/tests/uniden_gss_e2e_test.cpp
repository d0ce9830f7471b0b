// The GSS scanner driven through the exported interface against its emulator on a
// pseudo-terminal, reached through the configuration's port map as "COM7".
#include "testing/radio_e2e_fixture.h"
#include "testing/scan_program_builder.h"
#include "testing/uniden_gss_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kBcd996t = 104;
constexpr uint8_t kBcd396t = 101;
constexpr DWORD kSystemListRead = 0x100000; // status flags: the scanner's system list is in
constexpr uint16_t kPassThroughProgram = 0x2;

// The block of the extended-data call: the system list.
#pragma pack(push, 1)
struct SystemListBlock {
    uint32_t count;
    uint32_t length;
    uint32_t count_echo;
    uint16_t csg_word;
    void* buffer;
};
struct SystemEntry {
    uint32_t first_value;
    uint32_t own_index;
    uint32_t next_index;
    uint32_t second_value;
    uint8_t spare[4];
    uint8_t flags; // bit 0: locked out
    uint8_t quick_key;
    char name[17];
    uint8_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(SystemEntry) == 40);

class GssScanner : public RadioTest<UnidenGssEmulator> {
protected:
    GssScanner()
        : RadioTest({kBcd996t, 57600, "BCD996T"},
                    [] { return std::make_unique<UnidenGssEmulator>(kBcd996t); }) {}

    uint32_t CreatePassThroughEngine() {
        ScanProgramBuilder builder;
        builder.AddSingle(154000000);
        builder.Flags(kPassThroughProgram);
        image_ = std::make_unique<ScanProgramImage>(builder.Build());
        device record = Record();
        const uint32_t engine = scan_create_single_engine_ex(&record, image_->Program(), sink_.Hwnd(), 0);
        Settle();
        EXPECT_FALSE(scan_status_is_error(engine)) << std::hex << engine;
        return engine;
    }

    // Drains the engine's history until a record `wanted` accepts has come, for up to 10 s.
    bool WaitForHistory(uint32_t engine, const std::function<bool(const scan_history_record&)>& wanted) {
        const auto start = std::chrono::steady_clock::now();
        while (SecondsSince(start) < 10.0) {
            sink_.WaitFor(WM_SCAN_HISTORY, 200);
            scan_history_record hit;
            while (scan_get_history(uint16_t(engine), &hit) == 0)
                if (wanted(hit)) return true;
        }
        return false;
    }

    std::vector<SystemEntry> SystemList(uint16_t device_handle) {
        SystemListBlock block{};
        EXPECT_EQ(scan_device_ext_data(device_handle, &block), 0u);
        std::vector<SystemEntry> entries(block.count);
        block.buffer = entries.data();
        EXPECT_EQ(scan_device_ext_data(device_handle, &block), 0u);
        EXPECT_EQ(block.count_echo, entries.size());
        return entries;
    }

    std::unique_ptr<ScanProgramImage> image_;
};

TEST_F(GssScanner, IdentifiesTunesSweepsAndCloses) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> expected = {"KEY,H,P", "EPG", "MDL", "VER", "ESN",
                                               "STS",     "GLG", "GID", "VOL", "SQL"};
    std::vector<std::string> opening = radio_->Commands();
    opening.resize(std::min(opening.size(), expected.size()));
    EXPECT_EQ(opening, expected);

    scan_vfo_record tune = Vfo(462562500, MOD_AM, 1);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    const RadioEmulator::Channel tuned = radio_->Vfo();
    EXPECT_EQ(tuned.frequency, 462562500u);
    EXPECT_EQ(tuned.mode, MOD_AM);
    EXPECT_TRUE(tuned.attenuator);

    radio_->SetSignal(154012500, 200);
    scan_vfo_record sweep = Vfo(154000000);
    sweep.low_limit = 154000000;
    sweep.high_limit = 154037500; // exclusive: three points
    sweep.step = 12500;
    sweep.dwell = 1;
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    std::vector<scan_event_record> events;
    scan_event_record event;
    while (span_get_data(handle, &event) == 0)
        events.push_back(event);
    ASSERT_EQ(events.size(), 3u);
    const uint32_t expected_frequency[] = {154000000, 154012500, 154025000};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(value_of(events[i].frequency), expected_frequency[i]);
        EXPECT_EQ(value_of(events[i].flags) & 1, i == 1 ? 1 : 0);
        EXPECT_EQ(value_of(events[i].signal_max) > 0, i == 1);
    }

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// The engine hands its steps to the scanner: the system list is read once inside PRG/EPG, the
// scanner's own scan runs, its call becomes a hit that reaches the history; lock-outs queued as
// engine commands are programmed inside one PRG/EPG pair and read back by the next engine.
TEST_F(GssScanner, APassThroughScanFindsTheCallAndProgramsSystems) {
    const uint32_t busy = 154100000;
    radio_->SetScanChannels({154000000, busy, 154200000});
    radio_->SetSignal(busy, 150);
    const uint32_t engine = CreatePassThroughEngine();
    ASSERT_FALSE(scan_status_is_error(engine));

    EXPECT_TRUE(WaitForHistory(
        engine, [&](const scan_history_record& hit) { return value_of(hit.frequency) == busy; }));
    std::vector<std::string> commands = radio_->Commands();
    const std::vector<std::string> list_read = {"PRG",     "QSL",     "CSG",     "SCT",     "SIH",
                                                "TRN,101", "SIN,101", "TRN,205", "SIN,205", "TRN,309",
                                                "SIN,309", "EPG",     "KEY,S,P"};
    const auto at = std::search(commands.begin(), commands.end(), list_read.begin(), list_read.end());
    EXPECT_NE(at, commands.end()) << "the system list is read inside PRG/EPG";

    scan_engine status;
    ASSERT_EQ(scan_engine_status(uint16_t(engine), &status), 0u);
    const uint16_t device_handle = value_of(status.main_handle);
    const std::vector<SystemEntry> before = SystemList(device_handle);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_STREQ(before[1].name, "City Police");
    EXPECT_EQ(value_of(before[1].own_index), 205u);
    EXPECT_EQ(value_of(before[1].next_index), 309u);
    EXPECT_EQ(before[1].flags & 1, 0);

    // Two lock-outs back to back.
    const std::size_t mark = radio_->Commands().size();
    for (int32_t system : {205, 309}) {
        engine_command_block lockout{};
        lockout.op = ECMD_LOCKOUT;
        lockout.arg = 8;
        lockout.id = system;
        lockout.index = 1; // a system
        ASSERT_EQ(scan_engine_command(uint16_t(engine), &lockout), 0u);
    }
    const std::size_t resumed = CommandPosition("KEY,S,P", mark, 5000);
    ASSERT_NE(resumed, std::string::npos);
    commands = radio_->Commands();
    const std::vector<std::string> programmed = {"PRG", "SIN,205,,,,1,,,,,,,,,,,,,",
                                                 "SIN,309,,,,1,,,,,,,,,,,,,", "EPG", "KEY,S,P"};
    EXPECT_NE(
        std::search(commands.begin() + long(mark), commands.end(), programmed.begin(), programmed.end()),
        commands.end());
    EXPECT_EQ(radio_->SystemField(205, 4), "1");
    EXPECT_EQ(radio_->SystemField(309, 4), "1");
    EXPECT_EQ(radio_->SystemField(101, 4), "0");

    // A key sequence with a repeated line.
    engine_command_block keys{};
    keys.op = ECMD_DEVICE_PASSTHROUGH;
    keys.arg = 7;
    keys.index = 3;
    const std::size_t keys_mark = radio_->Commands().size();
    ASSERT_EQ(scan_engine_command(uint16_t(engine), &keys), 0u);
    const std::vector<std::string> sequence = {"KEY,S,P", "KEY,H,P", "KEY,F,H", "KEY,S,P",
                                               "KEY,F,R", "KEY,.,P", "KEY,E,P", "KEY,>,P",
                                               "KEY,>,P", "KEY,>,P", "KEY,E,P"};
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> now = radio_->Commands();
            return std::search(now.begin() + long(keys_mark), now.end(), sequence.begin(), sequence.end()) !=
                   now.end();
        },
        5000));

    // A quick-search lock-out and the custom search groups share one PRG/EPG pair; the groups
    // bring the scanner back to its search with their key sequence.
    engine_command_block quick{};
    quick.op = 42;
    quick.arg = 0;    // clear
    quick.index = 12; // group 1, position 2
    engine_command_block groups{};
    groups.op = 31;
    groups.index = 0x3; // groups 0 and 1 on
    const std::size_t search_mark = radio_->Commands().size();
    ASSERT_EQ(scan_engine_command(uint16_t(engine), &quick), 0u);
    ASSERT_EQ(scan_engine_command(uint16_t(engine), &groups), 0u);
    // Group 1's position 6 is off in the scanner's display of list 1 ("S1:12345*7890").
    const std::string all_on = "1111111111";
    const std::vector<std::string> search = {"PRG",
                                             "QSL," + all_on + ",1211121111," + all_on + "," + all_on + "," +
                                                 all_on + "," + all_on + "," + all_on + "," + all_on + "," +
                                                 all_on + "," + all_on,
                                             "QSL",
                                             "CSG,0011111111",
                                             "EPG",
                                             "KEY,S,P",
                                             "KEY,M,P",
                                             "KEY,>,P",
                                             "KEY,>,P",
                                             "KEY,>,P",
                                             "KEY,E,P",
                                             "KEY,>,P",
                                             "KEY,>,P",
                                             "KEY,E,P"};
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> now = radio_->Commands();
            return std::search(now.begin() + long(search_mark), now.end(), search.begin(), search.end()) !=
                   now.end();
        },
        5000))
        << [&] {
               std::string seen;
               const std::vector<std::string> now = radio_->Commands();
               for (std::size_t i = search_mark; i < now.size(); ++i)
                   seen += now[i] + " | ";
               return seen;
           }();

    // A break ends the poll loop; the next queued command starts it again.
    const auto break_start = std::chrono::steady_clock::now();
    EXPECT_EQ(scan_device_break(device_handle), 0u);
    EXPECT_LT(SecondsSince(break_start), 2.0);
    EXPECT_EQ(value_of(Status(device_handle).driver_state), 0);
    engine_command_block unlock{};
    unlock.op = ECMD_LOCKOUT;
    unlock.arg = 0;
    unlock.id = 309;
    unlock.index = 1;
    const std::size_t unlock_mark = radio_->Commands().size();
    ASSERT_EQ(scan_engine_command(uint16_t(engine), &unlock), 0u);
    EXPECT_NE(CommandPosition("SIN,309,,,,0,,,,,,,,,,,,,", unlock_mark, 3000), std::string::npos);
    EXPECT_NE(CommandPosition("GLG", unlock_mark, 3000), std::string::npos) << "polling again";

    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);

    // The next engine reads the list again and sees the lock-outs.
    const uint32_t again = CreatePassThroughEngine();
    ASSERT_FALSE(scan_status_is_error(again));
    ASSERT_EQ(scan_engine_status(uint16_t(again), &status), 0u);
    const uint16_t again_device = value_of(status.main_handle);
    ASSERT_TRUE(WaitUntil(
        [&] { return (value_of(Status(again_device).status_flags) & kSystemListRead) != 0; }, 5000));
    const std::vector<SystemEntry> after = SystemList(again_device);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].flags & 1, 0);
    EXPECT_EQ(after[1].flags & 1, 1);
    EXPECT_EQ(after[2].flags & 1, 0) << "locked out, then unlocked";
    EXPECT_EQ(scan_destroy_engine(uint16_t(again)), 0u);
}

TEST_F(GssScanner, AScannerWithoutSystemsSkipsTheSystemReads) {
    radio_->ClearSystems();
    const uint32_t engine = CreatePassThroughEngine();
    ASSERT_FALSE(scan_status_is_error(engine));
    const std::size_t resumed = CommandPosition("KEY,S,P", 0, 5000);
    ASSERT_NE(resumed, std::string::npos);
    std::vector<std::string> commands = radio_->Commands();
    commands.resize(resumed + 1);
    const std::vector<std::string> list_read = {"PRG", "QSL", "CSG", "SCT", "SIH", "EPG", "KEY,S,P"};
    EXPECT_TRUE(std::equal(list_read.rbegin(), list_read.rend(), commands.rbegin()));
    scan_engine status;
    ASSERT_EQ(scan_engine_status(uint16_t(engine), &status), 0u);
    EXPECT_TRUE(SystemList(value_of(status.main_handle)).empty());
    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);
}

// A trunked call is followed as a voice hit and logged with its talk group; the scanner's GPS
// sentences reach the device's position block.
// A conventional call shows the names of the channel the scanner holds on its frequency: the
// channel's as the alpha tag (which the program's displays find it by), its group's and its
// system's beside it.
TEST_F(GssScanner, AConventionalCallShowsTheNamesOfItsChannel) {
    const uint32_t busy = 154100000;
    const auto index = [](const std::string& reply) { return reply.substr(reply.find(',') + 1); };
    const std::string system = index(radio_->Program("CSY,CNV,0"));
    radio_->Program("SIN," + system + ",County Fire,1,2,0,1");
    const std::string group = index(radio_->Program("AGC," + system));
    radio_->Program("GIN," + group + ",Fire Dispatch,1,0");
    const std::string channel = index(radio_->Program("ACC," + group));
    radio_->Program("CIN," + channel + ",Fireground,1541000,NFM,0,0,0,0,0,0,0,0,0");
    radio_->SetScanChannels({154000000, busy});
    radio_->SetSignal(busy, 150);
    const uint32_t engine = CreatePassThroughEngine();
    ASSERT_FALSE(scan_status_is_error(engine));
    scan_engine status;
    ASSERT_EQ(scan_engine_status(uint16_t(engine), &status), 0u);
    const uint16_t device_handle = value_of(status.main_handle);
    const auto text = [](const char* field) { return std::string(field, strnlen(field, 16)); };
    EXPECT_TRUE(
        WaitUntil([&] { return text(Status(device_handle).text_1).rfind("Fireground", 0) == 0; }, 10000));
    const device shown = Status(device_handle);
    EXPECT_EQ(text(shown.text_2).rfind("Fire Dispatch", 0), 0u) << text(shown.text_2);
    EXPECT_EQ(text(shown.text_3).rfind("County Fire", 0), 0u) << text(shown.text_3);
    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);
}

TEST_F(GssScanner, ATrunkedCallIsLoggedWithItsTalkGroupAndGpsIsRelayed) {
    const uint32_t voice = 851012500;
    radio_->SetScanChannels({154000000, voice});
    radio_->SetSignal(voice, 180);
    radio_->SetTalkGroup(voice, "4567", "MP25");
    radio_->SetGps(true);
    const uint32_t engine = CreatePassThroughEngine();
    ASSERT_FALSE(scan_status_is_error(engine));

    EXPECT_TRUE(WaitForHistory(engine, [](const scan_history_record& hit) {
        return value_of(hit.id.value) == 4567 && value_of(hit.id.system) == 2;
    })) << "a history record carries the talk group";
    EXPECT_NE(sink_.Count(WM_SCAN_MODE_CHANGED), 0u);

    scan_engine status;
    ASSERT_EQ(scan_engine_status(uint16_t(engine), &status), 0u);
    const uint16_t device_handle = value_of(status.main_handle);
    EXPECT_TRUE(WaitUntil(
        [&] {
            gps_fix fix;
            std::memcpy(&fix, Status(device_handle).driver_area, sizeof fix);
            return value_of(fix.valid) == 255 && value_of(fix.satellites) == 8;
        },
        3000));
    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);
}

// A scanner that stops answering or answers noise: the write ends as a failure within the
// driver's reply waits, and the device serves again once the scanner does. Half replies are
// read as far as they go.
TEST_F(GssScanner, FaultyRepliesEndInAFailureAndTheDeviceRecovers) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    for (RadioEmulator::Fault fault : {RadioEmulator::Fault::silence, RadioEmulator::Fault::garbage}) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        scan_vfo_record tune = Vfo(154000000);
        EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_write(handle, &tune); }),
                  uint32_t(SCAN_E_NOT_IDLE));
        radio_->SetFault(RadioEmulator::Fault::none);
        ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
        Settle();
        EXPECT_EQ(radio_->Vfo().frequency, 154000000u);
    }

    radio_->SetFault(RadioEmulator::Fault::short_reply);
    scan_vfo_record monitor = Vfo(154000000);
    ASSERT_EQ(scan_device_monitor(handle, &monitor), 0u);
    const std::size_t mark = radio_->Commands().size();
    ASSERT_NE(CommandPosition("STS", mark, 3000), std::string::npos);
    EXPECT_EQ(scan_device_break(handle), 0u);
    Settle();
    EXPECT_EQ(value_of(Status(handle).driver_state), 0);
    radio_->SetFault(RadioEmulator::Fault::none);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(GssScanner, AVanishedPortFailsTheWriteAndTheDeviceReopens) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->Vanish();
    ASSERT_TRUE(WaitUntil(ConnectionLost(handle), 5000));
    scan_vfo_record tune = Vfo(155000000);
    EXPECT_EQ(CallOnALostPort([&] { return scan_device_vfo_write(handle, &tune); }),
              uint32_t(SCAN_E_NO_PORT));
    EXPECT_NE(value_of(Status(handle).Flags) & kConnectionLost, 0u);

    NewRadio();
    EXPECT_EQ(scan_reopen_device(handle), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u) << "identification ran again";
    Settle();
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 155000000u);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// Configured as a BCD396T with a BCD996T attached: identification ends at once and the open
// fails with the reason instead of starting over for ever (or running into its time-out).
TEST_F(GssScanner, AnotherModelFailsTheOpenWithWrongType) {
    device record = Record(kBcd396t);
    EXPECT_EQ(scan_open_device_ex(&record, sink_.Hwnd(), 0), uint32_t(SCAN_E_WRONG_TYPE));
    const std::vector<std::string> commands = radio_->Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "MDL"), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "VER"), 0);
}

// Volume and squelch as the program sets them: the value itself, never its address.
TEST_F(GssScanner, LevelsSetThroughTheExportsAsTheProgramMakesThem) {
    const std::uint16_t handle = this->Open();
    ASSERT_EQ(handle, 1);
    this->ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"volume", scan_device_set_volume, 12, 0, scan_device_get_volume, 12},
         {"squelch", scan_device_set_squelch, 5, 0, scan_device_get_squelch, 5}},
        462562500);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
