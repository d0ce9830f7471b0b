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

int main() {
    CivBusEmulator board(41);
    board.SetWireBaud(9600);
    board.SetOptoStream(0x80, optoscan_stream::SampleMotorolaSystem());
    std::cout << board.PortPath() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "edacs") board.SetOptoStream(0x80, optoscan_stream::SampleEdacsSystem());
        if (line == "motorola") board.SetOptoStream(0x80, optoscan_stream::SampleMotorolaSystem());
    }
    return 0;
}
