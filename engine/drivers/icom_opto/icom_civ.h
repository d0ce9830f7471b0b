// The Icom CI-V receivers: R7000 (radio type 5), R7100 (6), R7100A (7), R9000 (8), IC706
// (21), R8500 (28), R10 (37) and R20 (97), each attached to the CI-V bus of its serial port.
// Type 29 reaches the entry too and is refused at open.
//
// What differs between the models is data: the model table (address, timing defaults, where
// the squelch is read, frequency range, features) and the mode byte tables of civ_frames. The
// R75 (type 98, its own entry in r75.h) has a row here too and runs the same sequences; what
// is its own (settings, answers, poll cycle, end) lives in r75.cpp.
// The command sequences are one state machine (icom_civ_step); the channel tune and sampling
// hooks are shared with the R75 (civ_hooks.h); the R10's memory image transfer is in
// icom_civ_clone.cpp. All state lives in the device record (civ_area), so several radios can
// be open at once; the R10's clone image is kept per device slot.
#pragma once

#include "drivers/icom_opto/civ_frames.h"

struct timer_node;

inline constexpr BYTE ICOM_R7000_TYPE = 5;
inline constexpr BYTE ICOM_R7100_TYPE = 6;
inline constexpr BYTE ICOM_R7100A_TYPE = 7;
inline constexpr BYTE ICOM_R9000_TYPE = 8;
inline constexpr BYTE ICOM_IC706_TYPE = 21;
inline constexpr BYTE ICOM_R8500_TYPE = 28;
inline constexpr BYTE ICOM_REFUSED_TYPE = 29;
inline constexpr BYTE ICOM_R10_TYPE = 37;
inline constexpr BYTE ICOM_R20_TYPE = 97;
inline constexpr BYTE ICOM_R75_TYPE = 98;

// Where a model's squelch state comes from.
enum civ_squelch_source : BYTE {
    CIV_SQUELCH_LINE,         // the scan-stop line only
    CIV_SQUELCH_POLL,         // CI-V polling
    CIV_SQUELCH_LINE_OR_POLL, // the line; polling in modes 4 and 5 and for measuring engines
};

// Model features.
enum : DWORD {
    CIV_HAS_ATTENUATOR = 0x001,
    CIV_HAS_MEMORY_SELECT = 0x002,  // 08, 09, 0B
    CIV_HAS_MEMORY_CONTENT = 0x004, // 1A 00/01 and bank names 1A 02/03
    CIV_SENDS_VOLUME = 0x008,       // 14 01 in the settings update
    CIV_SENDS_SQUELCH = 0x010,      // 14 03 in the settings update
    CIV_HAS_SWITCHES = 0x020,       // the R8500's switches and levels
    CIV_HAS_POWER = 0x040,          // power on at open, off at the end with Option4
    CIV_HAS_STARTUP = 0x080,
    CIV_HAS_EPILOG = 0x100,
    CIV_HAS_CLONE = 0x200,
    CIV_VERSION_GAPS = 0x400,
    CIV_ATTENUATOR_ON_OFF = 0x800, // 11 00 / 11 20
    CIV_ATTENUATOR_BARE = 0x1000,  // 11 alone
    CIV_HAS_RF_GAIN = 0x2000,      // 14 02 = 255 at start-up
    CIV_IS_R75 = 0x4000,           // the R75's own settings, answers, poll cycle and end
};

struct icom_civ_model {
    BYTE type;
    BYTE address;
    WORD min_lockup, max_lockup, am_add_lock, cmd_delay;
    civ_squelch_source squelch;
    civ_mode_set modes;
    DWORD lowest, highest, fallback; // the tunable range (highest included) and its stand-in
    DWORD lowest_2, highest_2;       // a second band (0, 0 none)
    DWORD features;
    int expected_id; // the identification byte; -1: any but 0x72
};

// The model of a radio type, or null.
const icom_civ_model* icom_civ_model_of(BYTE type);

