// A radio driven through Engine's exported interface against its emulator on a
// pseudo-terminal, reached through the configuration's [Ports] map as "COM7" (or the model's
// own COM name).
//
//   class Ar8200Radio : public RadioTest<Ar8200Emulator> {
//   protected:
//       Ar8200Radio() : RadioTest({36, 9600, "AR8200"}, [] { return std::make_unique<Ar8200Emulator>(); })
//       {}
//   };
//   TEST_F(Ar8200Radio, Tunes) {
//       const uint16_t handle = Open();
//       scan_vfo_record tune = Vfo(145500000);
//       ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
//       Settle();
//       EXPECT_EQ(radio_->Vfo().frequency, 145500000u);
//   }
//
// A command that must fail ends only when the device wait times out (10 s on a local port).
// Once the test has seen the driver refuse to take a fault for an answer, CallUntilTimeOut
// moves the engine's clock past that time-out instead of sitting it out:
//   EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_vfo_read(handle, &read); }, AfterCommands(3)),
//             uint32_t(SCAN_E_NOT_IDLE));
//
// A networked radio overrides Record() to carry its address; an emulator without a PortPath()
// is not mapped into [Ports].
#pragma once

#include "engine/scan_api.h"

#include "testing/message_sink.h"
#include "testing/packed_value.h"
#include "testing/radio_emulator.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "win/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The system clock, moved forward by whatever the test skips; its monotonic time can be held.
class SkippingClock : public ClockSource {
public:
    std::uint64_t MonotonicMilliseconds() override;
    std::uint64_t RealTime100ns() override;
    // Jumps ahead and lets the engine's waiting threads see it at once.
    void Skip(std::uint64_t milliseconds);
    // The monotonic time stands still until Release, then goes on from where it stood: no wait
    // timed on it runs out meanwhile, however slow the machine.
    void Hold();
    void Release();

private:
    static std::uint64_t SystemMilliseconds();
    std::mutex mutex_;
    std::uint64_t skipped_ms_ = 0;
    std::uint64_t held_ms_ = 0; // the time it stood still, over all holds
    bool holding_ = false;
    std::uint64_t held_at_ = 0;    // the time it stands at
    std::uint64_t held_since_ = 0; // the system's time when the hold began
};

// What the fixture needs to know of a model.
struct RadioModel {
    std::uint8_t type;
    std::uint16_t baud;
    const char* name;           // the radio name of the device record
    const char* port = "COM7";  // the COM name the device records carry, mapped to the emulator
    std::uint8_t stop_bits = 1; // the record's Sbits
};

class RadioSession : public ::testing::Test {
protected:
    explicit RadioSession(const RadioModel& model) : model_(model) {}
    void SetUp() override;
    void TearDown() override;

    static constexpr DWORD kConnectionLost = 0x1000;

    void MapPort(const std::string& path);
    // A wait can end on the device's idle state just before it takes the done message posted
    // with it; that message, left queued, would end the next wait at once. Taken here.
    void Settle() { sink_.Pump(); }

    // A device record for the model (or `type`), with the line settings a configured section
    // carries: the port is set up before the driver's open could fill them in.
    virtual device Record(std::uint8_t type = 0) const;
    // Opens the device (waiting for its open sequence) and answers its handle.
    std::uint16_t Open(std::uint8_t type = 0);
    device Status(std::uint16_t handle);

    static scan_vfo_record Vfo(std::uint32_t frequency, std::uint8_t modulation = MOD_FM,
                               std::uint8_t attenuation = 0, std::uint16_t channel = 0);
    static double SecondsSince(std::chrono::steady_clock::time_point start);
    // Waits, dispatching this thread's messages, until `condition` holds (for what the engine
    // posts no message of); false once `timeout_ms` passed.
    bool WaitUntil(const std::function<bool()>& condition, DWORD timeout_ms);
    // Takes the events a sweep left for `handle`.
    static std::vector<scan_event_record> DrainEvents(std::uint16_t handle);

    // The faults of a radio that is still connected.
    static constexpr RadioEmulator::Fault kReplyFaults[] = {
        RadioEmulator::Fault::silence, RadioEmulator::Fault::garbage, RadioEmulator::Fault::short_reply};

