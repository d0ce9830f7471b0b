// The radio type table and the driver families' entries.
#include "core/driver_table.h"

#include "core/modem_link.h"
#include "drivers/aor_uniden/ar3000.h"
#include "drivers/aor_uniden/ar5000.h"
#include "drivers/aor_uniden/ar5001d.h"
#include "drivers/aor_uniden/ar8000.h"
#include "drivers/aor_uniden/ar8200.h"
#include "drivers/aor_uniden/arone.h"
#include "drivers/aor_uniden/dflink.h"
#include "drivers/aor_uniden/sr2200.h"
#include "drivers/aor_uniden/uniden_gss.h"
#include "drivers/aor_uniden/uniden_tt.h"
#include "drivers/icom_opto/dc44x.h"
#include "drivers/icom_opto/icom_civ.h"
#include "drivers/icom_opto/optoscan.h"
#include "drivers/icom_opto/pcr1000.h"
#include "drivers/icom_opto/pcr1500.h"
#include "drivers/icom_opto/pcr2500.h"
#include "drivers/icom_opto/r75.h"
#include "drivers/icom_opto/r9500.h"
#include "drivers/professional/audio_matrix.h"
#include "drivers/professional/audio_stream.h"
#include "drivers/professional/cubic_lcr.h"
#include "drivers/professional/dfinder_driver.h"
#include "drivers/professional/dfp_processor.h"
#include "drivers/professional/frg9600.h"
#include "drivers/professional/gps_receiver.h"
#include "drivers/professional/lt2.h"
#include "drivers/professional/nrd535.h"
#include "drivers/professional/null_device.h"
#include "drivers/professional/r95s.h"
#include "drivers/professional/rx3x0.h"
#include "drivers/professional/rx400.h"
#include "drivers/professional/sdrip.h"
#include "drivers/professional/simulated.h"
#include "drivers/professional/tci817x.h"
#include "drivers/professional/wj860x.h"
#include "drivers/professional/wj861x.h"
#include "drivers/professional/wj_receiver.h"
#include "drivers/professional/xsweeper.h"

#include <atomic>
#include <cstddef>
#include <initializer_list>