// The entry: entry(op, device, engine or null, pointer) -> status.
WORD icom_civ_driver_proc(int op, device* dev, void* engine, void* pointer);
WORD icom_civ_open(device* dev);
void icom_civ_receive(device* dev, const BYTE* frame, int length);
// How the frame handler of the device's model reads the common answers.
civ_answer_rules icom_civ_answer_rules(const device* dev);
void icom_civ_step(timer_node* node, void* user_data);

// 0 when the model tunes the record's frequency; else the model's stand-in and 1.
WORD icom_civ_check_frequency(const device* dev, scan_vfo_record* record);
// Sends at most one setting of `target` that differs from the current VFO: 1 sent, 0 nothing
// differs, -1 the bus refused it.
int icom_civ_update(device* dev, scan_engine* engine, scan_vfo_record* target);
// The volume and squelch steps of the settings update (models that send them).
int icom_civ_levels(device* dev, scan_engine* engine, scan_vfo_record* target);
// A pending volume or squelch setting of the models that send them: 1 sent, 0 none, -1 refused.
int icom_civ_send_pending(device* dev, scan_engine* engine);

// Driver states.
enum : BYTE {
    ICOM_STATE_IDLE = 0,
    ICOM_STATE_STARTUP = 1, // 1..10
    ICOM_STATE_STARTUP_LAST = 10,
    ICOM_STATE_MEM_READ = 20,
    ICOM_STATE_MEM_CONTENT_READ = 30,
    ICOM_STATE_MEM_WRITE = 40, // 40..48
    ICOM_STATE_MEM_CONTENT_WRITE = 50,
    ICOM_STATE_VFO_READ = 60,
    ICOM_STATE_VFO_WRITE = 80,
    ICOM_STATE_SWEEP = 100, // 100..105
    ICOM_STATE_SWEEP_SETUP = 106,
    ICOM_STATE_BANK_WRITE = 120,
    ICOM_STATE_BANK_READ = 130,
    ICOM_STATE_CLONE_READ = 160,   // 160..162
    ICOM_STATE_CLONE_WRITE = 180,  // 180..183
    ICOM_STATE_MONITOR = 200,      // 200..206
    ICOM_STATE_LINE_MONITOR = 220, // 220..223
    ICOM_STATE_EPILOG = 240,       // 240..244
};

// ---- Memory image transfer (R10) -----------------------------------------------------------
inline constexpr std::size_t ICOM_CLONE_IMAGE_SIZE = 16384;
inline constexpr DWORD ICOM_CLONE_USED = 0x3F00;
inline constexpr std::size_t ICOM_CLONE_VALID_AT = 2750;    // byte: 0xFF valid
inline constexpr std::size_t ICOM_CLONE_TEXT_AT = 2760;     // the last block's hex text
inline constexpr std::size_t ICOM_CLONE_POSITION_AT = 1401; // 16-bit write position
static_assert(ICOM_CLONE_VALID_AT == offsetof(device, other_settings_2750));
static_assert(ICOM_CLONE_POSITION_AT >= offsetof(device, driver_block_1) &&
              ICOM_CLONE_POSITION_AT + 2 <=
                  offsetof(device, driver_block_1) + sizeof(device::driver_block_1));

// The device's clone image (one per device slot), or null for a device without a slot number.
BYTE* icom_clone_image(const device* dev);
// The checksum of a block: the negated 8-bit sum of the address bytes, the length and the data.
BYTE icom_clone_checksum(DWORD address, const BYTE* data, int length);
// Writes one E4 block's text (address, length, data, checksum as upper-case hex) into `out`;
// answers its length.
int icom_clone_block_text(DWORD address, const BYTE* data, int length, char* out);
// Takes an E4 frame's hex text (after E4, up to FD): stores the block and checks its sum.
void icom_clone_take_block(device* dev, const BYTE* text, int length);
// The clone states' work; answers the delay before the next step, or -1.
long icom_clone_run(device* dev, BYTE& state);
// Sends one clone frame (F9 CmdDelay FE FE EE EF `body` FD).
int icom_clone_send(device* dev, const BYTE* body, int count, BYTE awaited);
