// The 95S receiver as its driver meets it, on a pseudo-terminal or, through CommandHandler(),
// as the command handler of a simulated GPIB instrument.
//
// One command per line ended by CR (an LF after it is ignored); each query is answered by one
// line "TAGvalue" ended by CR. "SGV?" answers "squelch,level,offset" with the level in tenths,
// 114 below the signal's scale; "SSD1?" answers the next points of the hardware sweep set up
// with "FRA", "FRB", "INC" and started by "RES" or "ENA", as ",level:MHz:squelch" items after
// "SSD1,R,0" (the level 142 below the scale). A command the receiver does not know is
// answered "INv" and the command.
#pragma once

#include "testing/radio_emulator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class R95sEmulator : public RadioEmulator {
public:
    R95sEmulator();
    ~R95sEmulator() override;

    std::function<bool(const std::string& unit, std::string* reply)> CommandHandler();

    // The last value each setting command set ("BWS" -> "43", "VOL1" -> "-43").
    std::string Setting(const std::string& name);
    // Sweep-data replies sent so far.
    int SweepReplies();

protected:
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override { return "\r"; }

private:
    // A query's whole reply line without its CR, or "INv..." for an unknown command; "" for a
    // setting.
    std::string Execute(const std::string& command);
    std::string SweepData();

    std::map<std::string, std::string> settings_;
    std::uint32_t sweep_start_ = 0;
    std::uint32_t sweep_stop_ = 0;
    std::uint32_t sweep_step_ = 0;
    std::uint32_t sweep_next_ = 0;
    int sweep_status_ = 0;
    int sweep_replies_ = 0;
};
