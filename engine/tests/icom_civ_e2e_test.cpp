// The Icom CI-V receivers driven through the exported interface against stations on an
// emulated CI-V line (a pseudo-terminal), reached through the configuration's port map.
#include "engine/scan_api.h"

#include "icom_civ_e2e_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

TEST_F(IcomRadio, EveryModelOpensAndClosesAndTheRefusedOnesDoNot) {
    for (std::uint8_t type : {kR7000, kR7100, kR7100A, kR9000, kIc706, kR8500, kR10, kR20, kR75}) {
        SCOPED_TRACE(int(type));
        ReplaceRadio(std::make_unique<CivBusEmulator>(type));
        const std::uint16_t handle = Open(type);
        ASSERT_EQ(handle, 1);
        EXPECT_EQ(value_of(Status(handle).driver_state), 0);
        EXPECT_EQ(scan_close_device(handle), 0u);
        EXPECT_EQ(scan_device_count(), 0x0A00u);
    }
    signal_ = 0;
    device record = Record(kR7000);
    EXPECT_EQ(scan_open_device_ex(&record, sink_.Hwnd(), 0), std::uint32_t(SCAN_E_SCAN_STOP_INPUT));
    record = Record(kRefused);
    EXPECT_EQ(scan_open_device_ex(&record, sink_.Hwnd(), 0), std::uint32_t(SCAN_E_WRONG_TYPE));
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(R8500Radio, WritesReadsStoresRecallsAndNamesBanksThenRestoresTheRadio) {
    radio_->SetVfo({120000000, MOD_AM, false});
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);

    const std::size_t before = radio_->Frames().size();
    const std::size_t done_before = sink_.Count(WM_SCAN_DEVICE_DONE);
    scan_vfo_record tune = Vfo(146520000, MOD_FM_N);
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 146520000u);
    EXPECT_EQ(radio_->Vfo().mode, MOD_FM_N);
    const std::vector<std::string> frames = radio_->Frames();
    ASSERT_GE(frames.size(), before + 2);
    EXPECT_EQ(frames[before], "FEFE4AE0060502FD") << "the mode first";
    EXPECT_EQ(frames[before + 1], "FEFE4AE0050000524601FD") << "then the frequency";
    EXPECT_EQ(sink_.Count(WM_SCAN_DEVICE_DONE), done_before + 1) << "one done for the write";

    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 146520000u);
    EXPECT_EQ(value_of(read.modulation), MOD_FM_N);

    scan_vfo_record store = Vfo(162550000, MOD_AM, 0, 1025);
    store.step = 12500;
    std::memcpy(store.info_text, "WX ONE", 7);
    ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
    Settle();
    ASSERT_TRUE(radio_->Memory(1025).has_value());
    EXPECT_EQ(radio_->Memory(1025)->frequency, 162550000u);
    scan_vfo_record recall = Vfo(0, 0, 0, 1025);
    ASSERT_EQ(scan_device_mem_to_vfo(handle, &recall), 0u);
    Settle();
    EXPECT_EQ(value_of(recall.frequency), 162550000u);
    EXPECT_EQ(value_of(recall.modulation), MOD_AM);
    EXPECT_EQ(value_of(recall.step), 12500u);
    EXPECT_EQ(std::string(recall.info_text, 6), "WX ONE");
    ASSERT_NO_FATAL_FAILURE(ExpectAnEmptyMemory(handle, 1026));

    scan_vfo_record bank = Vfo(0, 0, 0, 3000);
    std::memcpy(bank.info_text, "AIR~\x7F", 6);
    ASSERT_EQ(scan_device_set_bank_name(handle, &bank), 0u);
    Settle();
    EXPECT_EQ(radio_->BankName(3), "AIR  ") << "characters past 0x7A go as blanks";
    scan_vfo_record named = Vfo(0, 0, 0, 3000);
    ASSERT_EQ(scan_device_get_bank_name(handle, &named), 0u);
    Settle();
    EXPECT_EQ(std::string(named.info_text), "AIR  ");

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(radio_->Vfo().frequency, 120000000u) << "the end sequence restores the radio";
    EXPECT_EQ(radio_->Vfo().mode, MOD_AM);
}

TEST_F(R7100Radio, TunesReadsBackStoresAndRecallsThroughSelectAndStore) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record tune = Vfo(145500000, MOD_AM, 1);
    scan_vfo_record store = Vfo(162550000, MOD_FM, 0, 12);
    scan_vfo_record read;
    scan_vfo_record recall;
    ASSERT_NO_FATAL_FAILURE(
        ExpectTuningAndMemoryRoundTrip(handle, tune, 145500000, store, 12, &read, &recall));
    ASSERT_NO_FATAL_FAILURE(ExpectAnEmptyMemory(handle, 13));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R8500Radio, ASweepReportsEveryPointAndWrapsUntilBreak) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    ExpectSweepOfThreePoints(handle, 120, 120);

    scan_vfo_record sweep = Vfo(145000000);
    sweep.low_limit = 145000000;
    sweep.high_limit = 145025000;
    sweep.step = 12500;
    sweep.dwell = 1;
    sweep.lockout_counter = 1; // wraps
    const std::size_t before = radio_->Tunes().size();
    ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
    ASSERT_TRUE(WaitUntil([&] { return radio_->Tunes().size() >= before + 5; }, 10000));
    const std::vector<std::uint32_t> tunes = radio_->Tunes();
    EXPECT_EQ(std::vector<std::uint32_t>(tunes.begin() + long(before), tunes.begin() + long(before) + 4),
              (std::vector<std::uint32_t>{145000000, 145012500, 145000000, 145012500}))
        << "back to the low edge";
    EXPECT_GE(DrainEvents(handle).size(), 4u);
    EXPECT_EQ(scan_device_break(handle), 0u);
    Settle();
    EXPECT_EQ(value_of(Status(handle).driver_state), 0);

    sweep.step = 0;
    EXPECT_EQ(scan_spectrum(handle, &sweep), std::uint32_t(SCAN_E_BAD_ARGUMENT));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R8500Radio, AScanFindsTheTwoActiveChannelsByPolling) {
    ExpectScanHearsTwoOfTenChannels(Record(kR8500), 90);
}

