// The lookup over the per-maker model tables.
#include "dravik/radio_model_info.h"

#include <array>

const RadioModelInfo* FindRadioModel(int type) {
    const std::array<std::span<const RadioModelInfo>, 4> tables = {AorRadioModels(), UnidenRadioModels(),
                                                                   OtherRadioModels(), IcomRadioModels()};
    for (std::span<const RadioModelInfo> table : tables)
        for (const RadioModelInfo& model : table)
            if (model.type == type) return &model;
    return nullptr;
}

bool RadioModelCovers(const RadioModelInfo& model, uint64_t hz) {
    for (const FrequencyBand& band : model.bands)
        if (hz >= band.lowHz && hz <= band.highHz) return true;
    return false;
}
