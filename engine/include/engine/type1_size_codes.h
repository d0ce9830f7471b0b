// The Motorola Type I fleet-map size codes: how an ID of each code shows (block mask, number of
// fleets and subfleets) and where block, fleet and subfleet sit in the 16-bit ID. One table
// serves the engine's decoders, the core library's ID texts and the trunk-tracker windows.
#ifndef ENGINE_TYPE1_SIZE_CODES_H
#define ENGINE_TYPE1_SIZE_CODES_H

#include <cstdint>

typedef struct type1_size_code {
    uint8_t block_mask;
    uint8_t fleets;
    uint8_t subfleets;
    uint8_t fleet_shift;
    uint8_t fleet_mask;
    uint8_t subfleet_shift;
    uint8_t subfleet_mask;
    uint16_t user_mask; /* ORed into a decoded ID */
} type1_size_code;

/* Size codes 0..15; 0 and 15 have no fleets (the ID shows as a plain number). */
inline constexpr type1_size_code type1_size_codes[16] = {
    {7, 0, 0, 0, 0, 0, 0, 0x000},     {7, 128, 4, 6, 127, 4, 3, 0x00F}, {7, 16, 8, 9, 15, 6, 7, 0x03F},
    {7, 8, 8, 10, 7, 7, 7, 0x07F},    {7, 1, 16, 13, 0, 9, 15, 0x1FF},  {7, 64, 4, 7, 63, 5, 3, 0x01F},
    {7, 32, 8, 8, 31, 5, 7, 0x01F},   {7, 32, 4, 8, 31, 6, 3, 0x03F},   {7, 16, 4, 9, 15, 7, 3, 0x07F},
    {7, 8, 4, 10, 7, 8, 3, 0x0FF},    {7, 4, 8, 11, 3, 8, 7, 0x0FF},    {7, 2, 16, 12, 1, 8, 15, 0x0FF},
    {6, 1, 16, 14, 0, 10, 15, 0x3FF}, {4, 1, 16, 15, 0, 11, 15, 0x7FF}, {0, 1, 16, 16, 0, 12, 15, 0xFFF},
    {0, 0, 0, 0, 0, 0, 0, 0x000},
};

/* A fleet field ends at the block, which starts at bit 13. */
static_assert(type1_size_codes[1].fleet_mask == (1u << (13 - type1_size_codes[1].fleet_shift)) - 1);
static_assert(type1_size_codes[14].user_mask == 0xFFF);

#endif
