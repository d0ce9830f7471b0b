// Which driver family serves a radio type, and what the family's entry function is.
//
// Every radio type the engine knows belongs to one driver family and says which record pools
// its devices get (events, bearings, or none). A device record keeps its family as a 32-bit
// number in its driver entry field (0 while closed); the port layer, the dispatcher and the
// scan core reach the callable entry through driver_entry_of.
//
// A family whose driver is not built into this engine has no entry: its radio types are not
// in the table, and device open refuses them as it refuses an unknown type. Each driver
// family adds its entry in driver_table.cpp (family_entry) when it is built.
#pragma once

#include "core/port_layer.h"
#include "engine/scan_records.h"
#include "win/types.h"

// The driver families, one per entry function.
enum driver_family : BYTE {
    DRIVER_FAMILY_NONE = 0,
    DRIVER_FAMILY_SIMULATED,    // simulated_driver_proc
    DRIVER_FAMILY_OPTOSCAN,     // optoscan_driver_proc
    DRIVER_FAMILY_ICOM_CIV,     // icom_civ_driver_proc
    DRIVER_FAMILY_NRD535,       // nrd535_driver_proc
    DRIVER_FAMILY_DC44X,        // dc44x_driver_proc
    DRIVER_FAMILY_AR3000,       // ar3000_driver_proc
    DRIVER_FAMILY_FRG9600,      // frg9600_driver_proc
    DRIVER_FAMILY_UNIDEN_TT,    // uniden_tt_driver_proc
    DRIVER_FAMILY_AR8000,       // ar8000_driver_proc
    DRIVER_FAMILY_GPS,          // gps_driver_proc
    DRIVER_FAMILY_LT2,          // lt2_driver_proc
    DRIVER_FAMILY_AR5000,       // ar5000_driver_proc
    DRIVER_FAMILY_DFLINK,       // dflink_driver_proc
    DRIVER_FAMILY_AR8200,       // ar8200_driver_proc
    DRIVER_FAMILY_PCR1000,      // pcr1000_driver_proc
    DRIVER_FAMILY_CUBIC_LCR,    // cubic_lcr_driver_proc
    DRIVER_FAMILY_CUBIC_LCR54,  // cubic_lcr54_driver_proc
    DRIVER_FAMILY_RX3X0,        // rx3x0_driver_proc
    DRIVER_FAMILY_AUDIO_MATRIX, // audio_matrix_driver_proc
    DRIVER_FAMILY_WJ87XX,       // wj87xx_driver_proc
    DRIVER_FAMILY_WJ861X,       // wj861x_driver_proc
    DRIVER_FAMILY_DECODER,      // decoder_driver_proc
    DRIVER_FAMILY_DFINDER,      // dfinder_driver_proc
    DRIVER_FAMILY_R95S,         // r95s_driver_proc
    DRIVER_FAMILY_ARONE,        // arone_driver_proc
    DRIVER_FAMILY_WJ8611,       // wj8611_driver_proc
    DRIVER_FAMILY_WJ860X,       // wj860x_driver_proc
    DRIVER_FAMILY_XSWEEPER,     // xsweeper_driver_proc
    DRIVER_FAMILY_UNIDEN_GSS,   // uniden_gss_driver_proc
    DRIVER_FAMILY_SR2200,       // sr2200_driver_proc
    DRIVER_FAMILY_R75,          // r75_driver_proc
    DRIVER_FAMILY_PCR1500,      // pcr1500_driver_proc
    DRIVER_FAMILY_PCR2500,      // pcr2500_driver_proc
    DRIVER_FAMILY_DFP,          // dfp_driver_proc
    DRIVER_FAMILY_KZ7398,       // kz7398_driver_proc
    DRIVER_FAMILY_R9500,        // r9500_driver_proc
    DRIVER_FAMILY_RX400,        // rx400_driver_proc
    DRIVER_FAMILY_TCI817X,      // tci817x_driver_proc
    DRIVER_FAMILY_TCI817X_PAN,  // tci817x_pan_driver_proc
    DRIVER_FAMILY_SDRIP,        // sdrip_driver_proc
    DRIVER_FAMILY_NULL_DEVICE,  // null_driver_proc
    DRIVER_FAMILY_AR5001D,      // ar5001d_driver_proc
    DRIVER_FAMILY_AUDIO_STREAM, // audio_stream_driver_proc
    DRIVER_FAMILY_TEST,         // a test's driver bound with driver_table_bind_test_type
    DRIVER_FAMILY_COUNT
};

// Which record pools a device of the type gets at open.
enum driver_pools : BYTE {
    DRIVER_POOLS_NONE = 0,
    DRIVER_POOLS_EVENTS = 1,   // the 500-node event pool
    DRIVER_POOLS_BEARINGS = 2, // the 500-node bearing pool, no event pool
};

// Radio types run from RADIO_TYPE_FIRST to SCAN_HIGHEST_RADIO_TYPE (engine/scan_records.h). The
// driver table ends at the last type it lists: the types above it have no driver family.
inline constexpr BYTE RADIO_TYPE_FIRST = 1;

struct driver_binding {
    driver_family family; // DRIVER_FAMILY_NONE: the type is not in the table
    driver_pools pools;
    driver_entry_proc entry; // null: the type is not in the table
};

// The family and pools the engine knows for a type, whether or not the family is built
// (DRIVER_FAMILY_NONE for types that have none). For tables and tests.
driver_family driver_family_of_type(BYTE radio_type);
driver_pools driver_pools_of_type(BYTE radio_type);

// The binding device open uses: the family, its pools and its entry. A type past the table, a
// type with no family, or one whose family is not built answers a binding with a null entry.
driver_binding driver_binding_of_type(BYTE radio_type);

// The entry of a family number as a device record keeps it, or null.
driver_entry_proc driver_family_entry(DWORD family);

// The callable entry of a device: the dial-up link wrapper while it stands in front of the
// device's driver, else the entry of the record's family; null for a closed record. Installed
// as the port layer's driver resolver, so that every caller reaches the same entry.
driver_entry_proc driver_entry_of(const device* dev);
// Makes driver_entry_of the port layer's resolver (idempotent).
void driver_table_install();

// ---- Test seam -------------------------------------------------------------------------------
// Binds a radio type that the port layer opens without a port (1, 2, 3, 72, 73, 132), or a
// type with a port whose family has no driver built here, to `entry` with `pools`, in place of
// its own family while bound; a null entry unbinds it. The binding serves devices opened
// afterwards. Not for production code: it lets tests drive device open, the ports, the waits
// and the queues with a driver they script. Answers SCAN_OK, or SCAN_E_BAD_ARGUMENT for a
// type outside the table or one whose family has a driver and needs a port.
WORD driver_table_bind_test_type(BYTE radio_type, driver_entry_proc entry, driver_pools pools);
// The radio types the port layer gives no port.
bool driver_type_is_portless(BYTE radio_type);
// The types driver_table_bind_test_type accepts.
bool driver_type_takes_test_driver(BYTE radio_type);
// The last radio type the driver table lists.
BYTE driver_table_last_type();
