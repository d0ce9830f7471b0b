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
// Its programming memory is the model's: the scanner settings ("BKL", "SCO", "BBS,n", "SGP,n",
// "SSP,n", "CSP,n", "TON,n" ...) answer a query with what the last set line stored (an empty
// field of a set line keeps the value; each model starts from its own values and knows only
// its own commands), location alerts are three chains ("LIH", "LIN", "CLA", "DLA"), and "FWD",
// "REV", "MEM", "RMB" and "CLR" answer from that memory. SetAnswer makes one command line
// answer a fixed reply ("ERR", "-1", another command word ...).
//
//   UnidenGssEmulator scanner;                  // BCD996T with three systems
//   scanner.SetScanChannels({154000000, 154100000, 154200000});
//   scanner.SetSignal(154100000, 150);          // a call there
#pragma once

#include "testing/radio_emulator.h"
#include "testing/uniden_gss_memory.h"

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

    // The stored answer fields of a settings query `key` ("SCO", "SGP,1", "SSP,4" ...),
    // without the command word; empty when the model has none.
    std::vector<std::string> Setting(const std::string& key);
    void SetSetting(const std::string& key, const std::vector<std::string>& fields);
    // Command line `command` (without its CR) answers `reply` from now on.
    void SetAnswer(const std::string& command, const std::string& reply);
    // A location alert of kind 0 (POI), 1 (DROAD) or 2 (DXING) at the end of its chain; its index.
    int AddAlert(int kind, const std::string& name);
    // Points the alert's forward link elsewhere (a damaged chain).
    void SetAlertForward(int index, int forward);
    // The "LIN" set fields of an alert (kind word, name, flag, ...); empty when there is none.
    std::vector<std::string> Alert(int index);
    int AlertCount();
    // The object memory (systems and everything below them) as text, indexes left out.
    std::string MemoryDump();
    int SystemCount();
    int ObjectCount();
    // The most objects the scanner holds (-1: no limit); a creation beyond answers "-1".
    void SetCapacity(int objects);
    // The locked-out talk group ids "GLI" reports for `system`.
    void SetLockedOut(int system, const std::vector<std::string>& ids);
    // A programming command line (without its CR) answered as the scanner would, without the
    // port: fills the memory for a test.
    std::string Program(const std::string& line);

protected:
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override { return "\r"; }

private:
    struct LocationAlert {
        int kind = 0;
        std::vector<std::string> fields; // the "LIN" set fields after the index
        int forward = 0;
        int reverse = 0;
    };
    void Advance();
    void LoadSettings();
    std::string Store(const std::vector<std::string>& fields);
    std::string Query(const std::vector<std::string>& fields);
    std::string AlertAnswer(const std::vector<std::string>& fields);
    int AppendAlert(int kind);
    void RemoveAlert(int index);
    std::string Reception();
    std::string Status();
    std::string Reading(std::uint32_t frequency);

    int type_;
    std::string model_;
    int next_field_;
    GssProgramMemory memory_;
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
    std::map<std::string, std::vector<std::string>> settings_;
    std::map<std::string, std::string> answers_;
    std::map<int, LocationAlert> alerts_;
    int alert_heads_[3] = {};
    int next_alert_ = 1001;
};