    // Runs `call`, a waiting export that is to end on the device wait's time-out, and expects
    // it to end within that time-out; takes the done messages it left. While it waits, once
    // `gave_up` holds, the clock skips past the time-out, and past that of every later wait of
    // the call. `gave_up` runs on this thread between the wait's turns.
    std::uint32_t CallUntilTimeOut(const std::function<std::uint32_t()>& call,
                                   const std::function<bool()>& gave_up);
    // Runs `call`, a waiting export on a device whose port fails before or while it waits, and
    // answers what it answered; expects it to end on the loss, not on the wait's time-out: the
    // clock is held meanwhile, so that only the loss can end it.
    std::uint32_t CallOnALostPort(const std::function<std::uint32_t()>& call);
    // Runs `call`, a waiting export whose command the driver is to give up, and answers what
    // it answered; expects the driver's done message to have carried the failure (so the wait
    // ended on it, not on its time-out).
    std::uint32_t CallThatTheDriverGivesUp(const std::function<std::uint32_t()>& call);
    // One exported level call as the program makes it: the setter gets the value itself.
    struct LevelCall {
        const char* name;
        std::uint32_t (*set)(std::uint16_t handle, std::uint32_t value);
        std::uint32_t value;
        std::uint32_t answer;                       // the setter's
        std::uint32_t (*get)(std::uint16_t handle); // null: no getter to read it back
        std::uint32_t stored;                       // what the getter then answers
    };
    // Makes each call in turn; then the device still answers its status and a VFO write to
    // `tune_hz`, which carries the new levels to the radio.
    void ExpectLevelCallsAsTheProgramMakesThem(std::uint16_t handle, const std::vector<LevelCall>& calls,
                                               std::uint32_t tune_hz);
    // Holds once the device's driver state is `state`.
    std::function<bool()> DriverStateIs(std::uint16_t handle, std::uint8_t state);
    // Holds once the port thread has noticed the port's loss.
    std::function<bool()> ConnectionLost(std::uint16_t handle);

    RadioModel model_;
    TemporaryVeltrimHome home_;
    MessageSink sink_;
    SkippingClock clock_;
};

