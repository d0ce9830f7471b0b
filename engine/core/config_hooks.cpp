#include "core/config_hooks.h"

#include <mutex>

namespace {

WORD no_radio_section(const char*, char*) {
    return SCAN_E_NO_DEVICE_SECTION;
}

WORD no_tone_reader(const char*, char*) {
    return SCAN_E_NO_TONE_READER;
}

WORD no_queue_limits(scan_engine*) {
    return SCAN_OK;
}

void no_receiver(const PCRLIST*, device*) {}

} // namespace

const engine_config_hooks& engine_config() {
    static engine_config_hooks hooks{};
    static std::once_flag filled;
    std::call_once(filled, [] {
        config_fill_engine_hooks(&hooks);
        if (hooks.find_radio_section == nullptr) hooks.find_radio_section = no_radio_section;
        if (hooks.read_tone_readers == nullptr) hooks.read_tone_readers = no_tone_reader;
        if (hooks.read_queue_limits == nullptr) hooks.read_queue_limits = no_queue_limits;
        if (hooks.apply_pcr_receiver == nullptr) hooks.apply_pcr_receiver = no_receiver;
    });
    return hooks;
}
