// The Type I split: see type1_split.h.
#include "drivers/common/type1_split.h"

#include "engine/type1_size_codes.h"

void type1_split(scan_id_record* id, const BYTE fleet_map[8]) {
    const DWORD address = id->value & 0xFFFF;
    int block = int(address >> 13);
    BYTE size_code = fleet_map[block] & 0x0F;
    // Size code 15 marks a block that continues the fleet of the block below.
    while (size_code == 15 && block > 0) {
        --block;
        size_code = fleet_map[block] & 0x0F;
    }
    if (size_code == 15) size_code = 0;
    const type1_size_code& shape = type1_size_codes[size_code];
    id->part1 = BYTE(block);
    id->part2 = BYTE((address >> shape.fleet_shift) & shape.fleet_mask);
    id->part3 = BYTE((address >> shape.subfleet_shift) & shape.subfleet_mask);
    id->parts_valid = size_code;
    id->value = id->value | shape.user_mask;
}