namespace {

// One row of the grouped list below: radio types that share both a family and a choice of pools. A
// family whose types differ in their pools takes more than one row, as DC44X does: types 12, 13
// and 40 get the event pool, 39 gets none. The list member only refers to its numbers, which live
// as long as the constexpr row does.
struct family_types {
    driver_family family;
    driver_pools pools;
    std::initializer_list<BYTE> types;
};

// Radio type -> family and pools. Types not listed here (9, 11, 22, 23, 26, 27, 31, 32, 34,
// 42, 46, 48, 49, 52, 56, 57, 58, 61, 62, 75, 90, 96, 100, 103, 118, 119, 122, 123, 124,
// 135) have no driver.
constexpr family_types type_groups[] = {
    {DRIVER_FAMILY_SIMULATED, DRIVER_POOLS_EVENTS, {1, 2, 3}},
    {DRIVER_FAMILY_OPTOSCAN, DRIVER_POOLS_EVENTS, {4, 19, 20, 41}},
    {DRIVER_FAMILY_ICOM_CIV, DRIVER_POOLS_EVENTS, {5, 6, 7, 8, 21, 28, 29, 37, 97}},
    {DRIVER_FAMILY_NRD535, DRIVER_POOLS_EVENTS, {10}},
    {DRIVER_FAMILY_DC44X, DRIVER_POOLS_EVENTS, {12, 13, 40}},
    {DRIVER_FAMILY_DC44X, DRIVER_POOLS_NONE, {39}},
    {DRIVER_FAMILY_AR3000, DRIVER_POOLS_EVENTS, {14, 15}},
    {DRIVER_FAMILY_FRG9600, DRIVER_POOLS_EVENTS, {16}},
    {DRIVER_FAMILY_UNIDEN_TT, DRIVER_POOLS_EVENTS, {17, 35, 43, 45, 51, 63, 64, 70, 71, 89, 91, 92, 99}},
    {DRIVER_FAMILY_AR8000, DRIVER_POOLS_EVENTS, {18}},
    {DRIVER_FAMILY_GPS, DRIVER_POOLS_NONE, {24, 110}},
    {DRIVER_FAMILY_LT2, DRIVER_POOLS_NONE, {25}},
    {DRIVER_FAMILY_AR5000, DRIVER_POOLS_EVENTS, {30}},
    {DRIVER_FAMILY_DFLINK, DRIVER_POOLS_EVENTS, {33}},
    {DRIVER_FAMILY_AR8200, DRIVER_POOLS_EVENTS, {36, 47, 50, 82, 83, 131}},
    {DRIVER_FAMILY_PCR1000, DRIVER_POOLS_EVENTS, {38, 44}},
    {DRIVER_FAMILY_CUBIC_LCR, DRIVER_POOLS_EVENTS, {53, 55}},
    {DRIVER_FAMILY_CUBIC_LCR54, DRIVER_POOLS_EVENTS, {54}},
    {DRIVER_FAMILY_RX3X0, DRIVER_POOLS_EVENTS, {59, 60}},
    {DRIVER_FAMILY_AUDIO_MATRIX, DRIVER_POOLS_NONE, {65, 66}},
    {DRIVER_FAMILY_WJ87XX, DRIVER_POOLS_EVENTS, {67, 69, 77, 80, 87}},
    {DRIVER_FAMILY_WJ861X, DRIVER_POOLS_EVENTS, {68, 93}},
    {DRIVER_FAMILY_DECODER, DRIVER_POOLS_NONE, {72, 73}},
    {DRIVER_FAMILY_DFINDER, DRIVER_POOLS_BEARINGS, {74, 111, 112, 113, 115}},
    {DRIVER_FAMILY_R95S, DRIVER_POOLS_EVENTS, {76}},
    {DRIVER_FAMILY_ARONE, DRIVER_POOLS_EVENTS, {78}},
    {DRIVER_FAMILY_WJ8611, DRIVER_POOLS_EVENTS, {79}},
    {DRIVER_FAMILY_WJ860X, DRIVER_POOLS_EVENTS, {81, 85, 86, 88}},
    {DRIVER_FAMILY_XSWEEPER, DRIVER_POOLS_EVENTS, {84}},
    {DRIVER_FAMILY_UNIDEN_GSS, DRIVER_POOLS_EVENTS, {94, 101, 104, 106, 107, 128, 129, 138}},
    {DRIVER_FAMILY_SR2200, DRIVER_POOLS_EVENTS, {95}},
    {DRIVER_FAMILY_R75, DRIVER_POOLS_EVENTS, {98}},
    {DRIVER_FAMILY_PCR1500, DRIVER_POOLS_EVENTS, {102, 105}},
    {DRIVER_FAMILY_PCR2500, DRIVER_POOLS_EVENTS, {108, 130}},
    {DRIVER_FAMILY_DFP, DRIVER_POOLS_BEARINGS, {109}},
    {DRIVER_FAMILY_KZ7398, DRIVER_POOLS_EVENTS, {114}},
    {DRIVER_FAMILY_R9500, DRIVER_POOLS_EVENTS, {116}},
    {DRIVER_FAMILY_RX400, DRIVER_POOLS_EVENTS, {117}},
    {DRIVER_FAMILY_TCI817X, DRIVER_POOLS_EVENTS, {120, 126}},
    {DRIVER_FAMILY_TCI817X_PAN, DRIVER_POOLS_NONE, {121, 127}},
    {DRIVER_FAMILY_SDRIP, DRIVER_POOLS_EVENTS, {125, 137}},
    {DRIVER_FAMILY_NULL_DEVICE, DRIVER_POOLS_EVENTS, {132}},
    {DRIVER_FAMILY_AR5001D, DRIVER_POOLS_EVENTS, {133, 134}},
    {DRIVER_FAMILY_AUDIO_STREAM, DRIVER_POOLS_EVENTS, {136}},
};

// What the table keeps for one radio type. Both enums have their NONE value at 0, so a zeroed
// entry already reads as a type with no family and no pools.
struct type_entry {
    driver_family family;
    driver_pools pools;
};

// Indexed directly by radio type, so slot 0 exists but stands for no type: numbers begin at
// RADIO_TYPE_FIRST, which is 1. Readers compare a type with `last` before they index, and that
// keeps them inside the array too, since `last` is itself a slot that was filled.
struct type_table {
    type_entry types[SCAN_HIGHEST_RADIO_TYPE + 1];
    BYTE last; // the last type listed
};

// Turns the rows, grouped by family, into one slot per type, so that a lookup needs no search. It
// is evaluated at compile time, where a listed type above SCAN_HIGHEST_RADIO_TYPE would be a write
// past the array and stops the build.
constexpr type_table build_type_table() {
    // The empty braces matter: they zero every slot, which leaves the unlisted types at
    // DRIVER_FAMILY_NONE, and they start `last` at 0 for the comparison below.
    type_table table{};
    for (const family_types& group : type_groups)
        for (BYTE type : group.types) {
            // A type listed in two rows keeps the values of the later row without any report, so a
            // number belongs in one row only.
            table.types[type] = {group.family, group.pools};
            // The highest number has to be searched for, because the rows do not ascend: the final
            // row holds 136, while 138 comes from the earlier UNIDEN_GSS row.
            if (type > table.last) table.last = type;
        }
    return table;
}

// Being constexpr, the table is complete before any code runs, so lookups made during static
// initialization work as well, and no lock is needed to read it.
constexpr type_table types = build_type_table();

// Guards the split of DC44X into two rows: moving 39 in with 12, 13 and 40 would give it an event
// pool.
static_assert(types.types[39].family == DRIVER_FAMILY_DC44X && types.types[39].pools == DRIVER_POOLS_NONE);
static_assert(types.types[109].pools == DRIVER_POOLS_BEARINGS);
// Two gaps, one early and one near the end (135 lies between 134 and 136), must stay without a
// family.
static_assert(types.types[9].family == DRIVER_FAMILY_NONE && types.types[135].family == DRIVER_FAMILY_NONE);
static_assert(types.types[138].family == DRIVER_FAMILY_UNIDEN_GSS);

// The entry of each built family. A driver family adds its case here when it is built.
driver_entry_proc family_entry(driver_family family) {
    // The default answers null for DRIVER_FAMILY_NONE and DRIVER_FAMILY_TEST, and for a family
    // that has rows in the table but no case here. Such a family's types then look unknown to
    // driver_binding_of_type, and they become open to a test's driver.
    switch (family) {
    case DRIVER_FAMILY_SIMULATED:
        return &simulated_driver_proc;
    case DRIVER_FAMILY_AR3000:
        return &ar3000_driver_proc;
    case DRIVER_FAMILY_AR8000:
        return &ar8000_driver_proc;
    case DRIVER_FAMILY_AR5000:
        return &ar5000_driver_proc;
    case DRIVER_FAMILY_AR5001D:
        return &ar5001d_driver_proc;
    case DRIVER_FAMILY_SR2200:
        return &sr2200_driver_proc;
    case DRIVER_FAMILY_ARONE:
        return &arone_driver_proc;
    case DRIVER_FAMILY_UNIDEN_TT:
        return &uniden_tt_driver_proc;
    case DRIVER_FAMILY_UNIDEN_GSS:
        return &uniden_gss_driver_proc;
    case DRIVER_FAMILY_AR8200:
        return &ar8200_driver_proc;
    case DRIVER_FAMILY_DFLINK:
        return &dflink_driver_proc;
    case DRIVER_FAMILY_PCR1000:
        return &pcr1000_driver_proc;
    case DRIVER_FAMILY_PCR1500:
        return &pcr1500_driver_proc;
    case DRIVER_FAMILY_PCR2500:
        return &pcr2500_driver_proc;
    case DRIVER_FAMILY_ICOM_CIV:
        return &icom_civ_driver_proc;
    case DRIVER_FAMILY_R75:
        return &r75_driver_proc;
    case DRIVER_FAMILY_R9500:
        return &r9500_driver_proc;
    case DRIVER_FAMILY_DC44X:
        return &dc44x_driver_proc;
    case DRIVER_FAMILY_OPTOSCAN:
        return &optoscan_driver_proc;
    case DRIVER_FAMILY_WJ87XX:
        return &wj87xx_driver_proc;
    case DRIVER_FAMILY_WJ8611:
        return &wj8611_driver_proc;
    case DRIVER_FAMILY_R95S:
        return &r95s_driver_proc;
    case DRIVER_FAMILY_NRD535:
        return &nrd535_driver_proc;
    case DRIVER_FAMILY_FRG9600:
        return &frg9600_driver_proc;
    case DRIVER_FAMILY_TCI817X:
        return &tci817x_driver_proc;
    case DRIVER_FAMILY_TCI817X_PAN:
        return &tci817x_pan_driver_proc;
    case DRIVER_FAMILY_LT2:
        return &lt2_driver_proc;
    case DRIVER_FAMILY_AUDIO_MATRIX:
        return &audio_matrix_driver_proc;
    case DRIVER_FAMILY_DECODER:
        return &decoder_driver_proc;
    case DRIVER_FAMILY_NULL_DEVICE:
        return &null_driver_proc;
    case DRIVER_FAMILY_CUBIC_LCR:
        return &cubic_lcr_driver_proc;
    case DRIVER_FAMILY_CUBIC_LCR54:
        return &cubic_lcr54_driver_proc;
    case DRIVER_FAMILY_GPS:
        return &gps_driver_proc;
    case DRIVER_FAMILY_DFINDER:
        return &dfinder_driver_proc;
    case DRIVER_FAMILY_DFP:
        return &dfp_driver_proc;
    case DRIVER_FAMILY_RX400:
        return &rx400_driver_proc;
    case DRIVER_FAMILY_RX3X0:
        return &rx3x0_driver_proc;
    case DRIVER_FAMILY_AUDIO_STREAM:
        return &audio_stream_driver_proc;
    case DRIVER_FAMILY_SDRIP:
        return &sdrip_driver_proc;
    case DRIVER_FAMILY_XSWEEPER:
        return &xsweeper_driver_proc;
    case DRIVER_FAMILY_WJ860X:
        return &wj860x_driver_proc;
    case DRIVER_FAMILY_KZ7398:
        return &kz7398_driver_proc;
    case DRIVER_FAMILY_WJ861X:
        return &wj861x_driver_proc;
    default:
        return nullptr;
    }
}

// The test seam's binding: one type at a time.
std::atomic<BYTE> test_type{0};
// Null means that no binding is in force, whatever the other two hold. A device opened on the
// binding is recorded under DRIVER_FAMILY_TEST only, and driver_family_entry reads this variable
// at each lookup, so a test keeps its entry bound until its devices are closed.
std::atomic<driver_entry_proc> test_entry{nullptr};
std::atomic<driver_pools> test_pools{DRIVER_POOLS_NONE};

// Types past the last one listed are refused as unknown numbers, not as types without a driver.
bool type_in_range(BYTE radio_type) {
    // Being in range does not mean having a driver: 0 and 139 are refused, but 9 passes and then
    // finds an empty slot.
    return radio_type >= RADIO_TYPE_FIRST && radio_type <= types.last;
}

} // namespace

