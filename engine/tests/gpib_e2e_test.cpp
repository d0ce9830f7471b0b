// A GPIB device through the exported interface: opening it makes libengine.so load Halvex from
// its own folder, raw commands travel the pipe to an instrument on the simulated bus and its
// replies come back through the device status, and closing the last one lets Halvex go with
// its hold on the instrument.
#include "engine/scan_api.h"
#include "engine/scan_records.h"
#include "engine/scan_test_driver.h"
#include "gpib/simulated_bus.h"
#include "testing/checkout_paths.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>

namespace {

// A radio type with a port but no driver of its own, served by the scriptable test driver.
constexpr uint8_t kUnbuiltPortType = 9;
constexpr uint8_t kIeee488 = 4;
constexpr uint16_t kAddress = 5;
// How long a raw command waits for its reply; one that gets none ends after this.
constexpr uint32_t kReplyWaitMs = 500;

bool HalvexInProcess() {
    void* library = dlopen(BuildPath(HALVEX_LIBRARY_IN_BUILD).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library) dlclose(library);
    return library != nullptr;
}

class GpibEndToEndTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        setenv("VELTRIM_GPIB_BACKEND", "sim", 1);
        bus_.Reset();
        instrument_ = std::make_shared<gpib::SimulatedInstrument>("Maker,Receiver 5,SN5,1.0");
        bus_.Attach(kAddress, instrument_);
        ASSERT_EQ(scan_test_driver_bind(kUnbuiltPortType, SCAN_TEST_POOLS_NONE), 0u);
        bound_ = true;
        // The open ends once Halvex has connected to the pipe: a command written before that
        // would be lost.
        ASSERT_EQ(scan_test_driver_script(DRV_OPEN, 0, SCAN_TEST_NEVER), 0u);
        ASSERT_EQ(scan_test_driver_script(DRV_RAW_COMMAND, 0, kReplyWaitMs), 0u);
    }
    void TearDown() override {
        if (bound_) scan_test_driver_bind(0, 0);
        unsetenv("VELTRIM_GPIB_BACKEND");
    }

    uint16_t Open() {
        device record;
        std::memset(&record, 0, sizeof record);
        record.Type = kUnbuiltPortType;
        record.ConnectType = kIeee488;
        record.Port = kAddress;
        const uint32_t handle = scan_open_device_ex(&record, 0, 0);
        EXPECT_GE(handle, 1u) << std::hex << handle;
        EXPECT_LE(handle, 10u) << std::hex << handle;
        EXPECT_STREQ(record.PortName, "IEEE-488");
        return uint16_t(handle);
    }

    // Sends `command` as a raw command, waits for it to end and answers the reply line.
    std::string Exchange(uint16_t handle, const char* command) {
        EXPECT_EQ(scan_device_raw_command(handle, const_cast<char*>(command)), 0u) << command;
        EXPECT_EQ(scan_device_wait(handle), 0u) << command;
        device status;
        EXPECT_EQ(scan_device_status(handle, &status), 0u);
        const char* line = reinterpret_cast<const char*>(status.line_buffers);
        return std::string(line, strnlen(line, SCAN_TEST_REPLY_SIZE));
    }

    gpib::SimulatedBus& bus_ = gpib::SimulatedBus::Instance();
    std::shared_ptr<gpib::SimulatedInstrument> instrument_;
    bool bound_ = false;
};

TEST_F(GpibEndToEndTest, OpeningLoadsHalvexFromTheEnginesFolderAndTheLastCloseFreesIt) {
    const uint16_t handle = Open();
    EXPECT_TRUE(HalvexInProcess());

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_FALSE(HalvexInProcess());
    EXPECT_EQ(bus_.OpenDeviceCount(), 0) << "Halvex let go of the instrument";
}

// Queries come back as one reply each; a command that asks nothing is carried out and answers
// nothing, so its raw command ends on the driver's wait with an empty reply line.
TEST_F(GpibEndToEndTest, QueriesReachTheInstrumentAndTheirRepliesComeBackThroughTheEngine) {
    const uint16_t handle = Open();

    EXPECT_EQ(Exchange(handle, "*IDN?\r\n"), "Maker,Receiver 5,SN5,1.0\n");
    EXPECT_EQ(Exchange(handle, "*ESE 32\r\n"), "");
    EXPECT_EQ(instrument_->EventStatusEnable(), 32) << "the command was carried out";
    EXPECT_EQ(Exchange(handle, "*ESE?\r\n"), "32\n") << "and nothing of it was left to read";

    // Two commands in one message reach the instrument as one line of ';'-separated commands.
    EXPECT_EQ(Exchange(handle, "*ESE 4\r\n*ESE?\r\n"), "4\n");
    const auto received = instrument_->Received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().data, "*ESE 4;;*ESE?\r\n"); // CR and LF each become a separator

    // A text longer than the reply line could ever echo is refused before anything is sent.
    const std::string too_long(SCAN_TEST_REPLY_SIZE, 'A');
    const std::size_t sent = instrument_->Received().size();
    EXPECT_EQ(scan_device_raw_command(handle, const_cast<char*>(too_long.c_str())),
              uint32_t(SCAN_E_BAD_ARGUMENT));
    EXPECT_EQ(instrument_->Received().size(), sent);

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_FALSE(HalvexInProcess());
    EXPECT_EQ(bus_.OpenDeviceCount(), 0);
}

} // namespace
