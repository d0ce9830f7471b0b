// Motorola Type I IDs split by a program channel's fleet map: the tone and DTMF decoder boards,
// the OptoCom and the simulated receivers all decode them with this one rule.
#pragma once

#include "engine/scan_records.h"
#include "win/types.h"

// The block, fleet, subfleet and size code of `id` under an 8-block fleet map (one size code
// per block in its low nibble; 15 continues the block below), the ID ORed with the size code's
// ID mask. `id` keeps its system; part1..parts_valid are written.
void type1_split(scan_id_record* id, const BYTE fleet_map[8]);
