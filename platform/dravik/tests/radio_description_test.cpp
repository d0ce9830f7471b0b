// The radio descriptions' checks and conversions across a VHF/UHF receiver (simulated, type
// 1), an HF receiver (simulated, type 2), a PCR-1000 (38) and an NRD-535 (10).
#include "dravik/radio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

constexpr int kVhf = 1, kHf = 2, kPcr = 38, kNrd = 10;

std::unique_ptr<Radio> Make(int type) {
    std::unique_ptr<Radio> radio(Radio::CreateRadio(type));
    EXPECT_NE(radio, nullptr) << type;
    return radio;
}

scan_vfo_record Record(DWORD hz, BYTE modulation = MOD_FM) {
    scan_vfo_record record{};
    record.frequency = hz;
    record.modulation = modulation;
    return record;
}

DWORD Bandwidth(const scan_vfo_record& record) {
    DWORD value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&record) + 58, 4);
    return value;
}
void SetBandwidth(scan_vfo_record& record, DWORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(&record) + 58, &value, 4);
}
int16_t Word16(const scan_vfo_record& record, size_t offset) {
    int16_t value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&record) + offset, 2);
    return value;
}
void SetWord16(scan_vfo_record& record, size_t offset, int16_t value) {
    std::memcpy(reinterpret_cast<BYTE*>(&record) + offset, &value, 2);
}