// Reads the built table alone, so a type bound to a test's driver still answers its own family
// here.
driver_family driver_family_of_type(BYTE radio_type) {
    return type_in_range(radio_type) ? types.types[radio_type].family : DRIVER_FAMILY_NONE;
}

driver_pools driver_pools_of_type(BYTE radio_type) {
    return type_in_range(radio_type) ? types.types[radio_type].pools : DRIVER_POOLS_NONE;
}

// Looks at the test binding first and at the table second, so a bound type hides its own driver.
// The range check comes before both, which means a test cannot add a type beyond the table's end.
driver_binding driver_binding_of_type(BYTE radio_type) {
    if (!type_in_range(radio_type)) return {DRIVER_FAMILY_NONE, DRIVER_POOLS_NONE, nullptr};
    // With nothing bound test_type is 0, which the range check above has already turned away, so
    // it cannot match by accident.
    if (radio_type == test_type.load()) {
        // Loaded once into a local, so the pointer tested for null is the same one that is
        // returned even if another thread unbinds in between.
        const driver_entry_proc entry = test_entry.load();
        if (entry != nullptr) return {DRIVER_FAMILY_TEST, test_pools.load(), entry};
    }
    const type_entry& known = types.types[radio_type];
    const driver_entry_proc entry = family_entry(known.family);
    // Catches the gaps as well as families without an entry. Type 9 has family NONE, for which
    // family_entry answers null, and the caller gets NONE for family and pools, just as for a type
    // out of range.
    if (entry == nullptr) return {DRIVER_FAMILY_NONE, DRIVER_POOLS_NONE, nullptr};
    return {known.family, known.pools, entry};
}

