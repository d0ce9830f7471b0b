// The configuration readers that engine creation and device open use, and the hand-over of
// a found USB receiver to a device record.
#pragma once

#include "engine/scan_config.h"
#include "engine/scan_records.h"

#include <string>

// A radio's section: the name itself when that section's Type is 1..139, else the value of
// the name's key in [Radios]. SCAN_OK with the section in `section` (20 bytes), else
// SCAN_E_NO_DEVICE_SECTION.
uint16_t config_find_radio_section(const char* name, char* section);
// The tone reader connected to the radio of section `radioSection`. SCAN_OK with the
// reader's section in `readerSection` (20 bytes), else SCAN_E_NO_TONE_READER.
uint16_t config_read_tone_readers(const char* radioSection, char* readerSection);
// History-queue limit, DTMF-queue limit and minimum air time from [Orvane]; 0 for a missing
// key (engine set-up applies its own defaults to zeros). SCAN_OK.
uint16_t config_read_queue_limits(scan_engine* engine);

// What device open takes from a found receiver: its port name, and its radio type when the
// receiver named its model. A bridge that names none (type 0) leaves the configured type.
void config_apply_pcr_receiver(const PCRLIST* list, device* record);

// Where the USB receiver lookup reads the system: the sysfs root ("/sys"), the device
// folder ("/dev") and the configuration file whose [Ports] map names the COM ports.
struct PcrLookupPlaces {
    std::string sysfs = "/sys";
    std::string dev = "/dev";
    std::string configurationFile;
};
uint32_t pcr_enumerate_devices(PCRLIST* list, const PcrLookupPlaces& places);
// The sysfs root and device folder scan_enumerate_pcr_devices reads; a test points them at a
// fake tree. The configuration file is always the application's (`configurationFile` is not
// taken). Answers the places it replaced.
PcrLookupPlaces pcr_set_system_places(const PcrLookupPlaces& places);
