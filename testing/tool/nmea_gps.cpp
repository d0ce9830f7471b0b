// An emulated GPS receiver on a pseudo-terminal, for walking the GPS pane at the display: prints
// the serial device to name in the configuration's [Ports] (the receiver's section is "GPS",
// Type 24, Baud 4800) and talks until stdin closes. Its fix moves east at 36 km/h with the
// PC's UTC time of day, so the pane shows a course, a speed and a ticking UTC clock.
//
//   build/release/bin/nmea_gps
#include "testing/nmea_talker.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>

int main() {
    NmeaTalker gps;
    gps.SetWireBaud(4800);
    std::cout << gps.PortPath() << std::endl;
    std::thread feed([&gps] {
        for (int minute = 0;; ++minute) {
            const std::time_t now = std::time(nullptr);
            std::tm utc{};
            gmtime_r(&now, &utc);
            char when[16], date[16], gga[160], rmc[160];
            std::snprintf(when, sizeof when, "%02d%02d%02d", utc.tm_hour, utc.tm_min, utc.tm_sec);
            std::snprintf(date, sizeof date, "%02d%02d%02d", utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100);
            const double east = 1131.000 + (minute % 600) * 0.003;
            std::snprintf(gga, sizeof gga, "GPGGA,%s.000,4807.038,N,0%08.3f,E,1,08,0.9,545.4,M,46.9,M,,",
                          when, east);
            std::snprintf(rmc, sizeof rmc, "GPRMC,%s,A,4807.038,N,0%08.3f,E,19.4,084.4,%s,003.1,W", when,
                          east, date);
            gps.SetBodies({gga, rmc});
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    feed.detach();
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