driver_entry_proc driver_family_entry(DWORD family) {
    // The range has to be checked on the full DWORD, before the cast below narrows it to the
    // enum's BYTE: 257 would otherwise turn into 1 and reach the simulated driver.
    if (family == DRIVER_FAMILY_NONE || family >= DRIVER_FAMILY_COUNT) return nullptr;
    // TEST lies below DRIVER_FAMILY_COUNT and passes the check above, but its entry is set at run
    // time and has no case in family_entry.
    if (family == DRIVER_FAMILY_TEST) return test_entry.load();
    return family_entry(driver_family(family));
}

driver_entry_proc driver_entry_of(const device* dev) {
    if (dev == nullptr || dev->driver_entry == 0) return nullptr;
    // While a modem link dials or carries the device, every op goes through its wrapper.
    if (driver_entry_proc wrapper = modem_link_entry(dev)) return wrapper;
    // The record holds a number and not a pointer, so the entry is worked out anew at each call.
    return driver_family_entry(dev->driver_entry);
}

void driver_table_install() {
    // The port layer is handed the function and not a fixed entry, so each time it asks, the
    // closed state and the modem link are looked at afresh.
    port_set_driver_resolver(&driver_entry_of);
}

bool driver_type_is_portless(BYTE radio_type) {
    // These numbers are written out apart from type_groups, where they are the SIMULATED, DECODER
    // and NULL_DEVICE rows. A type added to one of those rows does not become portless until it is
    // added here too.
    for (BYTE type : {1, 2, 3, 72, 73, 132})
        if (radio_type == type) return true;
    return false;
}

