#include "testing/scan_hook_driver.h"

#include <algorithm>
#include <cstring>

namespace {

ScanHookDriver* active_driver = nullptr;

constexpr int MAIN_HOOK_FIRST = DRV_SCAN_MODE_BASE;
constexpr int SECOND_HOOK_FIRST = DRV_SECOND_MODE_BASE;
constexpr int HOOK_LAST = DRV_SECOND_MODE_BASE + 49;
constexpr std::uint16_t HOLD = 0xFFFF;
constexpr std::uint16_t STATUS_NEW_ID = 0x2;
constexpr std::uint16_t STATUS_DTMF = 0x4;

bool is_tune_mode(int mode) {
    return mode == SCAN_MODE_NEXT || mode == SCAN_MODE_VOICE_TUNE || mode == SCAN_MODE_CC_RETURN ||
           mode == SCAN_MODE_CC_TUNE;
}

bool is_settle_mode(int mode) {
    return mode == SCAN_MODE_SETTLE || mode == SCAN_MODE_VOICE_SETTLE || mode == SCAN_MODE_CC_RETURN_SETTLE ||
           mode == SCAN_MODE_CC_SETTLE;
}

bool carries_record(int op) {
    return op == DRV_CHECK_FREQ || (op >= MAIN_HOOK_FIRST && op <= HOOK_LAST);
}

} // namespace

ScanHookDriver::ScanHookDriver() {
    active_driver = this;
}

ScanHookDriver::~ScanHookDriver() {
    if (active_driver == this) active_driver = nullptr;
}

std::uint16_t ScanHookDriver::Entry(int op, device* dev, void* engine, void* pointer) {
    if (active_driver == nullptr || dev == nullptr) return 0;
    return active_driver->Answer(op, dev, engine, pointer);
}

void ScanHookDriver::Hear(const ScanHeard& heard) {
    heard_[heard.frequency] = heard;
    for (auto& [number, state] : devices_)
        state.delivered.erase(heard.frequency);
}

void ScanHookDriver::Silence(std::uint32_t frequency) {
    heard_.erase(frequency);
}

void ScanHookDriver::SetAnswer(int op, std::uint16_t answer) {
    answers_[op] = answer;
}

void ScanHookDriver::ClearAnswer(int op) {
    answers_.erase(op);
}

void ScanHookDriver::RejectFrequency(std::uint32_t frequency, std::uint32_t replacement) {
    rejected_[frequency] = replacement;
}

void ScanHookDriver::Redeliver() {
    for (auto& [number, state] : devices_)
        state.delivered.clear();
}

int ScanHookDriver::CountOf(int op) const {
    return int(std::count_if(calls_.begin(), calls_.end(), [op](const Call& call) { return call.op == op; }));
}

std::vector<std::uint32_t> ScanHookDriver::FrequenciesOf(int op) const {
    std::vector<std::uint32_t> frequencies;
    for (const Call& call : calls_)
        if (call.op == op) frequencies.push_back(call.frequency);
    return frequencies;
}

std::vector<int> ScanHookDriver::Controls() const {
    std::vector<int> codes;
    for (const Call& call : calls_)
        if (call.op == DRV_CONTROL) codes.push_back(int(call.pointer));
    return codes;
}

std::uint16_t ScanHookDriver::Answer(int op, device* dev, void* engine, void* pointer) {
    std::uint32_t frequency = 0;
    if (carries_record(op) && pointer != nullptr)
        frequency = static_cast<scan_vfo_record*>(pointer)->frequency;
    calls_.push_back({op, dev->device_number, frequency, reinterpret_cast<std::uintptr_t>(pointer)});

    if (op == DRV_CHECK_FREQ && pointer != nullptr) {
        const auto rejected = rejected_.find(frequency);
        if (rejected == rejected_.end()) return answers_.count(op) ? answers_[op] : 0;
        static_cast<scan_vfo_record*>(pointer)->frequency = rejected->second;
        return 1;
    }
    if (op >= MAIN_HOOK_FIRST && op <= HOOK_LAST && pointer != nullptr) {
        const std::uint16_t answer =
            Hook(op, dev, static_cast<scan_engine*>(engine), static_cast<scan_vfo_record*>(pointer));
        const auto fixed = answers_.find(op);
        return fixed != answers_.end() ? fixed->second : answer;
    }
    const auto fixed = answers_.find(op);
    return fixed != answers_.end() ? fixed->second : 0;
}

