// An emulated OptoCom (radio type 41) on a CI-V line on a pseudo-terminal, for walking the
// trunking data analyzer at the display: prints the serial device to name in the
// configuration's [Ports] and runs until stdin closes. Its control channel carries a Motorola
// stream (a channel grant, a talk group and the system's scan marker); the line "edacs" on
// stdin switches it to an EDACS stream, "motorola" back.
//
//   build/release/bin/optocom_board
#include "testing/civ_bus_emulator.h"
#include "testing/optoscan_stream_encoder.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Motorola() {
    std::vector<std::uint8_t> bytes;
    for (const auto& [address, command] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
             {0x1234, 5}, {0x2345, 0x400 | 100}, {0x4A2F, 811}, {0x4A2F, 776}, {0x2C05, 779}}) {
        const std::vector<std::uint8_t> word = optoscan_stream::MotorolaStream(address, command);
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    return bytes;
}

std::vector<std::uint8_t> Edacs() {
    const std::uint32_t update = (7u << 25) | (3u << 22) | (1u << 15) | (1u << 14) | 0x123;
    const std::uint32_t group = (2u << 25) | (3u << 12) | 0x2AB;
    return optoscan_stream::EdacsStream(update, group);
}

} // namespace

int main() {
    CivBusEmulator board(41);
    board.SetWireBaud(9600);
    board.SetOptoStream(0x80, Motorola());
    std::cout << board.PortPath() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "edacs") board.SetOptoStream(0x80, Edacs());
        if (line == "motorola") board.SetOptoStream(0x80, Motorola());
    }
    return 0;
}
