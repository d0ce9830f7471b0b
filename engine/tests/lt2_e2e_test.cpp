// The LT-2 as the second device of an engine scanning an NRD-535 (both on pseudo-terminals):
// while the receiver sits on an active channel the decoder's DTMF digits reach the engine's
// DTMF records and its LTR word the logged hit's ID (system type 3).
#include "engine/scan_api.h"

#include "testing/lt2_emulator.h"
#include "testing/nrd535_emulator.h"
#include "testing/packed_value.h"
#include "testing/radio_e2e_fixture.h"
#include "testing/scan_program_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kNrd535 = 10;
constexpr int kLt2 = 25;

class Lt2Decoder : public RadioTest<Lt2Emulator> {
protected:
    Lt2Decoder()
        : RadioTest({kLt2, 2400, "LT-2", "COM8"}, [] {
              auto decoder = std::make_unique<Lt2Emulator>();
              decoder->SetWireBaud(2400);
              return decoder;
          }) {}
    void SetUp() override {
        RadioTest::SetUp();
        receiver_ = std::make_unique<Nrd535Emulator>();
        receiver_->SetWireBaud(4800);
        std::ofstream(home_.ConfigPath("Veltrim.ini"))
            << "[Ports]\nCOM7=" << receiver_->PortPath() << "\nCOM8=" << radio_->PortPath() << "\n";
    }
    void TearDown() override {
        RadioTest::TearDown();
        receiver_.reset();
    }
    // An engine scanning the NRD-535 over two channels (the second active) with the decoder as
    // its second device; any caller's ID is taken as it comes.
    std::uint32_t StartScanWithTheDecoder() {
        ScanProgramBuilder builder;
        for (std::uint32_t frequency : {14000000u, 14025000u}) {
            const int channel = builder.AddSingle(frequency);
            scan_vfo_record& tuning = builder.Channel(channel).template_record;
            tuning.hit_limit = 1;
            tuning.id = ScanId(0, 0);
        }
        receiver_->SetSignal(14025000, 90);
        const ScanProgramImage image = builder.Build();
        device receiver = Record(kNrd535);
        receiver.Baud = 4800;
        std::strncpy(receiver.PortName, "COM7", sizeof receiver.PortName - 1);
        std::strncpy(receiver.radio_name, "NRD-535",
                     sizeof receiver.radio_name - 1); // another radio than the decoder
        device decoder = Record();
        return scan_create_single_tone_ex(&receiver, &decoder, image.Program(), sink_.Hwnd(), 0);
    }
    std::unique_ptr<Nrd535Emulator> receiver_;
};

TEST_F(Lt2Decoder, HandsDigitsAndTheLtrIdToTheScanningEngine) {
    radio_->SetReport("D5\nL1 05 12 201 07\n");
    const std::uint32_t engine = StartScanWithTheDecoder();
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;

    bool digit = false;
    bool id = false;
    WaitUntil(
        [&] {
            scan_dtmf_record dtmf;
            while (scan_get_dtmf(std::uint16_t(engine), &dtmf) == 0)
                if (std::string(dtmf.digits, strnlen(dtmf.digits, 16)).find('5') != std::string::npos)
                    digit = true;
            scan_history_record hit;
            while (scan_get_history(std::uint16_t(engine), &hit) == 0)
                if (value_of(hit.frequency) == 14025000u &&
                    value_of(hit.id.value) == (0x2000u | 12u << 8 | 201u) && value_of(hit.id.system) == 3)
                    id = true;
            return digit && id;
        },
        30000);
    EXPECT_TRUE(digit) << "a DTMF record with the decoder's digit";
    EXPECT_TRUE(id) << "a hit logged with the decoder's LTR ID";
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
}

// The decoder only listens: it is sent no command, so none can go unanswered. A decoder that
// stays silent holds up neither the scan (the hit is logged without an ID once the receiver's
// tone wait ends) nor a client: every waiting command on it answers at once that it has none.
TEST_F(Lt2Decoder, ASilentDecoderHoldsUpNeitherTheScanNorAClient) {
    radio_->SetFault(RadioEmulator::Fault::silence);
    const std::uint32_t engine = StartScanWithTheDecoder();
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;
    bool hit = false;
    EXPECT_TRUE(WaitUntil(
        [&] {
            scan_history_record record;
            while (scan_get_history(std::uint16_t(engine), &record) == 0)
                if (value_of(record.frequency) == 14025000u) hit = true;
            return hit;
        },
        30000))
        << "the active channel is logged";
    scan_engine status;
    ASSERT_EQ(scan_engine_status(std::uint16_t(engine), &status), 0u);
    const std::uint16_t decoder = std::uint16_t(value_of(status.second_device));
    const auto start = std::chrono::steady_clock::now();
    scan_vfo_record read = Vfo(0);
    EXPECT_EQ(scan_device_vfo_read(decoder, &read), std::uint32_t(SCAN_E_NOT_SUPPORTED));
    scan_vfo_record tune = Vfo(14000000);
    EXPECT_EQ(scan_device_vfo_write(decoder, &tune), std::uint32_t(SCAN_E_NOT_SUPPORTED));
    EXPECT_LT(SecondsSince(start), 0.5) << "answered at once";
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
}

} // namespace
