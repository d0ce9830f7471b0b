// The X-Sweeper as its driver meets it on a pseudo-terminal (19200 baud, two stop bits).
//
// Commands are CR-ended lines of a two-letter tag and an argument; answers are CR-ended lines
// that begin with a tag. "ID?" -> "IDXSW010203"; "VF?" and "AF?" -> the frequency in MHz
// with six decimals; "VF<MHz>" tunes; "SQ?" -> "SQ1" when a signal is set on the frequency,
// else "SQ0"; "SG?" -> the level / 4; "LFnnnnn?", "LSnnnnn?", "LTnnnnn?", "LCnnnnn?" read a
// memory (frequency 0 when empty); "JTMWnnnnn" stores the VFO in memory nnnnn; other sets
// ("MD3", "FS2", "CF...", "SK", ...) answer "OK", other queries their stored value.
#pragma once

#include "testing/radio_emulator.h"

#include <map>
#include <string>

class XsweeperEmulator : public RadioEmulator {
public:
    XsweeperEmulator();
    ~XsweeperEmulator() override;

protected:
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override { return "\r"; }

private:
    std::map<std::string, std::string> settings_;
};
