// A scripted driver for scan-core tests: it answers the engine's scan hooks (52 + mode for the
// main and auxiliary devices, 102 + mode for the second device) from a table of what each
// frequency "hears", the way a radio and a tone decoder would, and notes every call.
//
// It knows the record layouts only, so it links with either form of the engine. A test
// registers its entry through the engine's test-driver seam for a port-less radio type and
// opens devices of that type:
//
//   ScanHookDriver driver;                                   // one at a time
//   driver_table_bind_test_type(3, &ScanHookDriver::Entry, DRIVER_POOLS_NONE);
//   ... device_open(&record) with record.Type = 3 ...
//   driver.Hear({145500000, true, 80});                      // an open squelch, signal 80
//   driver.Hear(ScanHeard{146000000, true, 60, ScanHeardId(1234, 4)}); // with a CTCSS tone
//   driver.RejectFrequency(150000000, 151000000);            // DRV_CHECK_FREQ moves it
//   scan_mode_step(engine, 10, slot);
//   EXPECT_EQ(driver.CountOf(DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT), 1);
//   EXPECT_EQ(driver.Controls(), (std::vector<int>{CTRL_OUTPUTS_RESET, CTRL_OUT1_ON, CTRL_OUT2_OFF}));
//
// What the hooks do:
// - tune hooks (modes 1, 23, 28, 34) copy the record into the device's current VFO and answer
//   0xFFFF ("not ready, hold") for the first HoldTuning() polls, 0 after; the settle hooks
//   (modes 9, 24, 29, 35) are those polls;
// - every other hook samples the frequency of the record it is handed: the device's squelch
//   open byte, signal and driver byte (the `confirm` of the entry) follow the table; the sample
//   counter counts up by 1 and the squelch sample counter too while the squelch is open. On the
//   engine's main device an open squelch also adds the signal to the engine's statistics
//   (signal_obs, signal_sum, min, max, avg_signal);
// - the answer is the squelch state (true = signal present / hold here), except: the dwell hook
//   (mode 3) answers 0, the confirm hook (mode 4) answers true until ConfirmSamples() samples
//   were taken, the look-ahead hook (mode 2) answers 0;
// - second-device hooks also deliver the entry's ID once per frequency: the device's current
//   ID block (and grant channel) is written and status bit 1 set; DTMF digits are written into
//   the engine's dtmf_digits with status bit 2;
// - SetAnswer(op, value) fixes the answer of any op (the hook still samples).
// Other ops: DRV_CHECK_FREQ answers 1 and writes the replacement for a rejected frequency;
// DRV_CONTROL notes its code (Controls()); everything else answers 0.
#pragma once

#include "engine/include/engine/scan_records.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline scan_id_record ScanHeardId(std::uint32_t value, std::uint8_t system, std::uint16_t flags = 0) {
    scan_id_record id{};
    id.value = value;
    id.system = system;
    id.id_flags = flags;
    return id;
}

// What one frequency carries.
struct ScanHeard {
    std::uint32_t frequency = 0;
    bool squelch_open = false;
    std::uint8_t signal = 0;
    scan_id_record id{};             // value and system 0: no ID decoded
    bool confirm = false;            // the device confirms a hit (driver byte)
    std::uint32_t grant_channel = 0; // delivered with the ID
    std::string dtmf;                // delivered with the ID, at most 15 digits
};

class ScanHookDriver {
public:
    struct Call {
        int op;
        std::uint16_t device;    // device number
        std::uint32_t frequency; // of the record handed, 0 when the op carries none
        std::uintptr_t pointer;
    };

    ScanHookDriver();
    ~ScanHookDriver();
    ScanHookDriver(const ScanHookDriver&) = delete;
    ScanHookDriver& operator=(const ScanHookDriver&) = delete;

    // The driver entry to bind; it serves the ScanHookDriver alive at the time.
    static std::uint16_t Entry(int op, device* dev, void* engine, void* pointer);

    // Adds or replaces what `heard.frequency` carries; the ID is delivered again.
    void Hear(const ScanHeard& heard);
    // The frequency carries nothing any more.
    void Silence(std::uint32_t frequency);
    // Fixes the answer of `op`; ClearAnswer goes back to the scripted behaviour.
    void SetAnswer(int op, std::uint16_t answer);
    void ClearAnswer(int op);
    // Tune hooks answer "hold" for this many polls after each tuning.
    void HoldTuning(int polls) { hold_polls_ = polls; }
    // The confirm hook (mode 4) holds until this many samples were counted (default 1).
    void ConfirmSamples(int samples) { confirm_samples_ = samples; }
    // DRV_CHECK_FREQ refuses `frequency` and puts `replacement` in its place.
    void RejectFrequency(std::uint32_t frequency, std::uint32_t replacement);
    // Every entry's ID is delivered again.
    void Redeliver();

    const std::vector<Call>& Calls() const { return calls_; }
    int CountOf(int op) const;
    // Frequencies of the records handed with `op`, in order.
    std::vector<std::uint32_t> FrequenciesOf(int op) const;
    // DRV_CONTROL codes, in order.
    std::vector<int> Controls() const;
    void ClearCalls() { calls_.clear(); }

private:
    struct device_state {
        int hold_left = 0;
        std::map<std::uint32_t, bool> delivered; // frequency -> ID delivered
    };

    std::uint16_t Answer(int op, device* dev, void* engine, void* pointer);
    std::uint16_t Hook(int op, device* dev, scan_engine* engine, scan_vfo_record* record);
    const ScanHeard* Find(std::uint32_t frequency) const;
    void Sample(device* dev, scan_engine* engine, const ScanHeard* heard);
    void Deliver(device* dev, scan_engine* engine, std::uint32_t frequency, const ScanHeard* heard);

    std::map<std::uint32_t, ScanHeard> heard_;
    std::map<int, std::uint16_t> answers_;
    std::map<std::uint32_t, std::uint32_t> rejected_;
    std::map<int, device_state> devices_;
    std::vector<Call> calls_;
    int hold_polls_ = 0;
    int confirm_samples_ = 1;
};
