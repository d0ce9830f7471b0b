// The radio types the program offers against the two tables a radio needs beneath it: the core
// library's device rows (the type chooser lists a type only through its row) and Engine's driver
// families (a type without one never opens). A driver added without its offer, or an offer
// without its row or driver, fails here rather than in the operator's type chooser.
#include "core/driver_table.h"
#include "dravik/device_descriptor.h"
#include "shell/radio_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

template <std::size_t N> bool Lists(const std::uint8_t (&list)[N], int type) {
    return std::find(std::begin(list), std::end(list), type) != std::end(list);
}

TEST(RadioTypeOffer, EveryOfferedTypeHasADeviceRowAndABuiltDriver) {
    for (std::uint8_t type : kSupportedRadioTypes) {
        SCOPED_TRACE(int(type));
        EXPECT_NE(FindDeviceType(type), nullptr) << "an offered type needs its row in the device table";
        const bool withoutDriver = Lists(kRadioTypesOfferedWithoutDriver, type);
        EXPECT_EQ(driver_family_of_type(type) == DRIVER_FAMILY_NONE, withoutDriver)
            << "an offered type needs a driver family in Engine's type table, or its place among "
               "those offered without one";
        if (!withoutDriver) {
            EXPECT_NE(driver_binding_of_type(type).entry, nullptr)
                << "its family needs its case in family_entry";
        }
    }
    for (std::uint8_t type : kRadioTypesOfferedWithoutDriver)
        EXPECT_TRUE(Lists(kSupportedRadioTypes, type)) << int(type);
}

// A driver's type reaches the operator only through its device row and the offer, so a driver
// entered in Engine's table alone fails here too.
TEST(RadioTypeOffer, EveryDriverTypeHasADeviceRowAndEveryRowIsOfferedOrListedAsNotOffered) {
    for (int type = 1; type <= kHighestRadioType; ++type) {
        SCOPED_TRACE(type);
        if (driver_family_of_type(BYTE(type)) != DRIVER_FAMILY_NONE) {
            EXPECT_NE(FindDeviceType(type), nullptr) << "a type with a driver family needs its device row";
        }
        const bool offered = Lists(kSupportedRadioTypes, type);
        const bool notOffered = Lists(kRadioTypesNotOffered, type);
        EXPECT_FALSE(offered && notOffered) << "offered and listed as not offered";
        if (FindDeviceType(type) != nullptr) {
            EXPECT_TRUE(offered || notOffered)
                << "a device row the program neither offers nor lists as not offered";
        } else {
            EXPECT_FALSE(notOffered) << "listed as not offered without a device row";
        }
    }
}

} // namespace
