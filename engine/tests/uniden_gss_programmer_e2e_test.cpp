// Raw texts sent through the exported interface while an engine runs a GSS scanner in
// pass-through: they go through the engine's programmer, line by line, between its polls.
#include "engine/scan_api.h"

#include "testing/message_sink.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "testing/uniden_gss_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kBcd996t = 104;
constexpr uint16_t kPassThroughProgram = 0x2;
constexpr DWORD kWaitMs = 5000;

class GssProgrammer : public ::testing::Test {
protected:
    void SetUp() override {
        scan_set_product_info(0, 0, 0, 0, 0, 0, 1); // no dialogs from the waits
        radio_ = std::make_unique<UnidenGssEmulator>(kBcd996t);
        std::ofstream(home_.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << radio_->PortPath() << "\n";
    }

    void TearDown() override {
        scan_system_reset();
        for (uint16_t handle = 1; handle <= SCAN_MAX_DEVICES; ++handle)
            scan_api_call(API_CLOSE_DEVICE, handle, 0, nullptr);
        scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
        sink_.Pump();
    }

    // Starts a pass-through engine on the scanner; the handle of the scanner's device once the
    // engine has taken the scanner (it reads the system list inside "PRG" ... "EPG" first).
    uint16_t StartPassThrough() {
        ScanProgramBuilder builder;
        builder.AddSingle(154000000);
        builder.Flags(kPassThroughProgram);
        image_ = std::make_unique<ScanProgramImage>(builder.Build());
        device record;
        std::memset(&record, 0, sizeof record);
        record.Type = kBcd996t;
        record.Baud = 57600;
        record.Dbits = 3;
        record.Sbits = 1;
        std::strncpy(record.PortName, "COM7", sizeof record.PortName);
        const uint32_t engine = scan_create_single_engine_ex(&record, image_->Program(), sink_.Hwnd(), 0);
        sink_.Pump();
        EXPECT_FALSE(scan_status_is_error(engine)) << std::hex << engine;
        engine_ = uint16_t(engine);
        EXPECT_TRUE(radio_->WaitForCommand("PRG", 0, kWaitMs)) << "the engine reads the system list";
        scan_engine status;
        EXPECT_EQ(scan_engine_status(engine_, &status), 0u);
        return status.main_handle;
    }

    // Waits, pumping this thread's messages, until `done` holds or the wait ran out.
    bool WaitUntil(const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kWaitMs)) return false;
            sink_.WaitFor([](const PostedMessage&) { return false; }, 20);
        }
        return true;
    }

    std::vector<std::string> CommandsFrom(std::size_t mark) {
        const std::vector<std::string> all = radio_->Commands();
        return {all.begin() + long(std::min(mark, all.size())), all.end()};
    }

    TemporaryVeltrimHome home_;
    MessageSink sink_;
    std::unique_ptr<UnidenGssEmulator> radio_;
    std::unique_ptr<ScanProgramImage> image_;
    uint16_t engine_ = 0;
};

// The call names no engine, as the memory transfer makes it: the text still goes to the engine
// running the scanner. Queued while the engine reads the system list, it waits for the poll
// cycle, so the list read stays whole; its lines then reach the scanner one after another with
// no poll between them, the scanner's answers are taken as replies, and the polls go on.
TEST_F(GssProgrammer, ARawTextDuringAPassThroughScanReachesTheScannerAndItsRepliesComeBack) {
    const uint16_t device_handle = StartPassThrough();
    ASSERT_NE(device_handle, 0);

    char text[] = "PRG\rSIN,205,,,,1,,,,,,,,,,,,,\rEPG\rVOL,7\rVOL\r";
    ASSERT_EQ(scan_device_raw_command(device_handle, text), 0u);
    // The identification asked "VOL" already: the raw text's last line is the one after "VOL,7".
    ASSERT_TRUE(radio_->WaitForCommand("VOL,7", 0, kWaitMs));
    std::vector<std::string> commands = radio_->Commands();
    const auto set = std::find(commands.begin(), commands.end(), "VOL,7");
    ASSERT_TRUE(radio_->WaitForCommand("VOL", std::size_t(set - commands.begin()), kWaitMs));
    commands = radio_->Commands();
    const std::vector<std::string> list_read = {"PRG",     "QSL",     "CSG",     "SCT",     "SIH",
                                                "TRN,101", "SIN,101", "TRN,205", "SIN,205", "TRN,309",
                                                "SIN,309", "EPG",     "KEY,S,P"};
    const auto listed = std::search(commands.begin(), commands.end(), list_read.begin(), list_read.end());
    ASSERT_NE(listed, commands.end()) << "the raw text did not cut into the list read";
    const std::vector<std::string> raw = {"PRG", "SIN,205,,,,1,,,,,,,,,,,,,", "EPG", "VOL,7", "VOL"};
    EXPECT_NE(std::search(listed + long(list_read.size()), commands.end(), raw.begin(), raw.end()),
              commands.end());
    EXPECT_EQ(radio_->SystemField(205, 4), "1") << "the scanner took the programmed line";
    EXPECT_TRUE(WaitUntil([&] { return scan_device_get_volume(device_handle) == 7; }))
        << "the scanner's answer to the last line reached the device";

    EXPECT_TRUE(radio_->WaitForCommand("GLG", radio_->Commands().size(), kWaitMs)) << "the polls go on";
    EXPECT_EQ(scan_destroy_engine(engine_), 0u);
}

// A text the programmer cannot carry is refused at the call, and the next one still goes out.
TEST_F(GssProgrammer, AnOverlongRawLineIsRefusedAndTheNextTextStillGoesOut) {
    const uint16_t device_handle = StartPassThrough();
    ASSERT_NE(device_handle, 0);

    const std::size_t mark = radio_->Commands().size();
    std::string overlong = "SQL," + std::string(200, '1') + "\r";
    EXPECT_EQ(scan_device_raw_command(device_handle, overlong.data()), SCAN_E_BAD_ARGUMENT);
    char good[] = "SQL,3\r";
    ASSERT_EQ(scan_device_raw_command(device_handle, good), 0u);
    ASSERT_TRUE(radio_->WaitForCommand("SQL,3", mark, kWaitMs));
    for (const std::string& command : CommandsFrom(mark))
        EXPECT_LT(command.size(), 100u) << "nothing of the refused text reached the scanner";
    EXPECT_EQ(scan_destroy_engine(engine_), 0u);
}

} // namespace
