// The lookup over the per-maker model tables and the description rows.
#include "dravik/radio_model_info.h"

#include <cstring>

const RadioModelInfo* FindRadioModel(int type) {
    const std::array<std::span<const RadioModelInfo>, 4> tables = {
        AorRadioModels(), UnidenRadioModels(), OtherRadioModels(), ProfessionalRadioModels()};
    for (std::span<const RadioModelInfo> table : tables)
        for (const RadioModelInfo& model : table)
            if (model.type == type) return &model;
    return nullptr;
}

bool RadioModelCovers(const RadioModelInfo& model, uint64_t hz) {
    for (const FrequencyBand& band : model.bands)
        if (hz >= band.lowHz && hz < band.highHz) return true;
    return false;
}

const RadioDescriptionRow* FindRadioDescription(int type) {
    for (const RadioDescriptionRow& row : RadioDescriptionRows())
        if (row.type == type) return &row;
    return nullptr;
}

bool IsMemoryLayoutValid(const MemoryLayout& layout) {
    if (layout.banks == 0 || layout.channels < layout.banks) return false;
    if (!layout.bankSizes.empty()) {
        if (layout.bankSizes.size() != layout.banks) return false;
        unsigned total = 0;
        for (WORD size : layout.bankSizes) {
            if (size == 0) return false;
            total += size;
        }
        if (total != layout.channels) return false;
    }
    const size_t letters = std::strlen(layout.bankLetters);
    return letters == 0 || letters >= layout.banks;
}
