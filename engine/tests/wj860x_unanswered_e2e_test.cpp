// The WJ-860x family and the KZ-7398 against a read that the receiver never answers during a
// scan, driven through the exported interface on the WJ emulator.
#include "engine/scan_api.h"

#include "wj860x_e2e_fixture.h"

#include "testing/tuning_record.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

std::uint32_t ReadTheVfo(std::uint16_t handle) {
    scan_vfo_record read = ::Vfo(0);
    return scan_device_vfo_read(handle, &read);
}

// A VFO read the receiver never answers during a scan is given up after its tries and the scan
// goes on, on every model of the family.
TEST_F(Kz7391Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(Record(), 70, ReadTheVfo, 7.5);
}

TEST_F(Wj8604Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(Record(), 70, ReadTheVfo, 7.5);
}

TEST_F(Kz7393Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(Record(), 70, ReadTheVfo, 7.5);
}

TEST_F(Kz7398Radio, AScanOutlivesAReadTheRadioNeverAnswers) {
    ExpectAScanToOutliveACommandTheRadioNeverAnswers(Record(), 70, ReadTheVfo, 7.5);
}

} // namespace
