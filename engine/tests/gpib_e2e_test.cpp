// A GPIB device through the exported interface: opening it makes libengine.so load Halvex from
// its own folder, and closing the last one lets Halvex go with its hold on the instrument.
#include "engine/scan_api.h"
#include "engine/scan_records.h"
#include "engine/scan_test_driver.h"
#include "gpib/simulated_bus.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>

namespace {

// A radio type without a driver of its own, served by the scriptable test driver.
constexpr uint8_t kUnbuiltPortType = 9;

bool HalvexInProcess() {
    void* library = dlopen(HALVEX_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (library) dlclose(library);
    return library != nullptr;
}

class GpibEndToEndTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        setenv("VELTRIM_GPIB_BACKEND", "sim", 1);
        bus_.Reset();
        bus_.Attach(5, std::make_shared<gpib::SimulatedInstrument>("Maker,Receiver 5,SN5,1.0"));
        if (scan_test_driver_bind(kUnbuiltPortType, SCAN_TEST_POOLS_NONE) != 0)
            GTEST_SKIP() << "the test driver cannot serve a device with a port yet";
        bound_ = true;
    }
    void TearDown() override {
        if (bound_) scan_test_driver_bind(0, 0);
        unsetenv("VELTRIM_GPIB_BACKEND");
    }

    gpib::SimulatedBus& bus_ = gpib::SimulatedBus::Instance();
    bool bound_ = false;
};

TEST_F(GpibEndToEndTest, OpeningLoadsHalvexFromTheEnginesFolderAndTheLastCloseFreesIt) {
    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = kUnbuiltPortType;
    record.ConnectType = 4;
    record.Port = 5;
    const uint32_t handle = scan_open_device_ex(&record, 0, 0);
    ASSERT_GE(handle, 1u);
    ASSERT_LE(handle, 10u);
    EXPECT_STREQ(record.PortName, "IEEE-488");
    EXPECT_TRUE(HalvexInProcess());

    EXPECT_EQ(scan_close_device(uint16_t(handle)), 0u);
    EXPECT_FALSE(HalvexInProcess());
    EXPECT_EQ(bus_.OpenDeviceCount(), 0) << "Halvex let go of the instrument";
}

} // namespace
