#include "dravik/radio.h"

#include "dravik/device_descriptor.h"

Radio* Radio::CreateRadio(int type) {
    const Device descriptor(type & 0xFF);
    if (!descriptor.IsValid()) return nullptr;
    auto* radio = new Radio;
    radio->type = descriptor.Type();
    radio->systemTypes = descriptor.SystemTypes();
    radio->modelName = descriptor.DisplayName() ? descriptor.DisplayName() : "";
    // Receivers (also those that decode as a second device) are driven from a radio window;
    // tone readers, positioning and auxiliary devices are not radios to control.
    const BYTE deviceClass = descriptor.DeviceClass();
    if (deviceClass == DEVICE_CLASS_RADIO || deviceClass == DEVICE_CLASS_DECODING_RADIO)
        radio->capabilities |= RADIO_CAP_CONTROLLABLE;
    if (descriptor.Capabilities() & DEVICE_CAP_DIGITAL_AUDIO) radio->flags |= RADIO_FLAG_DIRECT_AUDIO;

    if (const RadioModelInfo* model = FindRadioModel(radio->type)) {
        radio->bands = model->bands;
        radio->modes = model->modes;
        radio->steps = model->steps;
        radio->memoryChannels = model->memoryChannels;
        radio->controls = model->controls;
        for (const FrequencyBand& band : model->bands) {
            if (band.lowHz < kScannerLowerEdgeHz) radio->capabilities |= RADIO_CAP_HF;
            if (band.highHz >= kHfUpperEdgeHz) radio->capabilities |= RADIO_CAP_VHF_UHF;
        }
    }
    return radio;
}

Decoder* Decoder::CreateDecoder(int type) {
    const Device descriptor(type & 0xFF);
    // A tone reader proper, or an auxiliary device that runs beside a radio as its second
    // device (a direction finder, the digital audio stream of a receiver).
    const BYTE deviceClass = descriptor.DeviceClass();
    if (!descriptor.IsValid() ||
        (deviceClass != DEVICE_CLASS_TONE_READER && deviceClass != DEVICE_CLASS_AUXILIARY))
        return nullptr;
    auto* decoder = new Decoder;
    decoder->type = descriptor.Type();
    decoder->systemTypes = descriptor.SystemTypes();
    decoder->modelName = descriptor.DisplayName() ? descriptor.DisplayName() : "";
    return decoder;
}
