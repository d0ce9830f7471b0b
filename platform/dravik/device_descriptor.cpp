#include "dravik/device_descriptor.h"

#include "engine/scan_records.h"

Device::Device(int type) {
    const DeviceTypeInfo* found = FindDeviceType(type);
    info_ = found ? found : &NoDeviceDescription();
}

Device::~Device() = default;

DWORD Device::DefaultSlewWord() const {
    return (DWORD(info_->defaults.slewExponent) << 16) | info_->defaults.slewFactor;
}

void Device::DeviceDefault(device* record, BYTE flag) const {
    if (!record || !IsValid()) return;
    const DeviceKeyDefaults& d = info_->defaults;
    record->Slew = DefaultSlewWord();
    record->MinLockup = d.minLockup;
    record->MaxLockup = d.maxLockup;
    record->AmAddLock = d.amAddLock;
    record->CmdDelay = d.cmdDelay;
    record->MinDwell = d.minDwell;
    record->FalseAlarm = d.falseAlarm;
    record->ObsReqd = d.obsReqd;
    record->ToneWait = d.toneWait;
    if (flag != 255) return;

    record->Type = info_->type;
    record->Port = d.port % 1024;
    record->Baud = d.baud;
    record->Dbits = d.dbits;
    record->Sbits = d.sbits;
    record->Parity = d.parity;
    record->Signal = d.signal;
    record->Share = d.share ? 0xFF : 0;
    record->Address = d.address;
    record->Option1 = d.option1;
    record->Option2 = d.option2;
    record->Option3 = d.option3;
    record->Option4 = d.option4;
    if (info_->deviceClass == DEVICE_CLASS_AUDIO_SWITCHER) {
        record->Option1 = info_->switcherChannels;
        record->Option2 = info_->switcherFirstChannel;
    }
}