TEST(RadioDescription, EachTestedModelDescribesItsCoverageControlsAndFilters) {
    struct Case {
        int type;
        DWORD low, high;
        BYTE filters;
        DWORD capability; // the band bit
    } cases[] = {
        {kVhf, 25000000, 1499999999, 6, RADIO_CAP_VHF_UHF},
        {kHf, 100000, 29999999, 6, RADIO_CAP_HF},
        {kPcr, 10000, 1299999999, 5, RADIO_CAP_HF | RADIO_CAP_VHF_UHF},
        {kNrd, 100000, 29999999, 4, RADIO_CAP_HF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto radio = Make(c.type);
        EXPECT_EQ(radio->coverageLow, c.low);
        EXPECT_EQ(radio->coverageHigh, c.high);
        EXPECT_EQ(radio->filterCount, c.filters);
        EXPECT_EQ(radio->capabilities & (RADIO_CAP_HF | RADIO_CAP_VHF_UHF), c.capability);
        EXPECT_LT(radio->signalMinimum, radio->signalMaximum);
        EXPECT_NE(radio->supportedModes, 0);
        EXPECT_EQ(radio->frequencyLimit, c.high);
        for (BYTE mode : radio->modes)
            EXPECT_NE(radio->modeList.find(ModulationName(mode)), std::string::npos);
    }
    // The PCR's filter switch has five positions (indexes 0-4), the NRD-535's bandwidth knob
    // moves through 500-2200 and 2200-5500 Hz at one hertz a position.
    auto nrd = Make(kNrd);
    EXPECT_EQ(nrd->filterScale, 1.0f);
    EXPECT_EQ(nrd->receiverControls[CONTROL_FILTER].minimum, 500);
    EXPECT_EQ(nrd->receiverControls[CONTROL_FILTER].maximum, 5500);
}

TEST(RadioDescription, KnobsConvertWithTheKnobsRounding) {
    Radio radio; // a description of the test's own
    radio.receiverControls[CONTROL_GAIN] = {0, 130, 2, 0, 0};
    radio.receiverControls[CONTROL_BFO] = {-30, 30, 100, 0, 0, 10};
    radio.receiverControls[CONTROL_VOLUME] = {0, 10, 25, 4, 5};
    struct Case {
        int control;
        double position;
        int value;
    } cases[] = {
        {CONTROL_GAIN, 10.6, 22},            // n = 11
        {CONTROL_GAIN, 10.4, 20},            //
        {CONTROL_GAIN, 10.5, 22},            // a half rounds up
        {CONTROL_GAIN, -2.7, -4},            // a negative difference keeps its whole part
        {CONTROL_BFO, -12.5, -1200},         // position - minimum = 17.5 rounds to 18
        {CONTROL_VOLUME, 3, 80},             // offset added
        {CONTROL_VOLUME, 1e300, 2147483647}, // no double is turned into an integer unchecked
    };
    for (const Case& c : cases)
        EXPECT_EQ(radio.KnobToValue(c.control, c.position), c.value) << c.control << " at " << c.position;
    EXPECT_DOUBLE_EQ(radio.ValueToKnob(CONTROL_VOLUME, 80), 3);
    EXPECT_DOUBLE_EQ(radio.ValueToKnob(CONTROL_GAIN, 22), 11);
    radio.receiverControls[CONTROL_NOTCH].scale = 0;
    EXPECT_DOUBLE_EQ(radio.ValueToKnob(CONTROL_NOTCH, 50), 0); // no division by a zero scale
    EXPECT_EQ(radio.KnobToValue(RECEIVER_CONTROL_COUNT, 1), 0);
}

TEST(RadioDescription, SquelchConvertsBetweenKnobAndRadioByte) {
    struct Case {
        int type;
        double position;
        WORD raw;
    } cases[] = {
        {kVhf, 3, 75},    {kVhf, 3.5, 100}, {kVhf, 11, 255}, {kVhf, -1, 0},
        {kPcr, 40.4, 40}, {kPcr, 255, 255}, {kNrd, 2, 50},
    };
    for (const Case& c : cases) {
        auto radio = Make(c.type);
        EXPECT_EQ(radio->SquelchRadioToRaw(c.position), c.raw) << c.type << " at " << c.position;
    }
    auto vhf = Make(kVhf);
    EXPECT_DOUBLE_EQ(vhf->SquelchRawToRadio(75), 3);
    EXPECT_DOUBLE_EQ(vhf->SquelchRawToRadio(vhf->SquelchRadioToRaw(7)), 7);
    EXPECT_DOUBLE_EQ(Make(kPcr)->SquelchRawToRadio(200), 200);
    EXPECT_EQ(vhf->squelchDefault, vhf->receiverControls[CONTROL_SQUELCH].defaultPosition);
}

TEST(RadioDescription, FiltersMapBothWaysAndPickTheNearest) {
    struct Case {
        int type;
        DWORD bandwidth;
        BYTE filter;   // IFBandwidthToFilter
        DWORD nearest; // PickNearestFilter
    } cases[] = {
        {kVhf, 2800, 1, 2200},      {kVhf, 10000, 3, 9000}, {kVhf, 7250, 2, 5500}, // a tie takes the first
        {kVhf, 1000000, 5, 150000}, {kPcr, 2800, 3, 2800},  {kPcr, 230000, 2, 230000}, {kPcr, 0, 3, 2800},
        {kNrd, 1500, 0, 1500},      {kNrd, 4000, 3, 4000},  {kNrd, 8000, 2, 6000}, // variable, then fixed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.bandwidth);
        auto radio = Make(c.type);
        EXPECT_EQ(radio->IFBandwidthToFilter(c.bandwidth), c.filter);
        EXPECT_EQ(radio->PickNearestFilter(c.bandwidth), c.nearest);
    }
    auto pcr = Make(kPcr);
    for (BYTE code = 0; code < 5; ++code)
        EXPECT_EQ(pcr->IFBandwidthToFilter(pcr->FilterToIFBandwidth(code)), code);
    EXPECT_EQ(pcr->FilterToIFBandwidth(5), 0u);

    // A description without filters never indexes a table.
    auto bare = Make(96);
    EXPECT_TRUE(bare->filters.empty());
    EXPECT_EQ(bare->IFBandwidthToFilter(6000), 0);
    EXPECT_EQ(bare->FilterToIFBandwidth(0), 0u);
    EXPECT_EQ(bare->PickNearestFilter(6000), 6000u);
}

TEST(RadioDescription, NormalizeFreqRefusesOutsideTheCoverageAndKeepsToTheResolution) {
    struct Case {
        int type;
        DWORD in;
        int result;
        DWORD out;
    } cases[] = {
        {kVhf, 24999999, 1, 24999999},     {kVhf, 25000000, 0, 25000000}, {kVhf, 1499999999, 0, 1499999999},
        {kVhf, 1500000000, 1, 1500000000}, {kHf, 99999, 1, 99999},        {kHf, 100000, 0, 100000},
        {kHf, 30000000, 1, 30000000},      {kPcr, 9999, 1, 9999},         {kPcr, 1299999999, 0, 1299999999},
        {kNrd, 7055004, 0, 7055000},       {kNrd, 7055005, 0, 7055010},   {kNrd, 29999999, 0, 29999990},
        {kNrd, 99999, 1, 99999},
    };
    for (const Case& c : cases) {
        auto radio = Make(c.type);
        DWORD hz = c.in;
        EXPECT_EQ(radio->NormalizeFreq(hz), c.result) << c.type << " " << c.in;
        EXPECT_EQ(hz, c.out) << c.type << " " << c.in;
    }
    // Without bands nothing is refused.
    DWORD hz = 5;
    EXPECT_EQ(Make(96)->NormalizeFreq(hz), 0);
}

TEST(RadioDescription, NormalizeStepKeepsToTheResolutionAndRefusesAZeroStepOrAStartOutsideTheCoverage) {
    struct Case {
        int type;
        DWORD start, in;
        int result;
        DWORD out;
    } cases[] = {
        {kVhf, 145000000, 12500, 0, 12500}, {kVhf, 145000000, 1, 0, 1},        // resolution 1: kept
        {kVhf, 145000000, 0, 1, 0},         {kVhf, 24999999, 12500, 1, 12500}, // zero step, start below
        {kNrd, 7000000, 1004, 0, 1000},     {kNrd, 7000000, 1005, 0, 1010},    // to the nearest 10 Hz
        {kNrd, 7000000, 4, 0, 10},          {kNrd, 7000000, 0xFFFFFFFF, 0, 0xFFFFFFFA},
        {kNrd, 99999, 1000, 1, 1000},
    };
    for (const Case& c : cases) {
        auto radio = Make(c.type);
        DWORD step = c.in;
        EXPECT_EQ(radio->NormalizeStep(c.start, &step), c.result) << c.type << " " << c.start << " " << c.in;
        EXPECT_EQ(step, c.out) << c.type << " " << c.start << " " << c.in;
    }
    EXPECT_EQ(Make(kVhf)->NormalizeStep(145000000, nullptr), 1);
    // The simulated receivers carry their sweep timing; a plain receiver none.
    EXPECT_EQ(Make(kVhf)->sweepLockUp, 10);
    EXPECT_EQ(Make(kVhf)->sweepHang, 10);
    EXPECT_EQ(Make(kNrd)->sweepLockUp, 0);
}

TEST(RadioDescription, CheckRestrictionsNormalisesARecordAndSaysWhetherItChangedIt) {
    auto nrd = Make(kNrd);
    struct Case {
        BYTE filter;
        DWORD bandwidth;
        BYTE wantFilter;
        DWORD wantBandwidth;
    } nrdCases[] = {
        {0, 3000, 0, 2200}, {0, 1500, 0, 1500}, {0, 100, 0, 500}, // the narrow range
        {3, 1000, 3, 2200}, {3, 5000, 3, 5000},                   // the wide range
        {1, 0, 1, 2400},    {9, 6000, 2, 6000},                   // a fixed filter; an unknown code
    };
    for (const Case& c : nrdCases) {
        scan_vfo_record record = Record(7055000, MOD_USB);
        record.bandwidth = c.filter;
        SetBandwidth(record, c.bandwidth);
        const int changed = nrd->CheckRestrictions(record);
        EXPECT_EQ(record.bandwidth, c.wantFilter) << int(c.filter) << " " << c.bandwidth;
        EXPECT_EQ(Bandwidth(record), c.wantBandwidth) << int(c.filter) << " " << c.bandwidth;
        EXPECT_EQ(changed != 0, c.filter != c.wantFilter || c.bandwidth != c.wantBandwidth);
        EXPECT_EQ(nrd->CheckRestrictions(record), 0); // a normalised record stays
    }

    // Frequencies at the coverage edges: inside moved onto the raster, outside left to the
    // windows' snapping.
    scan_vfo_record edge = Record(29999999, MOD_USB);
    edge.bandwidth = 1;
    SetBandwidth(edge, 2400);
    EXPECT_EQ(nrd->CheckRestrictions(edge), 1);
    EXPECT_EQ(edge.frequency, 29999990u);
    edge.frequency = 30000000;
    EXPECT_EQ(nrd->CheckRestrictions(edge), 0);
    EXPECT_EQ(edge.frequency, 30000000u);

    // A modulation the PCR lacks becomes its first; the BFO keeps to its step.
    auto pcr = Make(kPcr);
    scan_vfo_record rtty = Record(14000000, MOD_RTTY);
    EXPECT_EQ(pcr->CheckRestrictions(rtty), 1);
    EXPECT_EQ(rtty.modulation, MOD_FM);
    auto vhf = Make(kVhf);
    for (auto [in, out] : {std::pair<int16_t, int16_t>{1234, 1230}, {-1234, -1230}, {3010, 3000}}) {
        scan_vfo_record record = Record(145000000);
        vhf->ChannelDefault(record);
        SetWord16(record, 84, in);
        EXPECT_EQ(vhf->CheckRestrictions(record), 1);
        EXPECT_EQ(Word16(record, 84), out);
    }
}

TEST(RadioDescription, ChannelAndParameterDefaultsFollowTheModulationAndBand) {
    auto pcr = Make(kPcr);
    scan_vfo_record am = Record(10000000, MOD_AM);
    pcr->ChannelDefault(am);
    EXPECT_EQ(am.bandwidth, 4);
    EXPECT_EQ(Bandwidth(am), 6000u);
    EXPECT_EQ(am.step, 1u); // the first of the PCR's steps
    scan_vfo_record wide = Record(100000000, MOD_FM_W);
    pcr->ParmDefault(wide);
    EXPECT_EQ(wide.bandwidth, 2);
    EXPECT_EQ(Bandwidth(wide), 230000u);

    auto vhf = Make(kVhf);
    scan_vfo_record fm = Record(162550000, MOD_FM);
    vhf->ChannelDefault(fm);
    EXPECT_EQ(fm.step, 12500u);       // the band's raster
    EXPECT_EQ(fm.model_byte_93, 250); // gain at its default position
    EXPECT_EQ(Bandwidth(fm), 12000u);
}

TEST(RadioDescription, StepChangeMovesThroughTheStepListAndStopsAtItsEnds) {
    auto vhf = Make(kVhf); // 5000 6250 10000 12500 25000 100000
    struct Case {
        DWORD step;
        int up;
        int result;
        DWORD after;
    } cases[] = {
        {5000, 1, 0, 6250},  {5000, 0, 1, 5000}, {100000, 1, 1, 100000}, {100000, 0, 0, 25000},
        {7000, 1, 0, 10000}, {7000, 0, 0, 6250}, {0, 1, 0, 5000},        {200000, 0, 0, 100000},
    };
    for (const Case& c : cases) {
        scan_vfo_record record = Record(145000000);
        record.step = c.step;
        EXPECT_EQ(vhf->StepChange(record, c.up), c.result) << c.step << " " << c.up;
        EXPECT_EQ(record.step, c.after) << c.step << " " << c.up;
    }
    scan_vfo_record record = Record(1);
    record.step = 5;
    EXPECT_EQ(Make(96)->StepChange(record, 1), 1); // no step list
    EXPECT_EQ(record.step, 5u);
}

TEST(RadioDescription, FormatFreqFollowsTheBandBitsAndTheHfSetting) {
    auto vhf = Make(kVhf);
    auto hf = Make(kHf);
    Radio neither;
    struct Case {
        const Radio* radio;
        DWORD hz;
        int hfInMHz;
        const char* text;
    } cases[] = {
        {vhf.get(), 145012500, 1, "  145.0125"}, {vhf.get(), 7055000, 1, "    7.0550"},
        {hf.get(), 7055000, 1, "   7.055000"},   {hf.get(), 7055000, 0, "   7055.000"},
        {&neither, 29999999, 0, "  29999.999"},  {&neither, 29999999, 1, "  29.999999"},
        {&neither, 30000000, 0, "   30.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.radio->FormatFreq(c.hz, c.hfInMHz), c.text) << c.hz;
}

TEST(RadioDescription, RawSignalReadingsMapOntoTheSignalRangeOrTheCalibrationTable) {
    auto vhf = Make(kVhf); // -120 .. -20 dBm
    EXPECT_EQ(vhf->scan_raw_to_dbm(0, 1), -120);
    EXPECT_EQ(vhf->scan_raw_to_dbm(255, 1), -20);
    EXPECT_EQ(vhf->scan_raw_to_dbm(128, 1), -70);
    for (int raw = 0; raw < 256; ++raw)
        vhf->calibration[raw] = static_cast<int16_t>(-127 + raw / 2);
    vhf->capabilities |= RADIO_CAP_CALIBRATION_TABLE;
    EXPECT_EQ(vhf->scan_raw_to_dbm(255, 1), 0);
    EXPECT_EQ(vhf->scan_raw_to_dbm(0, 1), -127);
}

TEST(RadioDescription, SimilarTypesShareTheirTables) {
    auto ar8200 = Make(36);
    EXPECT_TRUE(ar8200->IsSimilar(36));
    EXPECT_TRUE(ar8200->IsSimilar(131)); // same bands, same memory
    EXPECT_FALSE(ar8200->IsSimilar(47)); // the AR8600's memory names a second model
    EXPECT_FALSE(ar8200->IsSimilar(18));
    EXPECT_FALSE(Make(96)->IsSimilar(1));
    EXPECT_EQ(ar8200->GlobalSettings(nullptr), 0);
}

TEST(RadioDescription, FieldLayoutsRefuseAnInsertWhenFullAndFeedTheGridColumns) {
    auto radio = Make(kVhf);
    ASSERT_GE(radio->fieldLayouts.size(), 2u);
    EXPECT_EQ(radio->gridColumns[1], OBJECT_TYPE_CHAN);
    FieldLayout& channels = radio->fieldLayouts[1];
    const BYTE before = channels.count;
    EXPECT_EQ(radio->InsertLayoutField(1, 2, FIELD_TONE_CODE), 0);
    EXPECT_EQ(channels.count, before + 1);
    EXPECT_EQ(channels.fields[1], FIELD_FREQUENCY);
    EXPECT_EQ(channels.fields[2], FIELD_TONE_CODE);
    EXPECT_EQ(channels.fields[3], FIELD_MODULATION);
    EXPECT_EQ(radio->RemoveLayoutField(1, 2), 0);
    EXPECT_EQ(channels.count, before);
    EXPECT_EQ(channels.fields[2], FIELD_MODULATION);
    while (channels.count < kLayoutFieldCapacity)
        ASSERT_EQ(radio->InsertLayoutField(1, channels.count, 2000 + channels.count), 0);
    EXPECT_NE(radio->InsertLayoutField(1, 0, FIELD_USER_ID), 0);
    EXPECT_EQ(channels.count, kLayoutFieldCapacity);
    EXPECT_NE(radio->InsertLayoutField(9, 0, FIELD_NAME), 0);
    EXPECT_NE(radio->RemoveLayoutField(1, kLayoutFieldCapacity), 0);

    // An HF receiver's channel grid shows the HF frequency column.
    EXPECT_EQ(Make(kHf)->fieldLayouts[1].fields[1], FIELD_FREQUENCY_HF);
}

} // namespace