TEST_F(R7100Radio, AScanFindsTheTwoActiveChannelsByPolling) {
    ExpectScanHearsTwoOfTenChannels(Record(kR7100), 90);
}

// Two radios on one line, each scanning its own program at once.
TEST_F(R8500Radio, TwoRadiosOnOneBusScanAtOnce) {
    radio_->AddStation(kR7100);
    ScanProgramBuilder first_builder;
    ScanProgramBuilder second_builder;
    for (std::uint32_t i = 0; i < 4; ++i) {
        for (ScanProgramBuilder* builder : {&first_builder, &second_builder}) {
            const std::uint32_t base = builder == &first_builder ? 460000000 : 150000000;
            const int channel = builder->AddSingle(base + i * 25000);
            builder->Channel(channel).template_record.hit_limit = 1;
            builder->Channel(channel).template_record.id = ScanId(0xFFFFFFFF, 0);
        }
    }
    radio_->SetSignal(460050000, 80);
    radio_->SetSignal(150025000, 70);
    const ScanProgramImage first_image = first_builder.Build();
    const ScanProgramImage second_image = second_builder.Build();
    device first = Record(kR8500);
    device second = Record(kR7100);
    const std::uint32_t first_engine =
        scan_create_single_engine_ex(&first, first_image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(first_engine)) << std::hex << first_engine;
    const std::uint32_t second_engine =
        scan_create_single_engine_ex(&second, second_image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(second_engine)) << std::hex << second_engine;

    std::set<std::uint32_t> heard;
    const auto start = std::chrono::steady_clock::now();
    while (heard.size() < 2 && SecondsSince(start) < 30.0) {
        sink_.WaitFor(WM_SCAN_HISTORY, 100);
        scan_history_record hit;
        for (std::uint32_t engine : {first_engine, second_engine})
            while (scan_get_history(std::uint16_t(engine), &hit) == 0)
                heard.insert(value_of(hit.frequency));
    }
    EXPECT_EQ(heard, (std::set<std::uint32_t>{460050000, 150025000}));
    EXPECT_FALSE(radio_->StationTunes(0x34).empty()) << "the second station was tuned";
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(second_engine)), 0u);
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(first_engine)), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(R10Radio, TheCloneImageGoesBothWaysAndABadChecksumSpoilsIt) {
    std::vector<std::uint8_t> image(16384);
    for (std::size_t i = 0; i < 0x3F00; ++i)
        image[i] = std::uint8_t(i * 7 + 3);
    radio_->SetCloneImage(image);
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);

    ASSERT_EQ(scan_device_pre_upload(handle, nullptr), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    std::vector<std::uint8_t> read(16384);
    ASSERT_EQ(scan_clone_image_read(handle, read.data()), 0u);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x3F00, read.begin()));

    // Written back changed, the radio holds the change.
    read[0x123] = 0x5A;
    ASSERT_EQ(scan_clone_image_write(handle, read.data()), 0u);
    ASSERT_EQ(scan_device_post_download(handle, nullptr), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    EXPECT_TRUE(radio_->CloneInDone());
    EXPECT_EQ(radio_->CloneImage()[0x123], 0x5A);
    EXPECT_EQ(radio_->CloneImage()[0x3EFF], read[0x3EFF]);

    radio_->SetBadChecksumBlock(5);
    ASSERT_EQ(scan_device_pre_upload(handle, nullptr), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    EXPECT_EQ(scan_clone_image_read(handle, read.data()), std::uint32_t(SCAN_E_OPEN_TIMEOUT));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(R75Radio, TheSwitchesAreSetOneByOneAndTheModeAndFilterReadBack) {
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record tune = Vfo(7100000, MOD_AM, 1);
    tune.bandwidth = 1;
    tune.agc = 1;
    tune.antenna = 1;
    tune.model_bytes_97[0] = 1; // noise blanker
    tune.model_bytes_97[2] = 2; // preamplifier
    ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
    Settle();
    EXPECT_EQ(radio_->Vfo().frequency, 7100000u);
    EXPECT_EQ(radio_->Vfo().mode, MOD_AM);
    EXPECT_EQ(radio_->Setting(0x11, 0), 0x20);
    EXPECT_EQ(radio_->Setting(0x12, 0), 0x01);
    EXPECT_EQ(radio_->Setting(0x16, 0x12), 0x02) << "AGC 1";
    EXPECT_EQ(radio_->Setting(0x16, 0x22), 0x01);
    EXPECT_EQ(radio_->Setting(0x16, 0x02), 0x02);

    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_device_vfo_read(handle, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 7100000u);
    EXPECT_EQ(value_of(read.modulation), MOD_AM);
    EXPECT_EQ(value_of(read.bandwidth), 1);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

// Volume and squelch as the program sets them: the value itself, never its address.
TEST_F(R8500Radio, LevelsSetThroughTheExportsAsTheProgramMakesThem) {
    const std::uint16_t handle = this->Open();
    ASSERT_EQ(handle, 1);
    this->ExpectLevelCallsAsTheProgramMakesThem(
        handle,
        {{"volume", scan_device_set_volume, 40, 0, nullptr, 0},
         {"squelch", scan_device_set_squelch, 30, 0, scan_device_get_squelch, 30}},
        146520000);
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
