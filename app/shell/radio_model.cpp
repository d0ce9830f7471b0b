#include "shell/radio_model.h"

#include "dravik/device_descriptor.h"

Radio* Radio::CreateRadio(int type) {
    const Device descriptor(type & 0xFF);
    if (!descriptor.IsValid()) return nullptr;
    auto* radio = new Radio;
    radio->type = descriptor.Type();
    radio->systemTypes = descriptor.SystemTypes();
    // Receivers (also those that decode as a second device) are driven from a radio window;
    // tone readers, positioning and auxiliary devices are not radios to control.
    const BYTE deviceClass = descriptor.DeviceClass();
    if (deviceClass == DEVICE_CLASS_RADIO || deviceClass == DEVICE_CLASS_DECODING_RADIO)
        radio->capabilities |= RADIO_CAP_CONTROLLABLE;
    return radio;
}
