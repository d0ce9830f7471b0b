// Every per-type fact of radio types 1..139 in one table: names, class, dialog template,
// capabilities, decodable systems, bit rates, bus addresses, radio versions and the default
// of each device-section key. Where a driver fills a zero setting at open, the default here
// is that same value, so a section written with the defaults opens the way an empty one does.
// Numbers without a row have no description.
#include "dravik/device_descriptor.h"

#include <array>

namespace {

// Bit rates offered by the settings dialog: bit i is rate i of this list.
enum : WORD {
    // The values are powers of two, so a set of rates is their OR, and each rate can be tested for
    // by itself. The order follows the rate list: moving a value to another bit changes what the
    // baudMask of every row using it offers.
    B300 = 0x001,
    B600 = 0x002,
    B1200 = 0x004,
    B2400 = 0x008,
    B4800 = 0x010,
    B9600 = 0x020,
    B19200 = 0x040,
    B38400 = 0x080,
    B57600 = 0x100,
    // Bit 9 is the highest in use: all ten rates together make 0x3FF, which leaves six free bits
    // in the WORD. This is only the mask bit; a default baud of this rate is written as
    // kBaud115200.
    B115200 = 0x200,
};
// Bits 0 to 5: 0x01 + 0x02 + 0x04 + 0x08 + 0x10 + 0x20 = 0x03F.
constexpr WORD kUpTo9600 = B300 | B600 | B1200 | B2400 | B4800 | B9600;
// 0x07F, the same set that a baudMask of 0 counts as. Adding a rate here would make the two
// differ.
constexpr WORD kUpTo19200 = kUpTo9600 | B19200;
// 0x0FF, bits 0 to 7. It is built on kUpTo19200, as that one is on kUpTo9600, so a rate added to a
// narrower set turns up in the wider ones too.
constexpr WORD kUpTo38400 = kUpTo19200 | B38400;
// 0x070, bits 4 to 6. Every row that uses this set has a default of 9600, which is bit 5 and so
// among the rates offered.
constexpr WORD kFrom4800To19200 = B4800 | B9600 | B19200;
// 0x3E0, bits 5 to 9. The rows that use it default to 57600 (bit 8) or, through kBaud115200, to
// the top rate (bit 9).
constexpr WORD kFrom9600To115200 = B9600 | B19200 | B38400 | B57600 | B115200;

// 115200 is 0x1C200 and needs 17 bits: stored in a WORD it would become 115200 − 65536 = 49664.
// The largest 16-bit value marks it instead, so code that reads a default baud must translate
// 65535 before using it as a rate.
constexpr WORD kBaud115200 = 0xFFFF; // the 16-bit field's form of 115200

// Codes of the record: 8 data bits, two stop bits.
constexpr BYTE kEightBits = 3;
// A code, not a count: 1 selects two stop bits. Blocks that do not name sbits keep the member's
// default of 0.
constexpr BYTE kTwoStops = 1;

// Slew 10,000,000 Hz per ms (1 × 10^7), what most drivers assume when none is set.
constexpr WORD kSlewFactor = 1;
// The stored exponent is one above the power of ten: 8 gives 1 × 10^(8 − 1) = 10,000,000.
// DefaultSlewWord packs the pair as 8 × 65536 + 1 = 524289, or 0x00080001.
constexpr WORD kSlewExponent = 8;

// Bits 1, 2, 3 and 6: 0x02 + 0x04 + 0x08 + 0x40 = 0x4E. Digital decoding is not in the set; rows
// that have it add SYSTEM_DIGITAL themselves.
constexpr DWORD kTrunkSystems = SYSTEM_MOTOROLA_I | SYSTEM_MOTOROLA_II | SYSTEM_LTR | SYSTEM_EDACS;
// Bits 4 and 5, or 0x30. It shares no bit with kTrunkSystems; a row with both sets has 0x7E.
constexpr DWORD kToneSystems = SYSTEM_CTCSS | SYSTEM_DCS;

// ---- Defaults shared by a model family ----

// clang-format off

// A receiver without a driver of its own here: common serial settings and timing.
constexpr DeviceKeyDefaults kGenericSerial = {.baud = 9600, .dbits = kEightBits, .slewFactor = kSlewFactor,
                                              .slewExponent = kSlewExponent, .minLockup = 10, .maxLockup = 50,
                                              .amAddLock = 25, .cmdDelay = 5, .minDwell = 20,
                                              .falseAlarm = 100, .obsReqd = 1};
// A device without a port or timing of its own.
constexpr DeviceKeyDefaults kPortless = {.slewFactor = kSlewFactor, .slewExponent = kSlewExponent,
                                         .minLockup = 10, .maxLockup = 20, .cmdDelay = 1, .minDwell = 10,
                                         .falseAlarm = 10, .obsReqd = 1};

// Builds the defaults of the receivers that have a bus address. After the address come four WORDs
// of one type, so swapped arguments still compile: keep the order shortest lockup, longest lockup,
// AM addition, command delay. Type 5 passes (0x08, 10, 50, 0, 5, 1) and gets address 8, lockup 10
// to 50, no AM addition, delay 5 and signal 1. Types 5 and 7 pass a signal; the others take 0.
constexpr DeviceKeyDefaults Civ(BYTE address, WORD minLockup, WORD maxLockup, WORD amAddLock, WORD cmdDelay,
                                BYTE signal = 0) {
    // Designated initializers have to follow the order in which DeviceKeyDefaults declares its
    // members, or the code does not compile. Members not named, here port, sbits, share, toneWait
    // and the four options, keep their default of 0.
    return {.baud = 9600, .dbits = kEightBits, .signal = signal, .address = address, .slewFactor = kSlewFactor,
            .slewExponent = kSlewExponent, .minLockup = minLockup, .maxLockup = maxLockup,
            .amAddLock = amAddLock, .cmdDelay = cmdDelay, .minDwell = 20, .falseAlarm = 100, .obsReqd = 1};
}

// Takes just the two values in which its rows differ. Type 4 passes (20, 750); types 19, 20 and 41
// pass (1, 0), so their dwell is 1 and their tone wait 0.
constexpr DeviceKeyDefaults OptoScan(WORD minDwell, WORD toneWait) {
    // The address 0x80 (128) is fixed here and lies inside the range 0x01 to 0xDF that the rows
    // using this block allow. Shortest and longest lockup are both 20.
    return {.baud = 9600, .dbits = kEightBits, .signal = 1, .address = 0x80, .slewFactor = kSlewFactor,
            .slewExponent = kSlewExponent, .minLockup = 20, .maxLockup = 20, .cmdDelay = 1, .minDwell = minDwell,
            .falseAlarm = 5, .obsReqd = 2, .toneWait = toneWait};
}

// Shared by types 12, 13, 39 and 40. Its address 0xA0 (160) differs from the 0x80 of OptoScan, and
// both are within the rows' range of 0x01 to 0xDF. A toneWait of 750 needs a two-byte record
// field, because SetRecordField copies only as many bytes as the field is wide.
constexpr DeviceKeyDefaults kDecoderBoard = {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops,
                                             .address = 0xA0, .slewFactor = kSlewFactor,
                                             .slewExponent = kSlewExponent, .minLockup = 10, .maxLockup = 50,
                                             .cmdDelay = 5, .minDwell = 20, .falseAlarm = 100, .obsReqd = 1,
                                             .toneWait = 750};

// The slew pair is not named, so DefaultSlewWord yields 0 for type 14. Every other block in this
// table sets both halves.
constexpr DeviceKeyDefaults kAr3000 = {.baud = 4800, .dbits = kEightBits, .sbits = kTwoStops, .minLockup = 10,
                                       .maxLockup = 50, .cmdDelay = 5, .minDwell = 1, .falseAlarm = 1,
                                       .obsReqd = 2};
// The one block with a slew rate of its own: 6 × 10^(6 − 1) = 600,000 Hz per ms, packed as
// 0x00060006. Its maxLockup of 300 is the longest in the table and does not fit a byte: a one-byte
// record field would keep 300 − 256 = 44.
constexpr DeviceKeyDefaults kAr3000A = {.baud = 4800, .dbits = kEightBits, .sbits = kTwoStops,
                                        .slewFactor = 6, .slewExponent = 6, .minLockup = 50, .maxLockup = 300,
                                        .amAddLock = 25, .cmdDelay = 1, .minDwell = 50, .falseAlarm = 50,
                                        .obsReqd = 3};
// Used by type 18 alone. The numbers equal those of kUnidenTrunkTracker, but the blocks are
// separate, so a change to one leaves the other as it is.
constexpr DeviceKeyDefaults kAr8000 = {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops,
                                       .slewFactor = kSlewFactor, .slewExponent = kSlewExponent, .minLockup = 40,
                                       .maxLockup = 60, .cmdDelay = 5, .minDwell = 50, .falseAlarm = 100,
                                       .obsReqd = 1};
// Used by types 36, 47, 50, 82, 83 and 131, the same six that kFamilies lists under
// ModelFamily::AR8200. A type added to that family needs its row here pointed at this block
// separately: nothing ties the two tables together in this respect.
constexpr DeviceKeyDefaults kAr8200 = {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops,
                                       .slewFactor = kSlewFactor, .slewExponent = kSlewExponent, .minLockup = 1,
                                       .maxLockup = 1, .cmdDelay = 5, .minDwell = 1, .falseAlarm = 100,
                                       .obsReqd = 1};
// Type 30 uses the block as it stands; types 133 and 134 take it through WithBaud with the 115200
// marker. A change to the timing here therefore reaches three rows, a change to baud only the
// first.
constexpr DeviceKeyDefaults kAr5000 = {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops,
                                       .slewFactor = kSlewFactor, .slewExponent = kSlewExponent, .minLockup = 5,
                                       .maxLockup = 5, .cmdDelay = 5, .minDwell = 100, .falseAlarm = 5,
                                       .obsReqd = 1};
// Type 95 only. minDwell is not named and stays 0, and DeviceDefault writes that 0 like any other
// default, so a dwell entered by the user is cleared when the timing is reset.
constexpr DeviceKeyDefaults kSr2200 = {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops,
                                       .slewFactor = kSlewFactor, .slewExponent = kSlewExponent, .minLockup = 18,
                                       .maxLockup = 50, .cmdDelay = 2, .falseAlarm = 5, .obsReqd = 1};
// Type 78 only. It differs from kSr2200 in lockup (1 and 1 against 18 and 50) and in command delay
// (1 against 2); minDwell is 0 in both.
constexpr DeviceKeyDefaults kArOne = {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops,
                                      .slewFactor = kSlewFactor, .slewExponent = kSlewExponent, .minLockup = 1,
                                      .maxLockup = 1, .cmdDelay = 1, .falseAlarm = 5, .obsReqd = 1};
// Shared by fourteen rows, which are exactly the types that carry MODEL_KEYPAD_TRANSFER in
// kFamilies: 17, 35, 43, 45, 51, 63, 64, 70, 71, 89 to 92 and 99. An edit here changes the
// defaults of all of them.
constexpr DeviceKeyDefaults kUnidenTrunkTracker = {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops,
                                                   .slewFactor = kSlewFactor, .slewExponent = kSlewExponent,
                                                   .minLockup = 40, .maxLockup = 60, .cmdDelay = 5,
                                                   .minDwell = 50, .falseAlarm = 100, .obsReqd = 1};
// Shared by the eight types of ModelFamily::TrunkTrackerIV: 94, 101, 104, 106, 107, 128, 129 and
// 138. The rate 57600 still fits a WORD, so it is stored as itself and not as a marker. Beyond the
// rate it differs from kUnidenTrunkTracker just in obsReqd, 2 instead of 1.
constexpr DeviceKeyDefaults kUnidenGss = {.baud = 57600, .dbits = kEightBits, .sbits = kTwoStops,
                                          .slewFactor = kSlewFactor, .slewExponent = kSlewExponent,
                                          .minLockup = 40, .maxLockup = 60, .cmdDelay = 5, .minDwell = 50,
                                          .falseAlarm = 100, .obsReqd = 2};
// For types 38 and 44, which are opened at 9600 by default while their rows offer up to 38400. The
// amAddLock of 28 is the largest in the table.
constexpr DeviceKeyDefaults kPcr1000 = {.baud = 9600, .dbits = kEightBits, .slewFactor = kSlewFactor,
                                        .slewExponent = kSlewExponent, .minLockup = 25, .maxLockup = 100,
                                        .amAddLock = 28, .cmdDelay = 1, .minDwell = 1, .falseAlarm = 100,
                                        .obsReqd = 1};
// The USB receivers: the COM port and the audio line are found automatically at first.
constexpr DeviceKeyDefaults kPcrUsb = {.baud = 38400, .dbits = kEightBits, .slewFactor = kSlewFactor,
                                       .slewExponent = kSlewExponent, .minLockup = 10, .maxLockup = 30,
                                       .amAddLock = 10, .cmdDelay = 1, .minDwell = 1, .falseAlarm = 100,
                                       .obsReqd = 1, .option1 = 255, .option2 = 255};
// For types 67, 69, 77, 80 and 87. Lockup and dwell are all 100, while cmdDelay and falseAlarm are
// left at 0.
constexpr DeviceKeyDefaults kWj87xx = {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops,
                                       .slewFactor = kSlewFactor, .slewExponent = kSlewExponent, .minLockup = 100,
                                       .maxLockup = 100, .minDwell = 100, .obsReqd = 1};
// Type 79 only: lockup 10 with a dwell of 4, again without a command delay or a false alarm time.
constexpr DeviceKeyDefaults kWjSmallLockup = {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops,
                                              .slewFactor = kSlewFactor, .slewExponent = kSlewExponent,
                                              .minLockup = 10, .maxLockup = 10, .minDwell = 4, .obsReqd = 1};
// The values of kWjSmallLockup plus signal 27, for types 81, 85, 86, 88 and 114. As Signal is not
// a timing key, only a full default (flag 255) writes it; a timing reset leaves the record's value
// alone.
constexpr DeviceKeyDefaults kWj860x = {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops, .signal = 27,
                                       .slewFactor = kSlewFactor, .slewExponent = kSlewExponent, .minLockup = 10,
                                       .maxLockup = 10, .minDwell = 4, .obsReqd = 1};
// One number fills three fields: Wj861x(25) for type 68 sets minLockup, maxLockup and minDwell to
// 25, and Wj861x(50) for type 93 sets them to 50. A row that needs a dwell different from its
// lockup cannot use this helper.
constexpr DeviceKeyDefaults Wj861x(WORD lockup) {
    return {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops, .slewFactor = kSlewFactor,
            .slewExponent = kSlewExponent, .minLockup = lockup, .maxLockup = lockup, .minDwell = lockup,
            .obsReqd = 1};
}
// Type 76 only. It matches kWjSmallLockup except for the lockup, 15 instead of 10.
constexpr DeviceKeyDefaults k95S = {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops,
                                    .slewFactor = kSlewFactor, .slewExponent = kSlewExponent, .minLockup = 15,
                                    .maxLockup = 15, .minDwell = 4, .obsReqd = 1};
// For types 52 to 58. Address 1 lies in their range of 0 to 254; since that range has lowest below
// highest it counts as a range even though it starts at 0.
constexpr DeviceKeyDefaults kCubic = {.baud = 19200, .dbits = kEightBits, .sbits = kTwoStops, .signal = 26,
                                      .address = 1, .slewFactor = kSlewFactor, .slewExponent = kSlewExponent,
                                      .minLockup = 10, .maxLockup = 10, .minDwell = 4, .obsReqd = 1};
// For types 59 and 60. The default rate is 38400, the top of the kUpTo38400 set their rows offer,
// and sbits stays 0, unlike in kCubic.
constexpr DeviceKeyDefaults kTenTec3x0 = {.baud = 38400, .dbits = kEightBits, .address = 1,
                                          .slewFactor = kSlewFactor, .slewExponent = kSlewExponent,
                                          .minLockup = 10, .maxLockup = 10, .minDwell = 4, .obsReqd = 1};
// Type 117 only. Its row offers 19200 and faster, so the 57600 given here is among the choices.
// cmdDelay, minDwell and falseAlarm are 0.
constexpr DeviceKeyDefaults kRx400 = {.baud = 57600, .dbits = kEightBits, .signal = 26, .slewFactor = kSlewFactor,
                                      .slewExponent = kSlewExponent, .minLockup = 10, .maxLockup = 20,
                                      .obsReqd = 1};
// Type 84 only: the values of kCubic without its signal and address, which matches a row that has
// no address range.
constexpr DeviceKeyDefaults kXSweeper = {.baud = 19200, .dbits = kEightBits, .sbits = kTwoStops,
                                         .slewFactor = kSlewFactor, .slewExponent = kSlewExponent,
                                         .minLockup = 10, .maxLockup = 10, .minDwell = 4, .obsReqd = 1};
// For types 120 and 126. Lockup and dwell are all 15, and address 1 lies in the rows' range of 0
// to 254.
constexpr DeviceKeyDefaults kTci = {.baud = 38400, .dbits = kEightBits, .address = 1, .slewFactor = kSlewFactor,
                                    .slewExponent = kSlewExponent, .minLockup = 15, .maxLockup = 15,
                                    .minDwell = 15, .obsReqd = 1};
// For types 121 and 127, the display outputs that accompany types 120 and 126. Of the eight timing
// fields only obsReqd is set, so resetting the timing of such a record writes 0 to the other
// seven.
constexpr DeviceKeyDefaults kTciPan = {.baud = 38400, .dbits = kEightBits, .slewFactor = kSlewFactor,
                                       .slewExponent = kSlewExponent, .obsReqd = 1};
// Type 10 uses it directly and type 11 through WithBaud with 4800, which is the rate already given
// here. The two are equal now, but changing the baud here would move type 10 alone. Its obsReqd of
// 4 is the highest in the table.
constexpr DeviceKeyDefaults kNrd535 = {.baud = 4800, .dbits = kEightBits, .sbits = kTwoStops,
                                       .slewFactor = kSlewFactor, .slewExponent = kSlewExponent, .minLockup = 20,
                                       .maxLockup = 100, .cmdDelay = 5, .minDwell = 50, .falseAlarm = 100,
                                       .obsReqd = 4};
// For types 125 and 137. It equals kRx400 except that maxLockup is 10 and not 20.
constexpr DeviceKeyDefaults kSdrIp = {.baud = 57600, .dbits = kEightBits, .signal = 26, .slewFactor = kSlewFactor,
                                      .slewExponent = kSlewExponent, .minLockup = 10, .maxLockup = 10,
                                      .obsReqd = 1};
// Serves three rows of different classes: type 16 with (4800, kTwoStops, 5), type 25 with (2400,
// 0, 5) and type 109 with (2400, 0, 10). The second argument is the stop bit code, so a plain 2
// would not mean two stop bits.
constexpr DeviceKeyDefaults SlowSerial(WORD baud, BYTE sbits, WORD cmdDelay) {
    return {.baud = baud, .dbits = kEightBits, .sbits = sbits, .signal = 2, .slewFactor = kSlewFactor,
            .slewExponent = kSlewExponent, .minLockup = 20, .maxLockup = 100, .amAddLock = 25,
            .cmdDelay = cmdDelay, .minDwell = 20, .falseAlarm = 100, .obsReqd = 2};
}
// The same values as SlowSerial(9600, kTwoStops, 5) with option1 = 100 added. Types 24 and 122 use
// it as it is; type 110 takes it at 4800 through WithBaud and so inherits the option as well.
// Option1 is not a timing key: it is written for a new record only.
constexpr DeviceKeyDefaults kGps = {.baud = 9600, .dbits = kEightBits, .sbits = kTwoStops, .signal = 2,
                                    .slewFactor = kSlewFactor, .slewExponent = kSlewExponent, .minLockup = 20,
                                    .maxLockup = 100, .amAddLock = 25, .cmdDelay = 5, .minDwell = 20,
                                    .falseAlarm = 100, .obsReqd = 2, .option1 = 100};
// Types 74 and 115 run at 2400 as given; types 111, 112 and 113 take the block through WithBaud at
// 4800. All five rows offer 1200 to 9600, so both rates can be chosen. cmdDelay, minDwell and
// falseAlarm are 0.
constexpr DeviceKeyDefaults kDirectionFinder = {.baud = 2400, .dbits = kEightBits, .slewFactor = kSlewFactor,
                                                .slewExponent = kSlewExponent, .minLockup = 20,
                                                .maxLockup = 100, .obsReqd = 1};
// A switcher's Option1 and Option2 are its channel count and first channel.
constexpr DeviceKeyDefaults kAudioMatrix = {.baud = 9600, .dbits = kEightBits, .slewFactor = kSlewFactor,
                                            .slewExponent = kSlewExponent, .obsReqd = 1, .option1 = 16,
                                            .option2 = 1};
// For types 1 to 3. Baud and dbits are left at 0, as in kPortless, whose values are the same
// throughout; an edit to one block does not reach the other.
constexpr DeviceKeyDefaults kSimulated = {.slewFactor = kSlewFactor, .slewExponent = kSlewExponent,
                                          .minLockup = 10, .maxLockup = 20, .cmdDelay = 1, .minDwell = 10,
                                          .falseAlarm = 10, .obsReqd = 1};

// The block comes in by value, so the caller's shared constant keeps its own rate and only the
// returned copy differs. Being constexpr, the call can stand inside kRows, which is built at
// compile time.
constexpr DeviceKeyDefaults WithBaud(DeviceKeyDefaults defaults, WORD baud) {
    defaults.baud = baud;
    return defaults;
}
// Works on a copy as WithBaud does. Type 32 uses it to give kGenericSerial, which has address 0,
// the address 0x80 that its range of 0x01 to 0xDF requires.
constexpr DeviceKeyDefaults WithAddress(DeviceKeyDefaults defaults, BYTE address) {
    defaults.address = address;
    return defaults;
}
// clang-format on

// ---- Version lists ----

constexpr const char* kIcomVersions = "U.S.A. (cellular bands blocked)\nGeneral coverage\n"
                                      "France (FM broadcast band blocked)";
// A newline stands between entries and none after the last, so splitting at newlines gives three
// versions. The first two agree with kIcomVersions and the third does not: a version's position
// has to be read together with the type.
constexpr const char* kR9500Versions =
    "U.S.A. (cellular bands blocked)\nGeneral coverage\nAmateur bands only";
// Shared by types 133 and 134, so an entry added or moved here changes the list of both.
constexpr const char* kAr5001dVersions = "Consumer\nExport\nGovernment";

// The letters R to S fill the class column of kRows. They are ordinary constants of this unnamed
// namespace, so other source files do not see them.
constexpr BYTE R = DEVICE_CLASS_RADIO;
constexpr BYTE T = DEVICE_CLASS_TONE_READER;
// Also the class of types 38, 44, 102, 105, 108 and 130, which are receivers with a tone decoder
// of their own, not just of the add-on boards 4, 19 and 20.
constexpr BYTE D = DEVICE_CLASS_DECODING_RADIO;
// Only type 132 has this class.
constexpr BYTE L = DEVICE_CLASS_LIST_DEVICE;
constexpr BYTE P = DEVICE_CLASS_POSITIONING;
constexpr BYTE A = DEVICE_CLASS_AUXILIARY;
// The one class DeviceDefault treats specially. For types 65 and 66 a new record takes Option1 and
// Option2 from the row's two switcher columns, written over those of kAudioMatrix. Both sources
// hold 16 and 1, so change them together: otherwise Defaults() and a new record would disagree.
constexpr BYTE S = DEVICE_CLASS_AUDIO_SWITCHER;

// Goes in the capabilities column, as does DIGITAL. The two are separate bits (0x0400 and 0x1000),
// so a row could carry both with an OR.
constexpr DWORD NOTICE = DEVICE_CAP_TAPE_OUT_NOTICE;
// An audio capability, not to be confused with SYSTEM_DIGITAL in the systems column, which has the
// same value, 0x1000. Type 133 has the first and not the second; type 101 has the second and not
// the first. Swapping the two columns would compile without complaint.
constexpr DWORD DIGITAL = DEVICE_CAP_DIGITAL_AUDIO;

// clang-format off
// type, class, dialog template, short name, display name, description, capabilities,
// systems, baud mask, lowest and highest address, versions, switcher channels and first
// channel, defaults.
constexpr DeviceTypeInfo kRows[] = {
    {1, R, 1, "SIMVHF", "Simulated VHF/UHF Receiver", "Simulated VHF/UHF receiver for testing and demonstration", DIGITAL, kTrunkSystems | kToneSystems, 0, 0, 0, "", 0, 0, kSimulated},
    {2, R, 2, "SIMHF", "Simulated HF Receiver", "Simulated HF receiver for testing and demonstration", DIGITAL, kTrunkSystems | kToneSystems, 0, 0, 0, "", 0, 0, kSimulated},
    {3, R, 1, "SIM", "Simulated Receiver", "Simulated receiver without settings", DIGITAL, kTrunkSystems | kToneSystems, 0, 0, 0, "", 0, 0, kSimulated},
    {4, D, 4, "OS456", "OptoScan456", "Optoelectronics OptoScan456 board for the Icom R7000/R7100", 0, kToneSystems, B4800 | B9600 | B19200, 0x01, 0xDF, "", 0, 0, OptoScan(20, 750)},
    {5, R, 5, "R7000", "Icom R7000", "Icom IC-R7000 25-2000 MHz communications receiver", 0, 0, kUpTo9600, 0x01, 0xDF, "", 0, 0, Civ(0x08, 10, 50, 0, 5, 1)},
    {6, R, 6, "R7100", "Icom R7100", "Icom IC-R7100 25-2000 MHz communications receiver", 0, 0, kUpTo9600, 0x01, 0xDF, "", 0, 0, Civ(0x34, 10, 50, 25, 1)},
    {7, R, 7, "R7100A", "Icom R7100A", "Icom IC-R7100 receiver with the fast scan-stop line", 0, 0, kUpTo9600, 0x01, 0xDF, "", 0, 0, Civ(0x34, 10, 50, 25, 1, 1)},
    {8, R, 8, "R9000", "Icom R9000", "Icom IC-R9000 100 kHz-2 GHz communications receiver", 0, 0, kUpTo9600, 0x01, 0xDF, "", 0, 0, Civ(0x2A, 100, 200, 0, 5)},
    {9, R, 9, "R8", "Drake R8", "Drake R8 HF communications receiver", 0, 0, kUpTo9600, 0, 0, "", 0, 0, kGenericSerial},
    {10, R, 10, "NRD535", "JRC NRD-535", "JRC NRD-535 HF communications receiver", 0, 0, kUpTo9600, 0, 0, "", 0, 0, kNrd535},
    {11, R, 11, "NRD525", "JRC NRD-525", "JRC NRD-525 HF communications receiver", 0, 0, kUpTo9600, 0, 0, "", 0, 0, WithBaud(kNrd535, 4800)},
    {12, T, 12, "DC442", "DC442", "Optoelectronics DC442 CTCSS/DCS/LTR decoder board", 0, kToneSystems | SYSTEM_LTR, B4800 | B9600, 0x01, 0xDF, "", 0, 0, kDecoderBoard},
    {13, T, 13, "DC440", "DC440 (CI-V)", "Optoelectronics DC440 CTCSS/DCS decoder board", 0, kToneSystems, B4800 | B9600, 0x01, 0xDF, "", 0, 0, kDecoderBoard},
    {14, R, 14, "AR3000", "AOR AR-3000", "AOR AR-3000 wide-band receiver", 0, 0, kUpTo9600, 0, 0, "", 0, 0, kAr3000},
    {15, R, 15, "AR3000A", "AOR AR-3000A", "AOR AR-3000A wide-band receiver", 0, 0, kUpTo9600, 0, 0, "", 0, 0, kAr3000A},
    {16, R, 16, "FRG9600", "Yaesu FRG-9600", "Yaesu FRG-9600 VHF/UHF receiver", 0, 0, B1200 | B2400 | B4800, 0, 0, "", 0, 0, SlowSerial(4800, kTwoStops, 5)},
    {17, R, 45, "BC895", "Uniden BC895XLT", "Uniden BC895XLT Trunk Tracker scanner", NOTICE, kTrunkSystems | kToneSystems, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {18, R, 18, "AR8000", "AOR AR8000", "AOR AR8000 wide-band hand-held receiver", 0, 0, kFrom4800To19200, 0, 0, "", 0, 0, kAr8000},
    {19, D, 19, "OS535", "OptoScan535", "Optoelectronics OptoScan535 board for the Icom R8500", 0, kToneSystems, B4800 | B9600 | B19200, 0x01, 0xDF, "", 0, 0, OptoScan(1, 0)},
    {20, D, 20, "OS535U", "OptoScan535 - Unblocked Version", "Optoelectronics OptoScan535 board, unblocked version", 0, kToneSystems, B4800 | B9600 | B19200, 0x01, 0xDF, "", 0, 0, OptoScan(1, 0)},
    {21, R, 21, "IC706", "Icom IC706", "Icom IC-706 HF/VHF/UHF transceiver", 0, 0, kUpTo19200, 0x01, 0xDF, "", 0, 0, Civ(0x58, 10, 50, 0, 5)},
    {23, R, 23, "R8A", "Drake R8A", "Drake R8A HF communications receiver", 0, 0, kUpTo9600, 0, 0, "", 0, 0, kGenericSerial},
    {24, P, 24, "GPSNMEA", "GPS Receiver", "GPS receiver (NMEA-0183)", 0, 0, B2400 | B4800 | B9600 | B19200 | B38400, 0, 0, "", 0, 0, kGps},
    {25, T, 25, "LT2", "Connect Systems LT-2", "Connect Systems LT-2 LTR decoder", 0, SYSTEM_LTR, B1200 | B2400 | B4800 | B9600, 0, 0, "", 0, 0, SlowSerial(2400, 0, 5)},
    {28, R, 28, "R8500", "Icom R8500", "Icom IC-R8500 100 kHz-2 GHz communications receiver", 0, 0, kUpTo19200, 0x01, 0xDF, kIcomVersions, 0, 0, Civ(0x4A, 10, 50, 25, 1)},
    {29, R, 28, "R8500B", "Icom R8500 (reserved)", "Icom IC-R8500 entry kept for older configurations; it cannot be opened", 0, 0, kUpTo19200, 0x01, 0xDF, kIcomVersions, 0, 0, Civ(0x4A, 10, 50, 25, 1)},
    {30, R, 30, "AR5000", "AOR AR5000", "AOR AR5000 wide-band communications receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kAr5000},
    {32, R, 32, "EXPLORER", "Optoelectronics Explorer", "Optoelectronics Explorer near-field test receiver", 0, kToneSystems, kFrom4800To19200, 0x01, 0xDF, "", 0, 0, WithAddress(kGenericSerial, 0x80)},
    {33, A, 33, "DFLINK", "DF Data Link", "Serial data link to direction-finding software", 0, 0, kUpTo38400, 0, 0, "", 0, 0, kPortless},
    {35, R, 45, "BC245", "Uniden BC245XLT", "Uniden BC245XLT Trunk Tracker II scanner", NOTICE, kTrunkSystems | kToneSystems, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {36, R, 36, "AR8200", "AOR AR8200", "AOR AR8200 series one wide-band receiver (green case)", 0, 0, kFrom4800To19200, 0, 0, "", 0, 0, kAr8200},
    {37, R, 37, "R10", "Icom R10", "Icom IC-R10 wide-band hand-held receiver", 0, 0, kUpTo19200, 0x01, 0xDF, kIcomVersions, 0, 0, Civ(0x52, 10, 50, 25, 1)},
    {38, D, 38, "PCR1000", "Icom PCR-1000", "Icom IC-PCR1000 computer-controlled receiver", 0, SYSTEM_CTCSS, B9600 | B19200 | B38400, 0, 0, "", 0, 0, kPcr1000},
    {39, T, 39, "DC442PLUS", "DC442 Plus", "Optoelectronics DC442 Plus CTCSS/DCS/LTR decoder board", 0, kToneSystems | SYSTEM_LTR, B4800 | B9600, 0x01, 0xDF, "", 0, 0, kDecoderBoard},
    {40, T, 40, "DC442XL", "DC442 XL", "Optoelectronics DC442 XL decoder board with Motorola ID decoding", 0, kToneSystems | SYSTEM_LTR | SYSTEM_MOTOROLA_I | SYSTEM_MOTOROLA_II, B4800 | B9600, 0x01, 0xDF, "", 0, 0, kDecoderBoard},
    {41, D, 41, "OPTOCOM", "OptoCom", "Optoelectronics OptoCom receiver with trunking decoder", 0, kTrunkSystems | kToneSystems, B9600 | B19200 | B38400, 0x01, 0xDF, "", 0, 0, OptoScan(1, 0)},
    {42, R, 42, "PRO92", "Radio Shack PRO-92/PRO-2067", "Radio Shack PRO-92 and PRO-2067 trunking scanners", 0, kTrunkSystems | kToneSystems, kFrom4800To19200, 0, 0, "", 0, 0, kGenericSerial},
    {43, R, 43, "PRO2052", "Radio Shack PRO-2052", "Radio Shack PRO-2052 Trunk Tracker scanner", NOTICE, kTrunkSystems | kToneSystems, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {44, D, 44, "PCR100", "Icom PCR-100", "Icom IC-PCR100 computer-controlled receiver", 0, SYSTEM_CTCSS, B9600 | B19200 | B38400, 0, 0, "", 0, 0, kPcr1000},
    {45, R, 45, "BC780", "Uniden Trunk Tracker", "Uniden BC780XLT Trunk Tracker III scanner", NOTICE, kTrunkSystems | kToneSystems, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {46, R, 46, "PRO93", "Radio Shack PRO-93/PRO-2053", "Radio Shack PRO-93 and PRO-2053 trunking scanners", 0, kTrunkSystems | kToneSystems, kFrom4800To19200, 0, 0, "", 0, 0, kGenericSerial},
    {47, R, 47, "AR8600", "AOR AR8600", "AOR AR8600 wide-band receiver", 0, 0, kFrom4800To19200, 0, 0, "", 0, 0, kAr8200},
    {50, R, 50, "AR8200MK2", "AOR AR8200 Mark II", "AOR AR8200 series two wide-band receiver (black case)", 0, 0, kFrom4800To19200, 0, 0, "", 0, 0, kAr8200},
    {51, R, 45, "UBC780XLT", "Uniden UBC780XLT", "Uniden UBC780XLT Trunk Tracker III scanner", NOTICE, kTrunkSystems | kToneSystems, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {52, R, 52, "LCR1200", "Cubic Communications LCR-1200", "Cubic Communications LCR-1200 receiver", 0, 0, kUpTo38400, 0, 254, "", 0, 0, kCubic},
    {53, R, 53, "LCR2000", "Cubic Communications LCR-2000 Series", "Cubic Communications LCR-2000 series HF receiver", 0, 0, kUpTo38400, 0, 254, "", 0, 0, kCubic},
    {54, R, 54, "LCR2000V", "Cubic Communications LCR-2000 Series", "Cubic Communications LCR-2000 series VHF/UHF receiver", 0, 0, kUpTo38400, 0, 254, "", 0, 0, kCubic},
    {55, R, 55, "CDR3100", "Cubic Communications CDR-3100 Series", "Cubic Communications CDR-3100 series receiver", 0, 0, kUpTo38400, 0, 254, "", 0, 0, kCubic},
    {56, R, 56, "CDR3280", "Cubic Communications CDR-3280", "Cubic Communications CDR-3280 receiver", 0, 0, kUpTo38400, 0, 254, "", 0, 0, kCubic},
    {57, R, 57, "CDR3580", "Cubic Communications CDR-3580", "Cubic Communications CDR-3580 receiver", 0, 0, kUpTo38400, 0, 254, "", 0, 0, kCubic},
    {58, R, 58, "CUBIC", "Cubic Communications", "Cubic Communications receiver", 0, 0, kUpTo38400, 0, 254, "", 0, 0, kCubic},
    {59, R, 59, "RX331", "Ten-Tec RX331", "Ten-Tec RX-331 HF receiver", DIGITAL, 0, kUpTo38400, 0, 254, "", 0, 0, kTenTec3x0},
    {60, R, 60, "RX340", "Ten-Tec RX340", "Ten-Tec RX-340 HF receiver", DIGITAL, 0, kUpTo38400, 0, 254, "", 0, 0, kTenTec3x0},
    {62, R, 62, "PRO95", "Radio Shack PRO-95", "Radio Shack PRO-95 trunking scanner", 0, kTrunkSystems | kToneSystems, kFrom4800To19200, 0, 0, "", 0, 0, kGenericSerial},
    {63, R, 70, "BC785", "Uniden BC785D Series", "Uniden BC785D Trunk Tracker scanner with the digital card", NOTICE, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {64, R, 71, "BC250", "Uniden BC250D Series", "Uniden BC250D Trunk Tracker scanner with the digital card", NOTICE, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {65, S, 65, "MATRIX", "Audio Matrix Switcher", "External audio matrix switcher", 0, 0, kUpTo9600, 0, 0, "", 16, 1, kAudioMatrix},
    {66, S, 65, "MATRIX2", "Audio Matrix Switcher (second level)", "External audio matrix switcher, second switching level", 0, 0, kUpTo9600, 0, 0, "", 16, 1, kAudioMatrix},
    {67, R, 67, "WJ8711", "WJ 8711", "Watkins-Johnson WJ-8711 HF receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kWj87xx},
    {68, R, 68, "WJ8618", "WJ-8618", "Watkins-Johnson WJ-8618 VHF/UHF receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, Wj861x(25)},
    {69, R, 69, "HF1000", "WJ HF-1000", "Watkins-Johnson HF-1000 HF receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kWj87xx},
    {70, R, 70, "BC785D", "Uniden BC785D", "Uniden BC785D Trunk Tracker scanner", NOTICE, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {71, R, 71, "BC250D", "Uniden BC250D", "Uniden BC250D Trunk Tracker scanner", NOTICE, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {72, T, 72, "PLDECODER", "Sound Card PL/DPL/LTR Subaudible Decoder", "Sound card DSP PL/DPL/LTR subaudible decoder", 0, kToneSystems | SYSTEM_LTR, 0, 0, 0, "", 0, 0, kPortless},
    {73, T, 73, "SPDECODER", "Special Purpose Decoder", "Special purpose decoder", 0, kToneSystems, 0, 0, 0, "", 0, 0, kPortless},
    {74, A, 74, "DF", "Direction Finder", "Direction finder reporting bearings on a serial line", 0, 0, B1200 | B2400 | B4800 | B9600, 0, 0, "", 0, 0, kDirectionFinder},
    {75, R, 75, "PRO96", "Radio Shack PRO-96", "Radio Shack PRO-96 digital trunking scanner", 0, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom4800To19200, 0, 0, "", 0, 0, kGenericSerial},
    {76, R, 76, "95S", "95S", "95S VHF/UHF surveillance receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, k95S},
    {77, R, 77, "WJ8712", "WJ 8712", "Watkins-Johnson WJ-8712 HF receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kWj87xx},
    {78, R, 78, "ARONE", "AOR AR-One", "AOR AR-One wide-band communications receiver", 0, 0, kUpTo38400, 0, 99, "", 0, 0, kArOne},
    {79, R, 79, "WJ8611", "WJ 8611", "Watkins-Johnson WJ-8611 VHF/UHF receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kWjSmallLockup},
    {80, R, 80, "WJ8723", "WJ 8723", "Watkins-Johnson WJ-8723 HF receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kWj87xx},
    {81, R, 81, "KZ7391", "KZ-7391", "KZ-7391 VHF/UHF receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kWj860x},
    {82, R, 82, "AR8600MK2", "AOR AR8600", "AOR AR8600 Mark II wide-band receiver", 0, 0, kFrom4800To19200, 0, 0, "", 0, 0, kAr8200},
    {83, R, 83, "AR8200MK3", "AOR AR8200 Mark II", "AOR AR8200 series two wide-band receiver, later firmware", 0, 0, kFrom4800To19200, 0, 0, "", 0, 0, kAr8200},
    {84, R, 84, "XSWEEPER", "X-Sweeper", "X-Sweeper spectrum sweeping receiver", 0, 0, kUpTo38400, 0, 0, "", 0, 0, kXSweeper},
    {85, R, 85, "WJ860X", "WJ-8604/8607/8609", "Watkins-Johnson WJ-8604, WJ-8607 and WJ-8609 receivers", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kWj860x},
    {86, R, 86, "KZ7393", "KZ-7393", "KZ-7393 VHF/UHF receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kWj860x},
    {87, R, 87, "WJ8710", "WJ 8710", "Watkins-Johnson WJ-8710 HF receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kWj87xx},
    {88, R, 88, "WJ8654", "WJ-8654", "Watkins-Johnson WJ-8654 receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kWj860x},
    {89, R, 89, "BC796D", "Uniden BC796D", "Uniden BC796D Trunk Tracker scanner", NOTICE, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {90, R, 90, "BC296D", "Uniden BC296D", "Uniden BC296D Trunk Tracker hand-held scanner", NOTICE, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {91, R, 89, "BC796", "Uniden BC796D Series", "Uniden BC796D Trunk Tracker scanner with the digital card", NOTICE, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {92, R, 90, "BC296", "Uniden BC296D Series", "Uniden BC296D Trunk Tracker scanner with the digital card", NOTICE, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {93, R, 93, "WJ8615", "WJ-8615", "Watkins-Johnson WJ-8615 receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, Wj861x(50)},
    {94, R, 45, "BC246T", "Uniden BC246T", "Uniden BC246T Trunk Tracker hand-held scanner", NOTICE, kTrunkSystems | kToneSystems, kFrom9600To115200, 0, 0, "", 0, 0, kUnidenGss},
    {95, R, 95, "AQUILA", "Aquila", "Aquila wide-band receiver (SR-2200 command set)", 0, 0, kUpTo38400, 0, 99, "", 0, 0, kSr2200},
    {96, R, 96, "ALMOS3000", "Almos 3000", "Almos 3000 receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kGenericSerial},
    {97, R, 97, "R20", "Icom R20", "Icom IC-R20 wide-band hand-held receiver", 0, 0, kUpTo19200, 0x01, 0xDF, kIcomVersions, 0, 0, Civ(0x52, 10, 50, 25, 1)},
    {98, R, 98, "R75", "Icom R75", "Icom IC-R75 HF communications receiver", 0, 0, kUpTo19200, 0x01, 0xDF, "", 0, 0, Civ(0x5A, 10, 50, 25, 1)},
    {99, R, 45, "BCT8", "Uniden BCT8", "Uniden BCT8 highway patrol Trunk Tracker scanner", NOTICE, kTrunkSystems | kToneSystems, kFrom4800To19200, 0, 0, "", 0, 0, kUnidenTrunkTracker},
    {101, R, 45, "BCD396T", "Uniden BCD396T", "Uniden BCD396T digital trunking hand-held scanner", NOTICE, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom9600To115200, 0, 0, "", 0, 0, kUnidenGss},
    {102, D, 102, "PCR1500", "Icom PCR-1500", "Icom IC-PCR1500 USB computer-controlled receiver", 0, SYSTEM_CTCSS, B9600 | B19200 | B38400, 0, 0, "", 0, 0, kPcrUsb},
    {104, R, 45, "BCD996T", "Uniden BCD996T", "Uniden BCD996T digital trunking scanner", NOTICE, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom9600To115200, 0, 0, "", 0, 0, kUnidenGss},
    {105, D, 102, "R1500", "Icom R1500", "Icom IC-R1500 USB receiver with control head", 0, SYSTEM_CTCSS, B9600 | B19200 | B38400, 0, 0, "", 0, 0, kPcrUsb},
    {106, R, 45, "BCT15", "Uniden BCT15", "Uniden BCT15 Trunk Tracker scanner", NOTICE, kTrunkSystems | kToneSystems, kFrom9600To115200, 0, 0, "", 0, 0, kUnidenGss},
    {107, R, 45, "BR330T", "Uniden BR330T", "Uniden BR330T Trunk Tracker hand-held scanner", NOTICE, kTrunkSystems | kToneSystems, kFrom9600To115200, 0, 0, "", 0, 0, kUnidenGss},
    {108, D, 108, "PCR2500", "Icom PCR-2500", "Icom IC-PCR2500 dual-receiver USB computer-controlled receiver", 0, SYSTEM_CTCSS, B9600 | B19200 | B38400, 0, 0, "", 0, 0, kPcrUsb},
    {109, A, 74, "DFP1000", "DFP-1000/DFP-1010", "DFP-1000/DFP-1010 direction-finding processor", 0, 0, B1200 | B2400 | B4800 | B9600, 0, 0, "", 0, 0, SlowSerial(2400, 0, 10)},
    {110, P, 24, "COMPASSNMEA", "Digital Compass", "Digital compass (NMEA-0183)", 0, 0, B2400 | B4800 | B9600 | B19200 | B38400, 0, 0, "", 0, 0, WithBaud(kGps, 4800)},
    {111, A, 74, "DF111", "Direction Finder (commanded)", "Direction finder identified and configured by numbered commands", 0, 0, B1200 | B2400 | B4800 | B9600, 0, 0, "", 0, 0, WithBaud(kDirectionFinder, 4800)},
    {112, A, 74, "DF112", "Direction Finder (listening)", "Direction finder that reports bearings on its own", 0, 0, B1200 | B2400 | B4800 | B9600, 0, 0, "", 0, 0, WithBaud(kDirectionFinder, 4800)},
    {113, A, 74, "DF113", "Direction Finder (tuned)", "Direction finder sent a command number with each tuning", 0, 0, B1200 | B2400 | B4800 | B9600, 0, 0, "", 0, 0, WithBaud(kDirectionFinder, 4800)},
    {114, R, 114, "KZ7398", "KZ-7398", "KZ-7398 wide-band receiver", 0, 0, kUpTo19200, 0, 0, "", 0, 0, kWj860x},
    {115, A, 74, "DF115", "Direction Finder (three digits)", "Direction finder reporting three-digit bearings", 0, 0, B1200 | B2400 | B4800 | B9600, 0, 0, "", 0, 0, kDirectionFinder},
    {116, R, 116, "R9500", "Icom R9500", "Icom IC-R9500 5 kHz-3.3 GHz communications receiver", 0, SYSTEM_CTCSS | SYSTEM_DCS | SYSTEM_DIGITAL, kUpTo19200, 0x01, 0xDF, kR9500Versions, 0, 0, Civ(0x72, 10, 50, 25, 1)},
    {117, R, 117, "RX400", "Ten-Tec RX400", "Ten-Tec RX-400 communications receiver", DIGITAL, 0, B19200 | B38400 | B57600 | B115200, 0, 0, "", 0, 0, kRx400},
    {120, R, 120, "TCI8173", "TCI 8173", "TCI 8173 HF communications receiver", 0, 0, B9600 | B19200 | B38400, 0, 254, "", 0, 0, kTci},
    {121, A, 121, "TCI8173PAN", "TCI 8173 Pan Display", "Pan display output of the TCI 8173", 0, 0, B9600 | B19200 | B38400, 0, 0, "", 0, 0, kTciPan},
    {122, P, 24, "GPSAHRS", "Attitude and Heading Reference", "GPS attitude and heading reference system", 0, 0, B4800 | B9600 | B19200 | B38400, 0, 0, "", 0, 0, kGps},
    {125, R, 125, "SDRIP", "RFSpace SDR-IP", "RFSpace SDR-IP network software-defined receiver", DIGITAL, 0, kFrom9600To115200, 0, 0, "", 0, 0, kSdrIp},
    {126, R, 126, "TCI8174", "TCI 8174", "TCI 8174 HF communications receiver", 0, 0, B9600 | B19200 | B38400, 0, 254, "", 0, 0, kTci},
    {127, A, 127, "TCI8174PAN", "TCI 8174 Pan Display", "Pan display output of the TCI 8174", 0, 0, B9600 | B19200 | B38400, 0, 0, "", 0, 0, kTciPan},
    {128, R, 45, "BCD996XT", "Uniden BCD996XT", "Uniden BCD996XT digital trunking scanner", NOTICE, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom9600To115200, 0, 0, "", 0, 0, kUnidenGss},
    {129, R, 45, "BCD396XT", "Uniden BCD396XT", "Uniden BCD396XT digital trunking hand-held scanner", NOTICE, kTrunkSystems | kToneSystems | SYSTEM_DIGITAL, kFrom9600To115200, 0, 0, "", 0, 0, kUnidenGss},
    {130, D, 108, "R2500", "Icom R2500", "Icom IC-R2500 dual-receiver USB receiver with control head", 0, SYSTEM_CTCSS, B9600 | B19200 | B38400, 0, 0, "", 0, 0, kPcrUsb},
    {131, R, 131, "QT640", "Pellam QT-640", "Pellam QT-640 wide-band receiver", 0, 0, kFrom4800To19200, 0, 0, "", 0, 0, kAr8200},
    {132, L, 73, "SETTINGS", "Settings-Only Device", "Device that only holds settings written by a client", 0, 0, 0, 0, 0, "", 0, 0, kPortless},
    {133, R, 133, "AR5001D", "AOR AR5001D", "AOR AR5001D wide-band communications receiver", DIGITAL, 0, kFrom9600To115200, 0, 0, kAr5001dVersions, 0, 0, WithBaud(kAr5000, kBaud115200)},
    {134, R, 133, "AR2300", "AOR AR2300", "AOR AR2300 wide-band communications receiver", DIGITAL, 0, kFrom9600To115200, 0, 0, kAr5001dVersions, 0, 0, WithBaud(kAr5000, kBaud115200)},
    {136, A, 73, "AUDIOSTREAM", "Digital Audio Stream", "Digitised audio sent by a receiver over its own connection", 0, 0, 0, 0, 0, "", 0, 0, kPortless},
    {137, R, 125, "NETSDR", "RFSpace NetSDR", "RFSpace NetSDR network software-defined receiver", DIGITAL, 0, kFrom9600To115200, 0, 0, "", 0, 0, kSdrIp},
    {138, R, 45, "BCT15X", "Uniden BCT15X", "Uniden BCT15X Trunk Tracker scanner", NOTICE, kTrunkSystems | kToneSystems, kFrom9600To115200, 0, 0, "", 0, 0, kUnidenGss},
    {139, R, 139, "SA44B", "Signal Hound SA44B", "Signal Hound SA44B USB spectrum analyzer", 0, 0, 0, 0, 0, "", 0, 0, kPortless},
};
// clang-format on

constexpr DeviceTypeInfo kNoDescription = {0, 0, 0, "", "", "", 0, 0, 0, 0, 0, "", 0, 0, {}};

// Turns the list of rows into an array indexed by type number, so that a lookup is a single
// access. Slot 0 and the numbers without a row, such as 22, keep the null set by the {}
// initializer, and FindDeviceType passes that null on.
struct Index {
    std::array<const DeviceTypeInfo*, kHighestRadioType + 1> rows{};
    constexpr Index() {
        // The loop variable has to be a reference: the address stored is that of the element in
        // kRows, which lasts as long as the program. With a copy, every slot would point to a
        // variable that is gone after its pass.
        for (const DeviceTypeInfo& row : kRows)
            rows[row.type] = &row;
    }
};
// Computed at compile time, so the table is ready before any constructor of a global object runs.
// A row whose type lies beyond the array would stop the build here, as an out-of-range access is
// not allowed in a constant expression.
constexpr Index kIndex;

// Guards what the index cannot notice: of two rows with one type number, the later would silently
// replace the earlier in Index. Because the rows must rise strictly, comparing neighbours is
// enough to find a duplicate anywhere in the list.
constexpr bool RowsAreOrderedAndUnique() {
    // Starting at 0 also rejects a row of type 0, the number reserved for kNoDescription and taken
    // by Device::IsValid as the sign of an unknown type.
    int previous = 0;
    for (const DeviceTypeInfo& row : kRows) {
        // Gaps are allowed, repeats and steps back are not: 21 followed by 23 passes, 23 followed
        // by 23 or by 22 fails.
        if (row.type <= previous || row.type > kHighestRadioType) return false;
        previous = row.type;
    }
    return true;
}
// A new row therefore goes in at its number's place, not at the end of the list.
static_assert(RowsAreOrderedAndUnique(), "one row per type, in type order");

// Measures every short name at compile time. Sixteen characters, the dash and a device number of
// two digits make 16 + 1 + 2 = 19; a name of 17 characters would break the limit from device 10
// on. An empty name is refused too, which is why kNoDescription, whose name is empty, stays
// outside kRows.
constexpr bool ShortNamesFitTags() {
    for (const DeviceTypeInfo& row : kRows) {
        int length = 0;
        // Counts up to the terminating NUL by hand, as this has to run in a constant expression:
        // "COMPASSNMEA" gives 11.
        while (row.shortName[length])
            ++length;
        // A tag "%s-%d" with up to 32 devices must fit the 19 characters of a section name.
        if (length == 0 || length > 16) return false;
    }
    return true;
}
static_assert(ShortNamesFitTags(), "short names name the device sections");

// The model families and traits, by type.
struct FamilyRow {
    // May repeat from row to row: ModelFamily::BC780XLT has one row for type 45 and another for
    // type 51, because their traits differ.
    ModelFamily family;
    // Holds for every type in the row. A type that needs one bit more or less than its neighbours
    // must move to a row of its own.
    DWORD traits;
    // Unused places are filled with 0, which is no type number. The ModelFamily::BC785D row uses
    // all eight places; a ninth type there needs a second row with the same family and traits, or
    // a larger array.
    std::array<BYTE, 8> types; // 0 ends the list
};
// Types that appear nowhere here have neither family nor traits. Rows of ModelFamily::None exist
// for their traits only: FamilyOfType answers None for them just as it does for an unlisted type,
// so the family alone does not tell whether traits are set.
constexpr FamilyRow kFamilies[] = {
    {ModelFamily::AR8000, MODEL_AOR_TRANSFER, {18}},
    {ModelFamily::AR8200, MODEL_AOR_TRANSFER, {36, 47, 50, 82, 83, 131}},
    {ModelFamily::R10, MODEL_WHOLE_MEMORY_TRANSFER, {37}},
    {ModelFamily::BC895XLT, MODEL_KEYPAD_TRANSFER, {17}},
    {ModelFamily::BC245XLT, MODEL_KEYPAD_TRANSFER, {35}},
    {ModelFamily::BC780XLT, MODEL_KEYPAD_TRANSFER | MODEL_FIPS_CODES, {45}},
    {ModelFamily::BC780XLT, MODEL_KEYPAD_TRANSFER, {51}},
    {ModelFamily::PRO2052, MODEL_KEYPAD_TRANSFER, {43}},
    {ModelFamily::BC785D, MODEL_KEYPAD_TRANSFER, {63, 64, 70, 71, 89, 90, 91, 92}},
    {ModelFamily::BCT8, MODEL_KEYPAD_TRANSFER, {99}},
    {ModelFamily::SelfTransferring, MODEL_WHOLE_MEMORY_TRANSFER, {42}},
    {ModelFamily::SelfTransferring, 0, {46, 62, 75}},
    {ModelFamily::TrunkTrackerIV, MODEL_HANDHELD | MODEL_FIRST_COMMAND_SET, {94}},
    {ModelFamily::TrunkTrackerIV, MODEL_HANDHELD | MODEL_SECOND_COMMAND_SET | MODEL_DIGITAL, {101}},
    {ModelFamily::TrunkTrackerIV, MODEL_HANDHELD | MODEL_SECOND_COMMAND_SET, {107}},
    {ModelFamily::TrunkTrackerIV, MODEL_HOLDS_SITES | MODEL_DIGITAL, {104}},
    {ModelFamily::TrunkTrackerIV, MODEL_HOLDS_SITES, {106}},
    {ModelFamily::TrunkTrackerIV,
     MODEL_HOLDS_SITES | MODEL_XT | MODEL_DIGITAL | MODEL_COLOR_BACKLIGHT,
     {128}},
    {ModelFamily::TrunkTrackerIV, MODEL_HOLDS_SITES | MODEL_XT, {138}},
    {ModelFamily::TrunkTrackerIV, MODEL_HOLDS_SITES | MODEL_XT | MODEL_HANDHELD | MODEL_DIGITAL, {129}},
    // Traits of radios in no family.
    {ModelFamily::None, MODEL_REPORTS_DECODED_ID | MODEL_BAND_SCOPE, {38, 105}},
    {ModelFamily::None, MODEL_TRUNK_ANALYZER, {41}},
    {ModelFamily::None, MODEL_NO_DTMF_TEXT, {25, 72, 73}},
    {ModelFamily::None, MODEL_USB_RECEIVER | MODEL_BAND_SCOPE, {102}},
    {ModelFamily::None, MODEL_USB_RECEIVER | MODEL_DUAL_RECEIVER, {108, 130}},
};

// The counterpart of Index for families: each type number leads to the row that lists it, and
// several slots share one row, as 36 and 47 do. Unlisted numbers stay null.
struct FamilyIndex {
    std::array<const FamilyRow*, kHighestRadioType + 1> rows{};
    constexpr FamilyIndex() {
        // Both tables are walked by reference where the address is kept, so the pointers lead into
        // kFamilies itself. The zeros that pad a short list are skipped; without that test slot 0
        // would point to the last padded row.
        for (const FamilyRow& row : kFamilies)
            for (BYTE type : row.types)
                if (type != 0) rows[type] = &row;
    }
};
// Like kIndex, finished at compile time and never changed afterwards, so the lookups below need no
// locking and no set-up call.
constexpr FamilyIndex kFamilyIndex;

// Checks kFamilies against kRows, so a typing error in a type list stops the build. It reads
// kIndex and so has to come after it.
constexpr bool FamiliesNameDescribedTypesOnce() {
    // Counts how often each type number is listed, over all rows and not per row, so that a type
    // in two different families is caught as well.
    std::array<int, kHighestRadioType + 1> seen{};
    // The order of the tests matters: the range is checked before the number is used as an index,
    // and the count goes up last, for described types only. The first mention of 45 raises its
    // count to 1 and passes; a second would make it 2 and fail. A number without a row, such as
    // 22, fails at the null test.
    for (const FamilyRow& row : kFamilies)
        for (BYTE type : row.types)
            if (type != 0 && (type > kHighestRadioType || kIndex.rows[type] == nullptr || ++seen[type] > 1))
                return false;
    return true;
}
// Without this, a type listed twice would quietly get the family and traits of the later row,
// since FamilyIndex overwrites the slot.
static_assert(FamiliesNameDescribedTypesOnce(), "a described type belongs to one family at most");

} // namespace

// Accepts any int, including numbers read from a record that match no type. Type 47 gives
// ModelFamily::AR8200.
ModelFamily FamilyOfType(int type) {
    // The range test comes first and protects the array access that follows it. Types 0, negative
    // numbers, numbers above the highest and unlisted types all end in None.
    if (type < 1 || type > kHighestRadioType || kFamilyIndex.rows[type] == nullptr) return ModelFamily::None;
    return kFamilyIndex.rows[type]->family;
}

// Answers whether all the bits asked for are present, not whether one of them is. To ask for
// either of two traits, call it twice.
bool TypeHasTraits(int type, DWORD traits) {
    // A type without a row gives false even when traits is 0, whereas a listed type gives true for
    // 0.
    if (type < 1 || type > kHighestRadioType || kFamilyIndex.rows[type] == nullptr) return false;
    // Comparing with traits, not with 0, is what demands every bit. Asked for MODEL_HOLDS_SITES |
    // MODEL_XT (0x0C), type 104 with 0x1004 leaves 0x04 and fails; type 128 with 0x300C leaves
    // 0x0C and passes.
    return (kFamilyIndex.rows[type]->traits & traits) == traits;
}

// The pointer leads into the constant table: it stays valid for the whole run and must not be
// freed. Null is a normal answer, and callers have to test for it; Device does so by falling back
// on NoDeviceDescription.
const DeviceTypeInfo* FindDeviceType(int type) {
    if (type < 1 || type > kHighestRadioType) return nullptr;
    // Within the range the slot can still be null, as for type 22, so passing the range test does
    // not mean that a row exists.
    return kIndex.rows[type];
}

// Returns a reference to a constant that lasts for the whole run, so a Device can keep its
// address. Its strings are empty but not null and its numbers are 0, which lets the accessors of
// an invalid Device be read like those of any other.
const DeviceTypeInfo& NoDeviceDescription() {
    return kNoDescription;
}
