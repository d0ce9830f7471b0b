// The radio types the program offers: the type chooser and the profile editor list these, and
// the application's supported-type table (CVeltrimApp::GetSupportedRadioTypes) is filled from
// them. A type offered here needs a row in the core library's device table
// (platform/dravik/device_table.cpp) and a driver family in Engine's type table
// (engine/core/driver_table.cpp); app/shell/tests/radio_types/radio_type_offer_test.cpp fails
// otherwise, and on a device row that is neither offered nor in kRadioTypesNotOffered.
#pragma once

#include <cstdint>

// The supported radio types: those a window of the program can serve.
inline constexpr std::uint8_t kSupportedRadioTypes[] = {
    1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 13, 14,  15,  16,  17,  18,  19,  20,  21,  24,  25,  28,  29,
    30, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,  46,  47,  50,  51,  62,  63,  64,  70,  71,  72,  75,
    78, 82, 83, 89, 90, 91, 92, 94, 97, 98, 99, 101, 102, 104, 105, 106, 107, 108, 128, 129, 130, 131, 138};

// Offered without a driver of Engine's: the memory files of these scanners are edited and kept,
// but Engine has no command set for them, so a radio of the type never opens.
inline constexpr std::uint8_t kRadioTypesOfferedWithoutDriver[] = {42, 46, 62, 75, 90};

// Types the device table describes but no window of the program serves: Engine's devices
// (decoders, switchers, direction finders, pan displays, settings-only and audio devices) and
// receivers whose windows the program does not have. The type chooser leaves them out.
inline constexpr std::uint8_t kRadioTypesNotOffered[] = {
    9,   11,  23,  32,  33,  52,  53,  54,  55,  56,  57,  58,  59,  60,  65,  66,  67,  68,  69,
    73,  74,  76,  77,  79,  80,  81,  84,  85,  86,  87,  88,  93,  95,  96,  109, 110, 111, 112,
    113, 114, 115, 116, 117, 120, 121, 122, 125, 126, 127, 132, 133, 134, 136, 137, 139};
