// What the core asks of the configuration file, through a narrow table of hooks: the core
// includes nothing of the configuration layer, which fills the table the first time the core
// asks for it. A hook the configuration leaves empty answers as if nothing were configured.
#pragma once

#include "engine/scan_config.h"
#include "engine/scan_records.h"
#include "win/types.h"

struct engine_config_hooks {
    // A radio's section for a name (a section of its own, or the name's key in [Radios]):
    // SCAN_OK with the section in `section` (20 bytes), else SCAN_E_NO_DEVICE_SECTION.
    WORD (*find_radio_section)(const char* name, char* section);
    // The tone reader of the radio of `radio_section`: SCAN_OK with its section, else
    // SCAN_E_NO_TONE_READER.
    WORD (*read_tone_readers)(const char* radio_section, char* reader_section);
    // The engine record's queue limits and minimum air time from the configuration.
    WORD (*read_queue_limits)(scan_engine* engine);
    // Hands a found USB receiver's port name (and model) to a device record.
    void (*apply_pcr_receiver)(const PCRLIST* list, device* record);
};

// The table, filled by the configuration layer on first use.
const engine_config_hooks& engine_config();
// Provided by the configuration layer: fills `hooks`.
void config_fill_engine_hooks(engine_config_hooks* hooks);
