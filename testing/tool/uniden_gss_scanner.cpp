// An emulated GSS scanner (a DMA trunk tracker) on a pseudo-terminal, for walking its radio
// window and DMA profile scan list at the display: prints the serial device to name in the
// configuration's [Ports] and runs until stdin closes. It holds the systems "County Fire",
// "City Police" and "Airport" on quick keys 1 to 3.
//
//   build/release/bin/uniden_gss_scanner 104
//
// Lines on stdin: "commands" prints the commands the scanner has received since the last time.
#include "testing/uniden_gss_emulator.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const int type = argc > 1 ? std::atoi(argv[1]) : 104;
    UnidenGssEmulator scanner(type);
    scanner.SetScanChannels({154000000, 154100000, 154200000});
    std::cout << scanner.PortPath() << std::endl;
    std::size_t shown = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "commands") continue;
        const std::vector<std::string> commands = scanner.Commands();
        for (; shown < commands.size(); ++shown)
            std::cout << commands[shown] << "\n";
        std::cout << std::flush;
    }
    return 0;
}
