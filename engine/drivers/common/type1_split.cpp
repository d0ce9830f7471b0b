// The Type I split: see type1_split.h.
#include "drivers/common/type1_split.h"

void type1_split(scan_id_record* id, const BYTE fleet_map[8]) {
    struct size_code_shape {
        BYTE fleet_shift;
        BYTE subfleet_shift;
        BYTE subfleet_mask;
        WORD id_mask;
    };
    static constexpr size_code_shape shapes[16] = {
        {0, 0, 0x0, 0x000},   {6, 4, 0x3, 0x00F},   {9, 6, 0x7, 0x03F},   {10, 7, 0x7, 0x07F},
        {13, 9, 0xF, 0x1FF},  {7, 5, 0x3, 0x01F},   {8, 5, 0x7, 0x01F},   {8, 6, 0x3, 0x03F},
        {9, 7, 0x3, 0x07F},   {10, 8, 0x3, 0x0FF},  {11, 8, 0x7, 0x0FF},  {12, 8, 0xF, 0x0FF},
        {14, 10, 0xF, 0x3FF}, {15, 11, 0xF, 0x7FF}, {16, 12, 0xF, 0xFFF}, {0, 0, 0x0, 0x000}};
    const DWORD address = id->value & 0xFFFF;
    int block = int(address >> 13);
    BYTE size_code = fleet_map[block] & 0x0F;
    // Size code 15 marks a block that continues the fleet of the block below.
    while (size_code == 15 && block > 0) {
        --block;
        size_code = fleet_map[block] & 0x0F;
    }
    if (size_code == 15) size_code = 0;
    const size_code_shape& shape = shapes[size_code];
    const int shift = shape.fleet_shift;
    const DWORD fleet_mask = shift >= 1 && shift <= 13 ? (1u << (13 - shift)) - 1 : 0;
    id->part1 = BYTE(block);
    id->part2 = BYTE((address >> shift) & fleet_mask);
    id->part3 = BYTE((address >> shape.subfleet_shift) & shape.subfleet_mask);
    id->parts_valid = size_code;
    id->value = id->value | shape.id_mask;
}
