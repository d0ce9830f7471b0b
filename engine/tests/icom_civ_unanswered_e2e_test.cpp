// The Icom CI-V models against a read that the radio never answers during a scan, driven
// through the exported interface on an emulated CI-V line.
#include "engine/scan_api.h"

#include "icom_civ_e2e_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// A VFO read the radio never answers during a scan: every model gives it up after its tries
// (half a second's wait and a tenth's pause each) and the scan goes on.
TEST_F(IcomRadio, EveryModelGivesUpAReadTheRadioNeverAnswersAndTheScanGoesOn) {
    for (std::uint8_t type : {kR8500, kR7100, kR9000, kIc706, kR10, kR20, kR75}) {
        SCOPED_TRACE(int(type));
        ReplaceRadio(std::make_unique<CivBusEmulator>(type));
        ExpectAScanToOutliveACommandTheRadioNeverAnswers(
            Record(type), 90,
            [](std::uint16_t h) {
                scan_vfo_record read = Vfo(0);
                return scan_device_vfo_read(h, &read);
            },
            3.0, type == kR75 ? 14000000 : 460000000); // the R75 tunes short waves only
    }
}

} // namespace
