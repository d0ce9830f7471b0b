// The [Ports] map of the configuration file: which serial device each COM name stands for.
// The serial devices present enter it once; a device keeps its COM name from then on.
#pragma once

#include "config/device_config.h"

#include <cstdint>
#include <string>
#include <vector>

namespace config {

// The names in a folder, without the hidden ones; empty when it cannot be read.
std::vector<std::string> ListFolder(const std::string& path);
// "1-2" before "1-10": digit runs compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b);

// The COM name of serial device `tty` (a name in places.dev): the [Ports] entry whose path is
// that device, else a new entry "COMn" with the lowest free n, its path the stable by-id name
// when there is one. Empty when the map cannot be written.
std::string ComPortNameOf(const std::string& tty, const PcrLookupPlaces& places);

// Enters every serial device present into the [Ports] map (those with a stable by-id name
// first) and answers the mask of COM1..COM32 that exist: bit n for "COM<n+1>".
uint32_t EnumerateComPorts(const PcrLookupPlaces& places);

} // namespace config