std::uint16_t ScanHookDriver::Hook(int op, device* dev, scan_engine* engine, scan_vfo_record* record) {
    const bool second = op >= SECOND_HOOK_FIRST;
    const int mode = op - (second ? SECOND_HOOK_FIRST : MAIN_HOOK_FIRST);
    device_state& state = devices_[dev->device_number];

    if (is_tune_mode(mode)) {
        std::memcpy(&dev->current_vfo, record, sizeof(scan_vfo_record));
        state.hold_left = hold_polls_;
        if (state.hold_left == 0) return 0;
        --state.hold_left;
        return HOLD;
    }
    if (is_settle_mode(mode)) {
        if (state.hold_left == 0) return 0;
        --state.hold_left;
        return HOLD;
    }
    if (mode == SCAN_MODE_LOOKAHEAD) return 0;

    const ScanHeard* heard = Find(record->frequency);
    Sample(dev, second ? nullptr : engine, heard);
    if (second) Deliver(dev, engine, record->frequency, heard);
    if (mode == SCAN_MODE_DWELL || mode == SCAN_MODE_CC_DWELL) return 0;
    if (mode == SCAN_MODE_CONFIRM) return dev->sample_counter < confirm_samples_ ? HOLD : 0;
    return dev->squelch_open ? 1 : 0;
}

const ScanHeard* ScanHookDriver::Find(std::uint32_t frequency) const {
    const auto found = heard_.find(frequency);
    return found != heard_.end() ? &found->second : nullptr;
}

void ScanHookDriver::Sample(device* dev, scan_engine* engine, const ScanHeard* heard) {
    const bool open = heard != nullptr && heard->squelch_open;
    const std::uint8_t signal = heard != nullptr ? heard->signal : 0;
    dev->squelch_open = open ? 255 : 0;
    dev->signal = signal;
    dev->driver_byte = heard != nullptr && heard->confirm ? 255 : 0;
    dev->sample_counter = std::uint16_t(dev->sample_counter + 1);
    if (open) dev->squelch_sample_counter = std::uint16_t(dev->squelch_sample_counter + 1);

    if (engine == nullptr || !open || engine->main_handle != dev->device_number) return;
    engine->signal_obs = engine->signal_obs + 1;
    engine->signal_sum = engine->signal_sum + signal;
    if (signal < engine->signal_min) engine->signal_min = signal;
    if (signal > engine->signal_max) engine->signal_max = signal;
    engine->avg_signal = std::uint8_t(engine->signal_sum / engine->signal_obs);
}

void ScanHookDriver::Deliver(device* dev, scan_engine* engine, std::uint32_t frequency,
                             const ScanHeard* heard) {
    if (heard == nullptr || (heard->id.value == 0 && heard->id.system == 0)) return;
    bool& delivered = devices_[dev->device_number].delivered[frequency];
    if (delivered) return;
    delivered = true;
    std::memcpy(&dev->current_id, &heard->id, sizeof(scan_id_record));
    dev->grant_channel = heard->grant_channel;
    dev->status_word = std::uint16_t(dev->status_word | STATUS_NEW_ID);
    if (!heard->dtmf.empty() && engine != nullptr) {
        std::memset(engine->dtmf_digits, 0, sizeof engine->dtmf_digits);
        std::memcpy(engine->dtmf_digits, heard->dtmf.data(), std::min<std::size_t>(heard->dtmf.size(), 15));
        dev->status_word = std::uint16_t(dev->status_word | STATUS_DTMF);
    }
}
