// An emulated GPS receiver on a pseudo-terminal, for walking the GPS pane at the display: prints
// the serial device to name in the configuration's [Ports] (the receiver's section is "GPS",
// Type 24, Baud 4800) and talks until stdin closes. Its fix moves east at 36 km/h with the
// PC's UTC time of day, so the pane shows a course, a speed and a ticking UTC clock.
//
//   build/release/bin/nmea_gps
#include "testing/nmea_talker.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>

int main() {
    NmeaTalker gps;
    gps.SetWireBaud(4800);
    std::cout << gps.PortPath() << std::endl;
    std::thread feed([&gps] {
        for (int second = 0;; ++second) {
            gps.SetBodies(NmeaTalker::MovingFixBodies(std::time(nullptr), second));
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    feed.detach();
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
