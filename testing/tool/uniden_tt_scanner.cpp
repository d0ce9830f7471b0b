// An emulated Uniden trunk tracker on a pseudo-terminal, for walking its radio window at the
// display: prints the serial device to name in the configuration's [Ports] and runs until
// stdin closes.
//
//   build/release/bin/uniden_tt_scanner BC785D 5
#include "testing/uniden_tt_emulator.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string model = argc > 1 ? argv[1] : "BC785D";
    const int kind = argc > 2 ? std::atoi(argv[2]) : 5;
    UnidenTtEmulator scanner(model, kind);
    UnidenTtEmulator::Memory memory;
    memory.frequency = 851012500;
    memory.name = "DISPATCH";
    scanner.SetMemory(5, memory);
    memory.frequency = 154430000;
    memory.name = "FIRE";
    scanner.SetMemory(12, memory);
    std::cout << scanner.PortPath() << std::endl;
    std::string line;
    while (std::getline(std::cin, line))
        if (line == "transmit") scanner.Transmit(851012500, "012345", 3000);
    return 0;
}
