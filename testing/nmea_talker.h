// A GPS receiver talking NMEA-0183: it sends its sentences by itself, every TalkPeriodMs, on a
// pseudo-terminal, and answers nothing. Sentence() frames a body with '$', checksum and CR LF
// for tests that write a talker's bytes themselves (to a fake port whose ring line carries the
// receiver's pulse per second).
#pragma once

#include "testing/radio_emulator.h"

#include <ctime>
#include <string>
#include <vector>

class NmeaTalker : public RadioEmulator {
public:
    NmeaTalker();
    ~NmeaTalker() override;

    // The sentence bodies (without '$' and checksum) said in turn, one each period.
    void SetBodies(std::vector<std::string> bodies);
    // "$" + body + "*hh" + CR LF.
    static std::string Sentence(const std::string& body);
    // A GGA and an RMC body of a receiver moving east at 36 km/h (19.4 knots, course 84.4),
    // `secondsOn` seconds after it started, with the time and date of `utc`: what the emulated
    // receivers at the display say each second, so that the GPS pane shows a course, a speed
    // and a ticking UTC clock.
    static std::vector<std::string> MovingFixBodies(std::time_t utc, int secondsOn);

protected:
    std::string Answer(const std::string& command) override;
    std::string Unsolicited(std::uint64_t quiet_ms) override;
    std::string ReplyEnd() const override { return "\r\n"; }

private:
    std::vector<std::string> bodies_;
    std::size_t next_ = 0;
    std::uint64_t last_ms_ = 0;
};