// Type 1 is accepted as portless and type 9 because it has no family; type 14 is refused, since
// AR3000 has an entry, and so is 139, which is past the table.
bool driver_type_takes_test_driver(BYTE radio_type) {
    if (!type_in_range(radio_type)) return false;
    // A type with a port stands in only while its family has no driver here, so a test can
    // never take a real radio's place.
    return driver_type_is_portless(radio_type) || family_entry(types.types[radio_type].family) == nullptr;
}

// Only one binding exists at a time: binding a second type replaces the first, which then goes
// back to its own family.
WORD driver_table_bind_test_type(BYTE radio_type, driver_entry_proc entry, driver_pools pools) {
    if (entry == nullptr) {
        // Unbinding a type that is not the bound one leaves the present binding alone and still
        // answers SCAN_OK, so a test's clean-up may run twice.
        if (test_type.load() == radio_type) {
            test_entry.store(nullptr);
            test_type.store(0);
        }
        return SCAN_OK;
    }
    // Checked before anything is stored, so a refused call leaves an earlier binding in force.
    if (!driver_type_takes_test_driver(radio_type)) return SCAN_E_BAD_ARGUMENT;
    // The entry is cleared first and set last. In between, a lookup finds null and falls through
    // to the table, so the new type is not paired with the old entry, and whoever reads the new
    // entry also finds its pools already stored.
    test_entry.store(nullptr);
    test_type.store(radio_type);
    test_pools.store(pools);
    test_entry.store(entry);
    return SCAN_OK;
}

// Gives 138 with the present rows. It follows the rows by itself and may be lower than
// SCAN_HIGHEST_RADIO_TYPE.
BYTE driver_table_last_type() {
    return types.last;
}
