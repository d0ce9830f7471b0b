// An emulated PCR receiver on a pseudo-terminal, for walking a PCR radio window (its band scope
// among the tabs) at the display: prints the serial device to name in the configuration's
// [Ports] and runs until stdin closes.
//
//   build/release/bin/pcr_receiver 9600
//
// Lines on stdin: "commands" prints the commands the receiver has received since the last time.
#include "testing/pcr_emulator.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const unsigned baud = argc > 1 ? unsigned(std::atoi(argv[1])) : 9600;
    PcrEmulator radio(baud);
    std::cout << radio.PortPath() << std::endl;
    std::size_t shown = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "commands") continue;
        const std::vector<std::string> commands = radio.Commands();
        for (; shown < commands.size(); ++shown)
            std::cout << commands[shown] << "\n";
        std::cout << std::flush;
    }
    return 0;
}
