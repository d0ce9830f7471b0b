// The dial-up modem link: for connection kinds 1 (Dial-Up) and 5 (Net Dial-Up) a wrapper entry,
// modem_link_proc, stands in front of the radio's driver. While the link is down it runs a
// Hayes AT dialogue on the port (reset, initialise, dial, wait for CONNECT, hang up and redial)
// and answers the driver ops itself; once the modem reports CONNECT it opens the radio's driver
// on the established line, forwards every op to it and watches the line for inactivity and for
// a lost carrier.
//
// Everything runs under engine_mutex: the wrapper on the caller's thread or the port thread, the
// receive callbacks and the dialogue steps (engine timers) on the port thread.
//
// Wiring: the port layer sends DRV_OPEN of kinds 1 and 5 to the wrapper once modem_link_install
// has run. From that DRV_OPEN until DRV_CLOSE the wrapper is the device's entry: the device
// table's entry resolver must answer modem_link_entry(dev) first when it is not null, so that
// the dispatcher, the scan core and the port thread reach the wrapper and not the radio's
// driver directly.
//
// The dial string (and any calling-card digits in it) is never written to the trace: the trace
// names dialogue steps and result words only. The calling card never sits in the device record:
// the dial string holds a mark in its place (SCAN_DIAL_CARD_MARK and the profile number), the
// card is read as the modem dials, and status copies blank the transmit ring while it is there.
#pragma once

#include "core/port_layer.h"
#include "core/timer_queue.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <cstddef>
#include <string>

// Result flags of the dialogue, one per modem answer.
enum : DWORD {
    MODEM_RESULT_OK = 0x001,
    MODEM_RESULT_CONNECT = 0x002,
    MODEM_RESULT_NO_CARRIER = 0x010,
    MODEM_RESULT_NO_DIALTONE = 0x020,
    MODEM_RESULT_NO_ANSWER = 0x040,
    MODEM_RESULT_BUSY = 0x080,
    MODEM_RESULT_ERROR = 0x100,
    MODEM_RESULT_FAILURES = MODEM_RESULT_NO_CARRIER | MODEM_RESULT_NO_DIALTONE | MODEM_RESULT_NO_ANSWER |
                            MODEM_RESULT_BUSY | MODEM_RESULT_ERROR,
};

// The link-up bit of the device's Flags word (0x08 and 0x80 are DEVICE_FLAG_MODEM_LINK and
// DEVICE_FLAG_DIAL_DIALOG).
inline constexpr DWORD DEVICE_FLAG_LINK_UP = 0x100;

// Dialogue states (the device's driver state byte while the link is down).
enum : BYTE {
    MODEM_STATE_IDLE = 0,
    MODEM_STATE_ESCAPE = 1,        // "+++ATHE0": back to command mode, hung up, echo off
    MODEM_STATE_RESET = 2,         // ModemReset
    MODEM_STATE_INIT = 3,          // ModemInit once the reset was answered OK
    MODEM_STATE_INIT_DONE = 4,     // the init was answered OK
    MODEM_STATE_DIAL = 10,         // "ATDT" and the dial string
    MODEM_STATE_WAIT_CONNECT = 11, // one step a second up to ModemConnectLimit
    MODEM_STATE_CONNECTED = 12,
    MODEM_STATE_HANG_UP = 20, // "+++ATH" after a failed dial
    MODEM_STATE_REDIAL_RESET = 21,
    MODEM_STATE_REDIAL_RESET_WAIT = 22,
    MODEM_STATE_REDIAL_PAUSE = 23, // one step a second up to ModemDelay
};

// Step delays and limits (ms).
inline constexpr DWORD MODEM_OPEN_DELAY_MS = 10;
inline constexpr DWORD MODEM_RESULT_DELAY_MS = 1; // a result line moves the dialogue on at once
inline constexpr DWORD MODEM_SECOND_MS = 1000;
inline constexpr DWORD MODEM_IDLE_LIMIT_MS = 65000;     // no data this long on an established link
inline constexpr BYTE MODEM_DEFAULT_CONNECT_LIMIT = 60; // seconds, for a ModemConnectLimit of 0
// DRV_BREAK puts this in the counter: past every limit, so the wait ends at the next step.
inline constexpr WORD MODEM_COUNTER_BREAK = 255;
inline constexpr DWORD MODEM_LINE_SIZE = 512;
inline constexpr BYTE MODEM_FAILED = 0xFF;