template <typename Emulator> class RadioTest : public RadioSession {
protected:
    using Factory = std::function<std::unique_ptr<Emulator>()>;
    RadioTest(const RadioModel& model, Factory factory) : RadioSession(model), factory_(std::move(factory)) {}

    void SetUp() override {
        RadioSession::SetUp();
        NewRadio();
    }

    // A new radio on a new port, mapped in place of the old one.
    void ReplaceRadio(std::unique_ptr<Emulator> radio) {
        radio_ = std::move(radio);
        if constexpr (requires(Emulator & emulator) { emulator.PortPath(); }) MapPort(radio_->PortPath());
    }
    // A new radio of the fixture's kind.
    void NewRadio() { ReplaceRadio(factory_()); }

    // The commands the radio received from `from` on.
    std::vector<std::string> CommandsFrom(std::size_t from) {
        const std::vector<std::string> all = radio_->Commands();
        return from < all.size() ? std::vector<std::string>(all.begin() + long(from), all.end())
                                 : std::vector<std::string>();
    }

    // Waits until the radio has received `command` `times` times, counting from command number
    // `from` on.
    bool WaitForCommand(const std::string& command, std::size_t from = 0, int times = 1,
                        DWORD timeout_ms = 15000) {
        return radio_->WaitForCommand(command, from, timeout_ms, times);
    }

    // Waits, dispatching this thread's messages, until the radio has received `command` as the
    // command numbered `from` or later; its number, or npos on time-out.
    std::size_t CommandPosition(const std::string& command, std::size_t from, DWORD timeout_ms) {
        std::size_t found = std::string::npos;
        WaitUntil(
            [&] {
                const std::vector<std::string> commands = radio_->Commands();
                for (std::size_t i = from; i < commands.size(); ++i)
                    if (commands[i] == command) {
                        found = i;
                        return true;
                    }
                return false;
            },
            timeout_ms);
        return found;
    }

    // Holds once the emulator has framed `count` more commands than it had when this was made.
    std::function<bool()> AfterCommands(std::size_t count) {
        const std::size_t target = radio_->Commands().size() + count;
        Emulator* radio = radio_.get();
        return [radio, target] { return radio->Commands().size() >= target; };
    }

    // Writes `tune` and expects the radio on `tuned_frequency` (what its tuning steps make of
    // the record's) in the record's mode and attenuation; reads that back; stores `store` in
    // the memory its channel names and recalls that memory, whose reply carries
    // `channel_number` (`note` says why, where that differs). The read-back and the recalled
    // record land in `read` and `recall` for the radio's own fields.
    void ExpectTuningAndMemoryRoundTrip(std::uint16_t handle, scan_vfo_record tune,
                                        std::uint32_t tuned_frequency, scan_vfo_record store,
                                        std::uint16_t channel_number, scan_vfo_record* read,
                                        scan_vfo_record* recall, const char* note = "") {
        const std::uint8_t mode = value_of(tune.modulation);
        const std::uint8_t attenuation = value_of(tune.attenuation);
        ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
        Settle();
        // Done once the last command is queued; the radio may take it a moment later.
        EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().attenuator == (attenuation != 0); }, 10000));
        const RadioEmulator::Channel tuned = radio_->Vfo();
        EXPECT_EQ(tuned.frequency, tuned_frequency);
        EXPECT_EQ(tuned.mode, mode);

        *read = Vfo(0);
        ASSERT_EQ(scan_device_vfo_read(handle, read), 0u);
        Settle();
        EXPECT_EQ(value_of(read->frequency), tuned_frequency);
        EXPECT_EQ(value_of(read->modulation), mode);
        EXPECT_EQ(value_of(read->attenuation), attenuation);

        const std::uint16_t channel = value_of(store.channel_number);
        const std::uint32_t stored_frequency = value_of(store.frequency);
        const std::uint8_t stored_mode = value_of(store.modulation);
        ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
        Settle();
        ASSERT_TRUE(radio_->Memory(channel).has_value());
        EXPECT_EQ(radio_->Memory(channel)->frequency, stored_frequency);
        EXPECT_EQ(radio_->Memory(channel)->mode, stored_mode);

        *recall = Vfo(0, 0, 0, channel);
        ASSERT_EQ(scan_device_mem_to_vfo(handle, recall), 0u);
        Settle();
        EXPECT_EQ(value_of(recall->frequency), stored_frequency);
        EXPECT_EQ(value_of(recall->modulation), stored_mode);
        EXPECT_EQ(value_of(recall->channel_number), channel_number) << note;
    }

    // A recall of memory `channel`, which holds nothing, reads as an all-zero record.
    void ExpectAnEmptyMemory(std::uint16_t handle, std::uint16_t channel) {
        scan_vfo_record empty = Vfo(0, 0, 0, channel);
        ASSERT_EQ(scan_device_mem_to_vfo(handle, &empty), 0u);
        Settle();
        EXPECT_EQ(value_of(empty.frequency), 0u) << "the radio reports an empty memory";
    }

    // Stores 162.55 MHz AM in memory `channel` and tunes the VFO to 145.5 MHz USB: what the
    // fault checks read back once the radio answers again.
    void StoreAndTune(std::uint16_t handle, std::uint16_t channel) {
        scan_vfo_record store = Vfo(162550000, MOD_AM, 0, channel);
        ASSERT_EQ(scan_device_vfo_to_mem(handle, &store), 0u);
        Settle();
        scan_vfo_record tune = Vfo(145500000, MOD_USB);
        ASSERT_EQ(scan_device_vfo_write(handle, &tune), 0u);
        Settle();
    }

    // Under `fault`, a VFO read and a recall of memory `channel` each end on the wait's
    // time-out once the radio got `commands` more commands, and nothing is taken for an answer;
    // then the fault clears.
    void ExpectReadAndRecallToFailUnder(RadioEmulator::Fault fault, std::uint16_t handle,
                                        std::uint16_t channel, std::size_t commands) {
        radio_->SetFault(fault);
        scan_vfo_record read = Vfo(0);
        EXPECT_EQ(
            CallUntilTimeOut([&] { return scan_device_vfo_read(handle, &read); }, AfterCommands(commands)),
            std::uint32_t(SCAN_E_NOT_IDLE));
        EXPECT_EQ(value_of(read.frequency), 0u) << "nothing was read";

        scan_vfo_record recall = Vfo(0, 0, 0, channel);
        EXPECT_EQ(CallUntilTimeOut([&] { return scan_device_mem_to_vfo(handle, &recall); },
                                   AfterCommands(commands)),
                  std::uint32_t(SCAN_E_NOT_IDLE));
        EXPECT_EQ(value_of(recall.frequency), 0u) << "no answer is not an empty channel";
        radio_->SetFault(RadioEmulator::Fault::none);
    }

    // Under `fault`, the driver gives a VFO read and a recall of memory `channel` up (its done
    // message carries the failure, so neither waits for the time-out), and nothing is taken for
    // an answer; then the fault clears.
    void ExpectReadAndRecallToBeGivenUpUnder(RadioEmulator::Fault fault, std::uint16_t handle,
                                             std::uint16_t channel) {
        radio_->SetFault(fault);
        scan_vfo_record read = Vfo(0);
        EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_vfo_read(handle, &read); }),
                  std::uint32_t(SCAN_E_NOT_IDLE));
        EXPECT_EQ(value_of(read.frequency), 0u) << "nothing was read";
        scan_vfo_record recall = Vfo(0, 0, 0, channel);
        EXPECT_EQ(CallThatTheDriverGivesUp([&] { return scan_device_mem_to_vfo(handle, &recall); }),
                  std::uint32_t(SCAN_E_NOT_IDLE));
        EXPECT_EQ(value_of(recall.frequency), 0u) << "no answer is not an empty channel";
        radio_->SetFault(RadioEmulator::Fault::none);
    }

    // Sweeps 145.0, 145.0125 and 145.025 MHz, the radio reading `reading` on the middle point
    // only, and expects an event of one reading each, `level` on the middle point.
    // A non-zero `hit_limit` gates the readings on the squelch (a closed one reads 0).
    void ExpectSweepOfThreePoints(std::uint16_t handle, std::uint8_t reading, std::uint32_t level,
                                  std::uint8_t hit_limit = 0) {
        radio_->SetSignal(145012500, reading);
        scan_vfo_record sweep = Vfo(145000000);
        sweep.low_limit = 145000000;
        sweep.high_limit = 145037500; // exclusive: three points
        sweep.step = 12500;
        sweep.dwell = 1; // readings per event
        sweep.hang = 40; // ms between readings
        sweep.hit_limit = hit_limit;
        ASSERT_EQ(scan_spectrum(handle, &sweep), 0u);
        ASSERT_EQ(scan_device_wait(handle), 0u);
        Settle();
        const std::vector<scan_event_record> events = DrainEvents(handle);
        ASSERT_EQ(events.size(), 3u);
        const std::uint32_t expected_frequency[] = {145000000, 145012500, 145025000};
        const std::uint32_t expected_level[] = {0, level, 0};
        for (std::size_t i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(value_of(events[i].frequency), expected_frequency[i]);
            EXPECT_EQ(value_of(events[i].signal_sum), expected_level[i]);
            EXPECT_EQ(value_of(events[i].sample_count), 1);
            EXPECT_EQ(value_of(events[i].flags) & 1, expected_level[i] != 0 ? 1 : 0);
        }
        EXPECT_GE(sink_.Count(WM_SCAN_DEVICE_EVENT), 3u);
    }

    // Starts a scan of ten single channels, 25 kHz apart from 460 MHz (or `first_hz`), on an
    // engine created for `record`, the radio reading `reading` on channels 3 and 7 only. Answers
    // the engine handle.
    std::uint32_t StartScanOfTenChannels(device record, std::uint8_t reading,
                                         std::vector<std::uint32_t>* channels,
                                         std::uint32_t first_hz = 460000000) {
        ScanProgramBuilder builder;
        for (std::uint32_t i = 0; i < 10; ++i) {
            channels->push_back(first_hz + i * 25000);
            const int channel = builder.AddSingle(channels->back());
            scan_vfo_record& tuning = builder.Channel(channel).template_record;
            tuning.hit_limit = 1;              // a one-second hit limit keeps the scan moving
            tuning.id = ScanId(0xFFFFFFFF, 0); // no tone to wait for
        }
        radio_->SetSignal((*channels)[3], reading);
        radio_->SetSignal((*channels)[7], reading);
        const ScanProgramImage image = builder.Build();
        const std::uint32_t engine = scan_create_single_engine_ex(&record, image.Program(), sink_.Hwnd(), 0);
        EXPECT_FALSE(scan_status_is_error(engine)) << std::hex << engine;
        return engine;
    }

    // Takes the engine's history until it holds every frequency of `wanted` or `seconds` passed;
    // answers what was heard.
    std::set<std::uint32_t> HearUntil(std::uint32_t engine, const std::set<std::uint32_t>& wanted,
                                      double seconds) {
        std::set<std::uint32_t> heard;
        const auto start = std::chrono::steady_clock::now();
        while (!std::includes(heard.begin(), heard.end(), wanted.begin(), wanted.end()) &&
               SecondsSince(start) < seconds) {
            sink_.WaitFor(WM_SCAN_HISTORY, 100);
            scan_history_record hit;
            while (scan_get_history(std::uint16_t(engine), &hit) == 0)
                heard.insert(value_of(hit.frequency));
        }
        return heard;
    }

    // Scans the ten channels of StartScanOfTenChannels: both hits reach the history, every
    // channel up to the last hit was tuned, and the engine closes its device.
    void ExpectScanHearsTwoOfTenChannels(device record, std::uint8_t reading,
                                         std::uint32_t first_hz = 460000000) {
        std::vector<std::uint32_t> channels;
        const std::uint32_t engine = StartScanOfTenChannels(record, reading, &channels, first_hz);
        ASSERT_FALSE(scan_status_is_error(engine));
        const std::set<std::uint32_t> active = {channels[3], channels[7]};
        const std::set<std::uint32_t> heard = HearUntil(engine, active, 30.0);
        scan_engine status;
        ASSERT_EQ(scan_engine_status(std::uint16_t(engine), &status), 0u);
        const std::vector<std::uint32_t> tunes = radio_->Tunes();
        const std::set<std::uint32_t> tuned(tunes.begin(), tunes.end());
        for (std::size_t i = 0; i <= 7; ++i)
            EXPECT_EQ(tuned.count(channels[i]), 1u) << "channels in order up to the last hit";
        EXPECT_EQ(heard, active) << "mode " << int(value_of(status.mode)) << ", channel "
                                 << value_of(status.channel_index) << ", tunes " << tunes.size();
        EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
        EXPECT_EQ(scan_device_count(), 0x0A00u);
    }

    // While the ten channels of StartScanOfTenChannels are scanned, the radio stays silent for
    // `call` (a waiting export on the scanning device) until it has ignored `times` commands
    // that begin with `command`, the call's (the scan's own go unanswered meanwhile as well);
    // with `times` 0 it stays silent until the call has answered. The call answers `expected`
    // within `within_seconds` — a driver that gives up answers its failure once its tries are
    // spent, not after the wait's 10 s time-out — and the scan goes on: both hits are logged
    // afterwards.
    void ExpectAScanToOutliveACommandTheRadioIgnores(device record, std::uint8_t reading,
                                                     const std::function<std::uint32_t(std::uint16_t)>& call,
                                                     std::uint32_t expected, const std::string& command,
                                                     int times, std::uint32_t first_hz = 460000000,
                                                     double within_seconds = 8.0) {
        std::vector<std::uint32_t> channels;
        const std::uint32_t engine = StartScanOfTenChannels(record, reading, &channels, first_hz);
        ASSERT_FALSE(scan_status_is_error(engine));
        const std::set<std::uint32_t> first = {channels[3]};
        ASSERT_EQ(HearUntil(engine, first, 30.0).count(channels[3]), 1u) << "the scan runs";
        scan_engine status;
        ASSERT_EQ(scan_engine_status(std::uint16_t(engine), &status), 0u);
        const std::uint16_t handle = std::uint16_t(value_of(status.main_device));

        radio_->SetFault(RadioEmulator::Fault::silence);
        // A reply to a command already written when the radio fell silent could answer the
        // call (the radio still answers that one). The radio answers in turn, so by the second
        // command heard every earlier reply has been sent; a scan that polls on a cadence,
        // without waiting for each answer, may not have read it yet, so the engine must also
        // have read every byte the radio sent.
        const std::size_t silent_from = radio_->Commands().size();
        WaitUntil([&] { return radio_->Commands().size() > silent_from + 1 && radio_->BytesUnread() == 0; },
                  6000);
        const std::size_t mark = radio_->Commands().size();
        SetPumpHook([&] {
            const std::vector<std::string> commands = radio_->Commands();
            const auto ignored =
                std::count_if(commands.begin() + long(std::min(mark, commands.size())), commands.end(),
                              [&](const std::string& c) { return c.rfind(command, 0) == 0; });
            if (times > 0 && ignored >= times) radio_->SetFault(RadioEmulator::Fault::none);
            // The wait takes the engine's messages itself: the "done" that carries a driver's
            // failure must reach it, not a drain here.
            return true;
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(call(handle), expected);
        const double seconds = SecondsSince(start);
        SetPumpHook(nullptr);
        radio_->SetFault(RadioEmulator::Fault::none);
        EXPECT_LT(seconds, within_seconds) << "ended by the driver, not by the wait's 10 s time-out";

        // A receiver that keeps its squelch line while deaf to its control line (a hit on it is
        // the scan's only reading) leaves a hit begun while it was silent open on a channel it
        // never tuned. Once the scan has moved on from the channel it is on now, that hit is
        // logged, and every channel after it is tuned by a radio that hears again.
        ASSERT_EQ(scan_engine_status(std::uint16_t(engine), &status), 0u);
        const std::uint32_t channel = value_of(status.channel_index);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return scan_engine_status(std::uint16_t(engine), &status) == 0 &&
                       value_of(status.channel_index) != channel;
            },
            10000))
            << "the scan moves on";
        // Hits logged from here on show the scan went on.
        scan_history_record stale;
        while (scan_get_history(std::uint16_t(engine), &stale) == 0) {
        }
        const std::set<std::uint32_t> active = {channels[3], channels[7]};
        EXPECT_EQ(HearUntil(engine, active, 30.0), active) << "the scan goes on after the failure";
        EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
    }

    // The radio stays silent for `call` (a waiting export on the scanning device) until it has
    // answered: the driver gives the command up within `give_up_seconds` (its tries at its own
    // reply time-out) and the scan goes on.
    void ExpectAScanToOutliveACommandTheRadioNeverAnswers(
        device record, std::uint8_t reading, const std::function<std::uint32_t(std::uint16_t)>& call,
        double give_up_seconds, std::uint32_t first_hz = 460000000) {
        ExpectAScanToOutliveACommandTheRadioIgnores(record, reading, call, std::uint32_t(SCAN_E_NOT_IDLE), "",
                                                    0, first_hz, give_up_seconds);
    }

    // The radio is silent: the open times out once the driver has asked three times without
    // an answer, and the device is closed again; then the radio answers and the device opens.
    void ExpectASilentRadioToTimeTheOpenOut() {
        radio_->SetFault(RadioEmulator::Fault::silence);
        device record = Record();
        EXPECT_EQ(
            CallUntilTimeOut([&] { return scan_open_device_ex(&record, sink_.Hwnd(), 0); }, AfterCommands(3)),
            std::uint32_t(SCAN_E_OPEN_TIMEOUT));
        EXPECT_EQ(scan_device_count(), 0x0A00u);
        radio_->SetFault(RadioEmulator::Fault::none);
        EXPECT_EQ(Open(), 1);
        EXPECT_EQ(scan_close_device(1), 0u);
    }

    // The cable is pulled from the open device: once the port thread has seen the loss, and told
    // the device's window of it once, `failing`, a waiting call on the device, answers `failure`
    // at once instead of waiting for its time-out, and the status shows the loss. On a new radio
    // the device reopens, runs its open sequence again and tunes it. Answers the handle.
    std::uint16_t ExpectAVanishedPortToFailAndTheDeviceToReopen(
        const std::function<std::uint32_t(std::uint16_t handle)>& failing, std::uint32_t failure) {
        const std::uint16_t handle = Open();
        EXPECT_EQ(handle, 1);
        sink_.Clear();
        radio_->Vanish();
        EXPECT_TRUE(WaitUntil(ConnectionLost(handle), 15000));
        EXPECT_EQ(CallOnALostPort([&] { return failing(handle); }), failure);
        EXPECT_EQ(sink_.Count(WM_SCAN_LINK_LOST), 1u) << "the window is told once";
        EXPECT_NE(value_of(Status(handle).Flags) & kConnectionLost, 0u);

        NewRadio();
        EXPECT_EQ(scan_reopen_device(handle), 0u);
        EXPECT_EQ(scan_device_wait(handle), 0u) << "the open sequence ran again";
        Settle();
        scan_vfo_record tune = Vfo(146000000);
        EXPECT_EQ(scan_device_vfo_write(handle, &tune), 0u);
        Settle();
        // A write may end once its last command is queued; the radio takes it a moment later.
        EXPECT_TRUE(WaitUntil([&] { return radio_->Vfo().frequency == 146000000u; }, 10000))
            << radio_->Vfo().frequency;
        return handle;
    }

    Factory factory_;
    std::unique_ptr<Emulator> radio_;
};
