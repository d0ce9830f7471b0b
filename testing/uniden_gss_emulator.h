// A GSS scanner (by default a BCD996T, radio type 104) as the driver meets it, on a
// pseudo-terminal.
//
// Commands and replies are comma-separated lines ended by CR. The scanner keeps a few systems
// linked by their indices ("SCT", "SIH", "SIN", "TRN"; a "SIN" with more fields sets the
// fields given), scans a list of conventional channels while it is told to ("KEY,S,P"; "KEY,H,P"
// holds), stops on a channel whose signal is set for a call of CallMs() and then rests that
// channel a while, and reports what it hears through "GLG", "PWR", "STS" and "QSC" (which also
// tunes it). With SetGps(true) "GGA" and "RMC" relay NMEA sentences. Setting commands answer
// "<code>,OK"; an unknown command answers "ERR".
//
//   UnidenGssEmulator scanner;                  // BCD996T with three systems
//   scanner.SetScanChannels({154000000, 154100000, 154200000});
//   scanner.SetSignal(154100000, 150);          // a call there
#pragma once

#include "testing/radio_emulator.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class UnidenGssEmulator : public RadioEmulator {
public:
    explicit UnidenGssEmulator(int radio_type = 104);
    ~UnidenGssEmulator() override;

    // The system indices the scanner holds, in list order.
    static constexpr int kSystemIndices[] = {101, 205, 309};

    void SetScanChannels(const std::vector<std::uint32_t>& frequencies);
    // The scanner holds no system at all.
    void ClearSystems();
    void SetGps(bool present);
    void SetCallMs(std::uint64_t call_ms);
    // A call on `frequency` is a trunked call of talk group `id` on a system of `type` ("MP25",
    // "EDW", ...): "GLG" reports the ID instead of the frequency, "GID" the system.
    void SetTalkGroup(std::uint32_t frequency, const std::string& id, const std::string& type);
    // Field `field` of system `index` as "SIN" reports it ("" when there is none).
    std::string SystemField(int index, int field);
    bool Scanning();

protected:
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override { return "\r"; }

private:
    void Advance();
    std::string Reception();
    std::string Status();
    std::string Reading(std::uint32_t frequency);

    int type_;
    std::string model_;
    int next_field_;
    std::map<int, std::vector<std::string>> systems_;
    std::vector<std::uint32_t> channels_;
    std::size_t position_ = 0;
    bool scanning_ = false;
    bool programming_ = false;
    bool gps_ = false;
    bool in_call_ = false;
    std::uint64_t last_step_ms_ = 0;
    std::uint64_t call_end_ms_ = 0;
    std::uint64_t call_ms_ = 1500;
    std::map<std::uint32_t, std::uint64_t> rest_until_ms_;
    std::map<std::uint32_t, std::pair<std::string, std::string>> talk_groups_;
    int volume_ = 11;
    int squelch_ = 2;
    std::string qsl_ = "1111111111,1111111111,1111111111,1111111111,1111111111,1111111111,1111111111,"
                       "1111111111,1111111111,1111111111";
    std::string csg_ = "1111111111";
};