// Where the dialogue keeps its state in the device record. The dial-up dialog of the device wait
// reads the state byte, the counter, the attempt count and the failed flag from the status copy.
//   link control 1 (offset 36)     result flags (MODEM_RESULT_*)
//   reply flag (199)               0xFF after a result line, 0 when a line end is sent
//   driver area (211..370)         the working area the link-up step clears: attempt count (211),
//                                  failed flag (212), counter of 1000 ms waits (u16, 213)
//   driver line buffers (371)      the result line being assembled (512 bytes)
//   receive index (1395)           its length
inline constexpr std::size_t MODEM_AREA_ATTEMPTS = 0;
inline constexpr std::size_t MODEM_AREA_FAILED = 1;
inline constexpr std::size_t MODEM_AREA_COUNTER = 2;

BYTE modem_attempt_count(const device* dev);
BYTE modem_failed_flag(const device* dev);
WORD modem_counter(const device* dev);
void modem_set_counter(device* dev, WORD counter);

// ---- Entry and wiring ---------------------------------------------------------------------

// The wrapper entry. Link down: DRV_OPEN starts the dialogue (SCAN_E_NO_PORT without a port
// slot, SCAN_E_NO_DRIVER when the device has no radio driver to wrap); DRV_CLOSE, DRV_EPILOG and
// DRV_STOP end it; DRV_BREAK cuts the connect wait or the redial pause short; every other op
// answers 0. Link up: every op goes to the radio's driver after the idle and carrier checks,
// except DRV_OPEN, which always starts a new dialogue (a re-open redials).
WORD modem_link_proc(int op, device* dev, void* engine, void* pointer);
// Registers the wrapper with the port layer (port_set_modem_link); idempotent.
void modem_link_install();
// &modem_link_proc while the wrapper is the device's entry (from its DRV_OPEN to DRV_CLOSE), else
// null. The device table's entry resolver answers this first.
driver_entry_proc modem_link_entry(const device* dev);
// The radio's own entry that the wrapper forwards to, or null.
driver_entry_proc modem_link_radio_entry(const device* dev);

// ---- The calling card -------------------------------------------------------------------------

// Reads the card of a calling profile as the modem dials; the configuration core installs it
// when it writes a card mark into a dial string.
using modem_card_reader = std::string (*)(int profile);
void modem_set_card_reader(modem_card_reader reader);
// The dial string as the modem dials it: each card mark with its profile byte becomes the card.
std::string modem_dial_text(const char* field, std::size_t size);
// The dial string as a person may see it: each card mark shown as "****".
std::string modem_masked_dial(const char* field, std::size_t size);
// In a status copy (and the record's own snapshot) of a device whose modem is dialling, the
// transmit ring is blanked: what was queued or sent may hold the card.
void modem_scrub_status_copy(const device* dev, port_snapshot* snapshot);

// ---- The dialogue ----------------------------------------------------------------------------

// Timer callback: one step of the dialogue (user data: the device).
void modem_state_step(timer_node* node, void* device_record);
// The slot's byte receive callback during the dialogue: assembles result lines.
void modem_receive_result(void* user_data, device* dev);
// Looks for a result word in the assembled line and moves the dialogue on when it finds one.
void modem_parse_result(device* dev);
// CONNECT: opens the radio's driver on the established line.
void modem_link_up(device* dev);
// The slot's byte receive callback while the link is up: notes the activity, then hands the
// bytes to the radio's callback.
void modem_activity_receive(void* user_data, device* dev);

// Queue text for the modem: every character as a CTS-gated transmit item. A line end clears the
// reply byte and the OK flag, so that OK always answers the latest line.
void modem_send_string(device* dev, const char* text);
void modem_send_char(device* dev, char character);
