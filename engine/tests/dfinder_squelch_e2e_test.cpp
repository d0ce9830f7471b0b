// A direction finder beside a simulated receiver in a scanning engine: the finder, attached as
// the engine's auxiliary device, marks the first bearing after the receiver's squelch opens.
#include "engine/scan_api.h"

#include "testing/dfinder_emulator.h"
#include "testing/message_sink.h"
#include "testing/packed_value.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

class FinderBesideAReceiver : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string config = home_.ConfigPath("Veltrim.ini");
        ASSERT_TRUE(WriteSampleConfiguration(config));
        ASSERT_TRUE(WritePrivateProfileStringA("Ports", "COM7", finder_.PortPath().c_str(), config.c_str()));
        scan_set_product_info(0, 0, 0, 0, 0, 0, 1);
    }
    void TearDown() override {
        scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
        scan_shutdown();
    }

    TemporaryVeltrimHome home_;
    MessageSink sink_;
    DfinderEmulator finder_{74};
};

TEST_F(FinderBesideAReceiver, TheFirstBearingAfterTheSquelchOpensIsMarked) {
    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = 74;
    record.Baud = 2400;
    record.Dbits = 3;
    std::strncpy(record.PortName, "COM7", sizeof record.PortName - 1);
    const uint32_t finder = scan_open_device_ex(&record, sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(finder)) << std::hex << finder;
    sink_.Pump();

    // Weather channels that always carry something, and one that never does between them.
    ScanProgramBuilder builder;
    for (DWORD frequency : {162400000u, 150000000u, 162550000u, 150025000u}) {
        const int channel = builder.AddSingle(frequency, MOD_FM);
        scan_vfo_record& tuning = builder.Channel(channel).template_record;
        tuning.hit_limit = 1;
        tuning.id = ScanId(0xFFFFFFFF, 0);
    }
    const ScanProgramImage image = builder.Build();
    const uint32_t engine = scan_create_single_tone("SIMVHF-1", image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;
    ASSERT_EQ(scan_engine_attach_auxiliary_dev(uint16_t(engine), uint16_t(finder)), 0u);
    finder_.SetBearing(90);

    int marked = 0;
    int unmarked = 0;
    const auto start = std::chrono::steady_clock::now();
    while ((marked < 2 || unmarked < 1) &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < 30.0) {
        sink_.WaitFor(WM_SCAN_BEARING, 200);
        scan_bearing_record bearing;
        while (bearing_get_data(uint16_t(finder), &bearing) == 0)
            ((value_of(bearing.flags) & 0x8) ? marked : unmarked) += 1;
    }
    EXPECT_GE(marked, 2) << "each opening marks the bearing after it";
    EXPECT_GE(unmarked, 1) << "the later bearings of a transmission are not marked";
    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);
    EXPECT_EQ(scan_close_device(uint16_t(finder)), 0u);
}

} // namespace
