// A Uniden Trunk Tracker scanner as its driver meets it, on a pseudo-terminal.
//
// Commands are texts ended by CR; every command gets one reply line ended by CR ("OK" where the
// command reports nothing). The scanner keeps a small state: its model text, the "MD" value of
// its display, the current channel and bank, the memories (frequency, trunked flag, tone index),
// squelch and signal, four LCD rows, the trunk system of the banks and the ID scan lists.
//
// While it scans ("KEY00"/"KEY01"), the current channel advances through the programmed
// memories every ScanStepMs(). A transmission queued with Transmit() stops the scan on the first
// memory of its frequency: the scanner reports "+" unprompted, and "ID S ..." when the
// transmission carries a talk-group ID (its "MD" then shows the trunk ID search, as a scanner
// following a trunked call does); after its duration it reports "ID E", and "-" a moment
// later, and scans on; "KEY00"/"KEY01" during a transmission resumes the scan at once. "KEY07"
// puts it in manual mode (the scan stops), a tune ("RF...") too. A held transmission stays on
// the air until ReleaseCalls(), so a test can look at what the call shows for as long as the
// program takes to show it; released, it lasts its duration from then and ends as any call
// ends (a scan key still ends it at once).
//
//   UnidenTtEmulator scanner("BC785D", 5);      // model text and the driver's model kind
//   scanner.SetMemory(5, {851012500});
//   scanner.Transmit(851012500, "012345", 1000);  // ID field of 6 characters, or "" for none
//   scanner.Transmit(851012500, "", 1000, UnidenTtEmulator::kHeld);
//   ... wait for the window to show the call ...
//   scanner.ReleaseCalls();
#pragma once

#include "testing/radio_emulator.h"

#include <deque>
#include <string>

class UnidenTtEmulator : public RadioEmulator {
public:
    // `kind` is the model kind whose "MD" values the scanner reports (0-7, 10).
    UnidenTtEmulator(std::string model, int kind);
    ~UnidenTtEmulator() override;

    struct Memory {
        std::uint32_t frequency = 0;
        bool trunked = false;
        int tone_index = 0;
        // The channel settings of the BC785D family's remote commands.
        bool tone_locked = false;
        std::string name{};
        std::string mode = "FM"; // "AM", "FM", "NFM", "WFM"
        std::string step = "5K"; // as "ST" shows it
        std::string delay = "F"; // "F", or the value after "DLN" ("+2", "-5" ...)
        bool lockout = false;
        bool attenuator = false;
        bool ar = false;
        bool ba = false;
    };
    struct Id {
        std::string text; // as "TG" shows it
        std::string name;
        bool ba = false;
    };
    // A bank of the BC785D family: name, trunking, fleet map, settings, ID tags and ID list.
    struct Bank {
        std::string name;
        int trunk_code = 1; // the "TR" code: 1 E2-800, 2 TYPE1, 3 E2-900 ... 9 LTR
        bool trunking = false;
        int fleet[8] = {};
        char ir = 'F';
        bool ea = false;
        int priority = 0; // channel number as "PC" shows it, 0 none
        int tc = 0;       // 0 off
        std::string plan; // what followed the "TR" code: a VHF or UHF plan's base and step
        // Band plans 1-3 as "BC" shows them ("%08u %04u %03u": base and step in 100 Hz, offset),
        // from the "TR" lines that end with their plan number.
        std::string plans[3];
        bool af = false; // the BCT8's "AF"
        std::string tags[10];
        std::map<std::string, Id> ids; // by slot name ("A1" ... "J0")
    };

