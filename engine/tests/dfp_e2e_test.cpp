// The DFP-1000 direction-finding processor (type 109) driven through the exported interface
// against its emulator on a pseudo-terminal: the open sequence, a settings write, bearings, and
// faults.
#include "engine/scan_api.h"

#include "testing/dfp_emulator.h"
#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class DfpRadio : public RadioTest<DfpEmulator> {
protected:
    DfpRadio()
        : RadioTest({109, 2400, "DFP"}, [] {
              auto radio = std::make_unique<DfpEmulator>();
              radio->SetWireBaud(2400);
              return radio;
          }) {}
    // A write's commands from `from` on. The driver repeats START until a bearing answers it,
    // so on a loaded machine the last write's repeat may come late and one START several times.
    std::vector<std::string> WriteCommands(std::size_t from) {
        std::vector<std::string> commands;
        for (const std::string& command : CommandsFrom(from)) {
            if (command == "START" && (commands.empty() || commands.back() == "START")) continue;
            commands.push_back(command);
        }
        return commands;
    }
};

TEST_F(DfpRadio, OpensWritesSettingsAndReportsBearings) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    const std::vector<std::string> expected = {"MRESET",  "STOP",    "MODEL",   "STATUS",
                                               "BAND=00", "MODE=12", "IFBW=01", "VATN=00",
                                               "GAIN=08", "BAND=01", "START"};
    EXPECT_EQ(radio_->Commands(), expected);

    scan_bearing_record record;
    ASSERT_TRUE(WaitUntil([&] { return bearing_get_data(handle, &record) == 0; }, 3000));
    EXPECT_NEAR(value_of(record.bearing), 90.0f, 0.001f);
    EXPECT_EQ(value_of(record.reading_2), 42.0f);

    // A write of what the processor has sends only STOP and START.
    scan_vfo_record same = Status(handle).current_vfo;
    std::size_t from = radio_->Commands().size();
    ASSERT_EQ(scan_device_vfo_write(handle, &same), 0u);
    // The write returns before its last command is on the wire; wait for it (a loaded machine).
    ASSERT_TRUE(WaitUntil([&] { return radio_->Commands().size() >= from + 2; }, 3000));
    Settle();
    EXPECT_EQ(WriteCommands(from), (std::vector<std::string>{"STOP", "START"}));

    scan_vfo_record gain = same;
    gain.model_byte_93 = 20;
    from = radio_->Commands().size();
    ASSERT_EQ(scan_device_vfo_write(handle, &gain), 0u);
    ASSERT_TRUE(WaitUntil([&] { return radio_->Commands().size() >= from + 3; }, 3000));
    Settle();
    EXPECT_EQ(WriteCommands(from), (std::vector<std::string>{"STOP", "GAIN=03", "START"}));

    radio_->SetVector(4094, 2048);
    ASSERT_TRUE(WaitUntil(
        [&] { return bearing_get_data(handle, &record) == 0 && (value_of(record.flags) & 0x2) != 0; }, 3000))
        << "an out-of-range sample is still queued, marked";
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(DfpRadio, ASilentProcessorIsStoppedWithoutWaiting) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->SetFault(RadioEmulator::Fault::silence);
    scan_vfo_record write = Status(handle).current_vfo;
    write.model_byte_93 = 3;
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_vfo_write(handle, &write); }, AfterCommands(3)),
              std::uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_EQ(scan_device_stop(handle), 0u);
    EXPECT_EQ(value_of(Status(handle).driver_state), 0) << "the stop ends the sequence";
    const std::size_t after_stop = radio_->Commands().size();
    radio_->SetFault(RadioEmulator::Fault::none);
    EXPECT_FALSE(WaitUntil([&] { return radio_->Commands().size() > after_stop; }, 1000))
        << "nothing more is sent";
}

} // namespace
