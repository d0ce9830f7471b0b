// The audio matrix switcher driven through the exported interface against its emulator on a
// pseudo-terminal: connect and disconnect confirmed by the switcher, and a switcher that does
// not answer (silence, noise, another address) holding the command until it is stopped.
#include "engine/scan_api.h"

#include "testing/audio_matrix_emulator.h"
#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kMatrix = 65;

class AudioMatrix : public RadioTest<AudioMatrixEmulator> {
protected:
    AudioMatrix()
        : RadioTest({kMatrix, 9600, "Matrix"}, [] {
              auto radio = std::make_unique<AudioMatrixEmulator>();
              radio->SetWireBaud(9600);
              return radio;
          }) {}
    std::uint32_t Command(std::uint16_t handle, std::uint8_t action, std::uint8_t input,
                          std::uint8_t output) {
        std::uint8_t command[3] = {action, input, output};
        const std::uint32_t started = scan_device_raw_command(handle, command);
        if (started != 0) return started;
        return scan_device_wait(handle);
    }
};

TEST_F(AudioMatrix, ConnectsAndDisconnectsAsTheSwitcherConfirms) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(Command(handle, 1, 3, 5), 0u);
    Settle();
    EXPECT_EQ(radio_->Route(5), 3);
    EXPECT_EQ(value_of(Status(handle).other_settings_2750[10 + 5]), 3) << "the driver's route table";
    EXPECT_EQ(Command(handle, 2, 0, 5), 0u);
    Settle();
    EXPECT_EQ(radio_->Route(5), 0);
    EXPECT_EQ(Command(handle, 3, 0, 5), 0u);
    Settle();
    EXPECT_EQ(Command(handle, 1, 130, 5), std::uint32_t(SCAN_E_BAD_ARGUMENT));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(AudioMatrix, AnUnconfirmedCommandRepeatsUntilTheWaitEnds) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    for (RadioEmulator::Fault fault : kReplyFaults) {
        SCOPED_TRACE(int(fault));
        radio_->SetFault(fault);
        std::uint8_t command[3] = {1, 4, 6};
        ASSERT_EQ(scan_device_raw_command(handle, command), 0u);
        EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_wait(handle); }, AfterCommands(2)),
                  std::uint32_t(SCAN_E_NOT_IDLE));
        EXPECT_EQ(value_of(Status(handle).other_settings_2750[10 + 6]), 0);
        // The fault stays on past the stop: a repeat still on the line must not be answered
        // with the confirmation the next command waits for.
        EXPECT_EQ(scan_device_stop(handle), 0u);
    }
    radio_->SetAnswerAddress(2);
    radio_->SetFault(RadioEmulator::Fault::none);
    std::uint8_t command[3] = {1, 4, 6};
    ASSERT_EQ(scan_device_raw_command(handle, command), 0u);
    EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_wait(handle); }, AfterCommands(2)),
              std::uint32_t(SCAN_E_NOT_IDLE));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