    void SetMemory(int number, const Memory& memory);
    // The memory as last programmed (frequency 0: empty).
    Memory MemoryAt(int number);
    // Queues a transmission: the scan stops on the first memory of `frequency`. `id_field` is the
    // 6-character ID field of the "ID S" line ("" sends none). A held one (`kHeld`) goes on until
    // ReleaseCalls() and `duration_ms` after it.
    static constexpr bool kHeld = true;
    void Transmit(std::uint32_t frequency, const std::string& id_field, std::uint32_t duration_ms,
                  bool held = false);
    // Lets every held transmission, on the air or still queued, run its duration from now and
    // end as any call does.
    void ReleaseCalls();
    // Whether the scanner is scanning (not held by a transmission, not in manual mode).
    bool Scanning();
    // Puts the scanner in manual mode, as its "KEY07" does.
    void HoldManual();
    int CurrentBank();
    // Channel replies ("MA") with the delay, lockout, attenuator and AR fields as well (the
    // driver's own tests expect the short reply).
    void ReportChannelFlags(bool on);
    struct SearchRange {
        std::string name;
        std::uint32_t lower = 0; // Hz
        std::uint32_t upper = 0;
    };
    // Search range `index` (0 = "A").
    void SetSearchRange(int index, const SearchRange& range);
    SearchRange SearchRangeAt(int index);
    // FIPS slot `slot` (1-15) as "FP" shows it ("" for an empty slot).
    void SetFips(int slot, const std::string& code);
    std::string FipsAt(int slot);
    // The one pair of limits of the models without range letters ("LL"/"LU" bare).
    void SetLimits(std::uint32_t lower, std::uint32_t upper);
    SearchRange Limits();
    // The model text "SI" answers from now on.
    void SetModelText(const std::string& model);
    // Bank `index` (0 = "A").
    void SetBank(int index, const Bank& bank);
    Bank BankAt(int index);
    // How many memory clears ("AC") the scanner took; a refused clear ("NG") takes none.
    int Clears();
    void RefuseClear(bool refuse);
    // Answers "NG" to every read of ID slot `slot` ("A3"; "" none), by "IC" or by "TG": a slot
    // the scanner will not give.
    void RefuseIdSlot(const std::string& slot);
    // The menu choice the keys `path` lead to ('1' when none was made); see MenuKey.
    char MenuChoice(const std::string& path);
    void SetMenuChoice(const std::string& path, char choice);
    // Leaves the menu's titles off the display (a scanner whose menu differs).
    void HideMenuTitles(bool hide);
    // The titles "KEY07" steps through in the menu of models 5 and 6.
    static constexpr const char* kMenuTitles[] = {" :CHAIN SEARCH", " :END CODE", " :EDCS ID FORM"};
    static constexpr std::uint32_t ScanStepMs() { return 40; }

protected:
    std::string Answer(const std::string& command) override;
    std::string Unsolicited(std::uint64_t quiet_ms) override;
    std::string ReplyEnd() const override;

private:
    struct Transmission {
        std::uint32_t frequency;
        std::string id_field;
        std::uint32_t duration_ms;
        bool held;
    };

    std::string ChannelReply(int number) const;
    std::string ModeReply() const;
    unsigned ModeValue(int code) const;
    std::string AnswerKey(const std::string& key);
    // The BC785D family's memory and bank commands; empty when `command` is none of them.
    std::string AnswerMemory(const std::string& command);
    // The keypad menu of models 4-7: true when `key` went to it.
    bool MenuKey(const std::string& key);
    std::string MenuRow(int row) const;
    Bank& BankOf(char letter);
    void Advance();

    std::string model_;
    int kind_;
    int mode_code_ = 0;
    int channel_ = 1;
    int bank_ = 0;
    int selected_bank_ = 0;
    bool programming_ = false;
    bool squelch_ = false;
    std::map<int, Memory> memories_tt_;
    std::deque<Transmission> pending_;
    std::optional<Transmission> on_air_;
    std::uint64_t clock_ms_ = 0;
    std::uint64_t last_step_ms_ = 0;
    std::uint64_t on_air_since_ms_ = 0;
    bool id_ended_ = false;
    std::string id_lists_ = "A";
    std::string scan_banks_ = "ABCDE";
    std::map<int, Bank> banks_;
    std::map<int, SearchRange> ranges_;
    SearchRange limits_;
    std::map<int, std::string> fips_;
    bool shifted_ = false; // the PRO-2052's second bank digit row ("KEY14")
    int clears_ = 0;
    bool channel_flags_ = false;
    // The menu: the keys pressed since "KEY11" (digits; "K3" for KEY03, "T<n>4" for KEY04 after
    // n title steps), the title step, and the choices a digit key made, by the keys before it.
    bool menu_open_ = false;
    bool hide_titles_ = false;
    std::string menu_path_;
    int menu_entry_ = -1;
    bool menu_choosing_ = false;
    std::string last_choice_path_;
    char last_choice_ = 0;
    std::map<std::string, char> menu_choices_;
    bool refuse_clear_ = false;
    std::string refused_id_slot_;
};
