/*
 * Looks up the row of a radio type and copies its defaults into a packed device record. A table of
 * key names, offsets and widths drives the copying, so one loop serves one-byte and two-byte
 * fields alike. A Device picks its row once, when constructed; DeviceDefault then writes the slew
 * word and the keyed fields, and for a new record also the type, port, share and switcher fields.
 */
#include "dravik/device_descriptor.h"

#include "engine/scan_records.h"

#include <cstring>

namespace {

// The settings key is the record field's own name as text, so renaming the field renames the key.
#define MODEL_KEY(name, member, isTiming)                                                                    \
    ModelKey {                                                                                               \
#name, offsetof(device, name), sizeof(device::name), &DeviceKeyDefaults::member, isTiming            \
    }

const ModelKey kModelKeys[] = {
    MODEL_KEY(Baud, baud, false),          MODEL_KEY(Dbits, dbits, false),
    MODEL_KEY(Sbits, sbits, false),        MODEL_KEY(Parity, parity, false),
    MODEL_KEY(Signal, signal, false),      MODEL_KEY(Address, address, false),
    MODEL_KEY(MinLockup, minLockup, true), MODEL_KEY(MaxLockup, maxLockup, true),
    MODEL_KEY(AmAddLock, amAddLock, true), MODEL_KEY(CmdDelay, cmdDelay, true),
    MODEL_KEY(MinDwell, minDwell, true),   MODEL_KEY(FalseAlarm, falseAlarm, true),
    MODEL_KEY(ObsReqd, obsReqd, true),     MODEL_KEY(ToneWait, toneWait, true),
    MODEL_KEY(Option1, option1, false),    MODEL_KEY(Option2, option2, false),
    MODEL_KEY(Option3, option3, false),    MODEL_KEY(Option4, option4, false),
};

#undef MODEL_KEY

} // namespace

std::span<const ModelKey> ModelKeys() {
    return kModelKeys;
}

// The record is little-endian and packed: fields are copied byte for byte.
DWORD GetRecordField(const device* record, const ModelKey& key) {
    // Zeroed first: a one-byte field fills just the low byte.
    DWORD value = 0;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(record) + key.offset, key.width);
    return value;
}

void SetRecordField(device* record, const ModelKey& key, DWORD value) {
    std::memcpy(reinterpret_cast<unsigned char*>(record) + key.offset, &value, key.width);
}

Device::Device(int type) {
    const DeviceTypeInfo* found = FindDeviceType(type);
    // Never left null, so the accessors can read through info_ unchecked.
    info_ = found ? found : &NoDeviceDescription();
}

Device::~Device() = default;

DWORD Device::DefaultSlewWord() const {
    // Factor 6 and exponent 6 give 6 × 65536 + 6 = 393222.
    return (DWORD(info_->defaults.slewExponent) << 16) | info_->defaults.slewFactor;
}

void Device::DeviceDefault(device* record, BYTE flag) const {
    if (!record || !IsValid()) return;
    const DeviceKeyDefaults& d = info_->defaults;
    record->Slew = DefaultSlewWord();
    for (const ModelKey& key : kModelKeys) {
        if (key.timing || flag == 255) SetRecordField(record, key, d.*key.modelDefault);
    }
    if (flag != 255) return;

    record->Type = info_->type;
    record->Port = d.port % 1024;
    record->Share = d.share ? 0xFF : 0;
    // Must follow the loop, which has just stored the block's own option1 and option2.
    if (info_->deviceClass == DEVICE_CLASS_AUDIO_SWITCHER) {
        record->Option1 = info_->switcherChannels;
        record->Option2 = info_->switcherFirstChannel;
    }
}
