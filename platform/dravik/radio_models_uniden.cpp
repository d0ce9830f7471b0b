// Model descriptions of the Uniden scanners, from the makers' published specifications.
#include "dravik/radio_model_info.h"

#include "engine/scan_records.h"

// Rows join as each scanner family's driver is built.
std::span<const RadioModelInfo> UnidenRadioModels() {
    return {};
}
