// The dial-up modem link against a Hayes modem played on the far end of a real port (a
// pseudo-terminal, or the fake serial port where the carrier line matters), with the port thread
// moving the bytes and the dialogue waiting on virtual time; plus the result-line assembly and
// the open step driven directly through the port slot's rings.
#include "core/modem_link.h"

#include "core/device_queues.h"
#include "core/engine_mutex.h"
#include "core/engine_time.h"
#include "core/fake_port.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/port_thread.h"
#include "core/timer_queue.h"
#include "core/trace.h"
#include "engine/scan_config.h"
#include "testing/file_contents.h"
#include "testing/hayes_modem_emulator.h"
#include "testing/message_sink.h"
#include "testing/pseudo_terminal.h"
#include "testing/temporary_home.h"
#include "testing/virtual_clock_fixture.h"
#include "win/ini.h"
#include "win/sync.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- The radio behind the modem: a stub driver that logs what reaches it (engine_mutex) -----

struct RadioLog {
    std::vector<int> ops;
    std::string received;
};
// The driver entry and callbacks are plain functions, so their log is global. Each bench and ring
// test starts with a fresh one.
RadioLog radio_log;

// Empties the receive ring. An item's low byte is the character; what the high byte holds is
// dropped here.
void radio_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    for (WORD item = port_rx_get(&slot->snapshot); item != PORT_RX_EMPTY; item = port_rx_get(&slot->snapshot))
        radio_log.received.push_back(char(item & 0xFF));
}

WORD radio_driver(int op, device* dev, void*, void*) {
    radio_log.ops.push_back(op);
    // On open the radio takes over the slot's receive callback, so from then on line data goes to
    // it and not to the modem's result parser.
    if (op == DRV_OPEN) port_set_receive_callbacks(device_port_slot(dev), radio_receive, nullptr, dev);
    // 0x1234 differs from SCAN_OK, so a test can tell the radio's own answer from one the wrapper
    // gave.
    return op == DRV_VFO_READ ? WORD(0x1234) : WORD(SCAN_OK);
}

// What the device table's resolver must do: the wrapper first while it is in place.
driver_entry_proc resolve_entry(const device* dev) {
    // The wrapper gives null while it is not in place, and the call falls through to the radio's
    // driver. A driver_entry of 0 means there is no driver.
    if (driver_entry_proc wrapper = modem_link_entry(dev)) return wrapper;
    return dev->driver_entry != 0 ? radio_driver : nullptr;
}

// Writes no terminator of its own: a text as long as the field fills it to the last byte, which is
// why field_string stops at the field's size.
void fill(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    std::memcpy(field, text, std::min(size, std::strlen(text)));
}

std::string field_string(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// ---- A dial-up device on a real port, served by the port thread on virtual time ---------------

struct ModemSettings {
    // The number of unanswered dials that are tolerated; with 0, the first one ends the dialogue.
    BYTE retry = 10;
    // Seconds to pause before a redial.
    BYTE delay = 20;
    // Seconds to wait for an answer to a dial; 0 is taken as 60.
    BYTE connect_limit = 60;
    const char* dial = "5551234";
    const char* init = "AT&D2S11=50X4";
    const char* reset = "AT&F0";
};

// What the modem reads with the default settings: escape and hang-up, reset, init, dial. E0 is not
// in the settings; the wrapper adds it to the reset and init strings to turn echo off.
const std::vector<std::string> kInitLines = {"+++ATHE0", "AT&F0E0", "AT&D2S11=50X4E0", "ATDT5551234"};

enum class Line { pseudo_terminal, fake_serial };

// Owns a device, its port and the modem at the far end. Open must come first, since the modem
// exists only after it. RunUntil then drives the dialogue by moving the virtual clock, and the
// destructor takes the engine's parts down again.
class ModemBench {
public:
    explicit ModemBench(ModemSettings settings, ModemScript script, Line line = Line::pseudo_terminal)
        : script_(std::move(script)), line_(line) {
        // Passes each step of the virtual clock on to the engine, so that waits based on its time
        // are looked at again.
        clock_.Clock().AddListener(engine_clock_changed);
        device& d = *dev_;
        d.device_number = 1;
        // Any value but 0 makes resolve_entry pick the stub radio driver.
        d.driver_entry = 1;
        d.bound = 0xFF;
        d.ConnectType = CONNECT_DIAL_UP;
        fill(d.PortName, sizeof d.PortName, "COM3");
        d.Baud = 9600;
        d.notify_window = sink_.Hwnd();
        d.ModemRetry = settings.retry;
        d.ModemDelay = settings.delay;
        d.ModemConnectLimit = settings.connect_limit;
        fill(d.ModemDial, sizeof d.ModemDial, settings.dial);
        fill(d.ModemInit, sizeof d.ModemInit, settings.init);
        fill(d.ModemReset, sizeof d.ModemReset, settings.reset);
        radio_log = RadioLog{};
    }

    // The driver is closed first, while the resolver can still find its entry and the slot exists.
    // The port thread is stopped after the mutex is released, so that it can finish work that
    // needs it. The modem goes before the port ends it reads and writes.
    ~ModemBench() {
        {
            EngineMutexLock lock(INFINITE);
            device* d = dev_.get();
            if (driver_entry_proc entry = port_driver_entry(d)) entry(DRV_CLOSE, d, nullptr, nullptr);
            if (port_slot* slot = device_port_slot(d)) {
                port_close(slot, d);
                port_slot_release(d);
            }
        }
        port_thread_stop();
        modem_.reset();
        port_set_driver_resolver(nullptr);
        port_set_modem_link(nullptr);
        port_set_config_file(nullptr);
    }

    // Opens the port as the device table does; the port layer hands DRV_OPEN to the wrapper.
    ::testing::AssertionResult Open() {
        const std::string ini = home_.ConfigPath("Veltrim.ini");
        port_set_config_file(ini.c_str());
        const std::string path = line_ == Line::fake_serial ? fake_.DevicePath() : pty_.SlavePath();
        // Maps the device's COM3 to the pseudo-terminal or fake port of this run, so the port
        // layer opens a real path by its usual route.
        WritePrivateProfileStringA("Ports", "COM3", path.c_str(), ini.c_str());
        // Resolver and modem link must both be in place before the connect, which sends DRV_OPEN
        // through them.
        port_set_driver_resolver(resolve_entry);
        modem_link_install();

        EngineMutexLock lock(INFINITE);
        device* d = dev_.get();
        if (WORD status = port_parse_name(d)) return ::testing::AssertionFailure() << "port name " << status;
        if (port_slot_alloc(d) != 0) return ::testing::AssertionFailure() << "no port slot";
        if (!port_thread_start()) return ::testing::AssertionFailure() << "no port thread";
        if (WORD status = port_connect(device_port_slot(d), d))
            return ::testing::AssertionFailure() << "connect answered " << std::hex << status;
        const int peer = line_ == Line::fake_serial ? fake_.PeerFd() : pty_.MasterFd();
        std::function<void()> carrier;
        // Only the fake serial port has a carrier line for the modem to raise. On a
        // pseudo-terminal the callback stays empty.
        if (line_ == Line::fake_serial)
            carrier = [this] { fake_.SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON | PORT_LINE_DCD_ON); };
        // The modem is attached after the connect without missing anything: the first command is
        // due only after MODEM_OPEN_DELAY_MS of virtual time, and no time passes here.
        modem_.emplace(peer, script_, std::move(carrier));
        return ::testing::AssertionSuccess();
    }

    // Runs the engine on virtual time until `done` holds (checked under engine_mutex) or
    // `virtual_ms` have passed. Time moves only while nothing is on its way between the port and
    // the modem, and then straight to the next timer, so every answer is in before the dialogue
    // looks for it.
    bool RunUntil(const std::function<bool()>& done, DWORD virtual_ms) {
        const DWORD start = clock_.Tick();
        // A bound in real time, so that an engine which does not settle fails the test and does
        // not hang it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                EngineMutexLock lock(INFINITE);
                if (lock.owns_lock()) {
                    if (done()) return true;
                    if (Quiescent()) {
                        // Nothing is due now, so the next wait is never 0.
                        const DWORD elapsed = clock_.Tick() - start;
                        // Checked only when all is quiet, so even a budget of 0 ms first lets
                        // bytes on their way arrive. Settle relies on this.
                        if (elapsed >= virtual_ms) return false;
                        // Steps to the next timer but not past the budget: with 5000 ms allowed
                        // and 1200 gone, the limit passed is 3800.
                        clock_.Advance(engine_timer_next_wait(virtual_ms - elapsed));
                    }
                }
            }
            // Sleeps with the mutex released, since the port thread needs a chance to move the
            // bytes.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        EngineMutexLock lock(INFINITE);
        const port_slot* slot = device_port_slot(dev_.get());
        ADD_FAILURE() << "the engine did not settle in real time: state " << int(dev_->driver_state)
                      << ", sent " << DWORD(slot->snapshot.tx_total) << " of which the modem read "
                      << modem_->BytesReceived() << ", the modem sent " << modem_->BytesSent() << " of which "
                      << DWORD(slot->snapshot.rx_total) << " arrived; rings "
                      << DWORD(slot->snapshot.tx_count) << "/" << DWORD(slot->snapshot.rx_count)
                      << ", handle " << slot->handle;
        return false;
    }
    // The condition does not come true, so the run ends when the time is used up; the false it
    // returns then is expected.
    void RunFor(DWORD virtual_ms) {
        RunUntil([] { return false; }, virtual_ms);
    }
    // Waits in real time, without moving the clock, for what the port thread does by itself
    // (a modem line change).
    bool Await(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                EngineMutexLock lock(INFINITE);
                if (lock.owns_lock() && done()) return true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return false;
    }
    // Lets what is on its way arrive, without moving the time.
    void Settle() { RunFor(0); }

    // This and the next two read the device without taking the mutex; they are meant for
    // conditions that RunUntil evaluates while holding it.
    bool Connected() const { return (dev_->Flags & DEVICE_FLAG_LINK_UP) != 0; }
    bool GaveUp() const { return modem_failed_flag(dev_.get()) == MODEM_FAILED; }
    bool InState(BYTE state) const { return dev_->driver_state == state; }

    // An op through the device's entry, as the dispatcher or the scan core sends it.
    WORD Op(int op, void* engine = nullptr, void* pointer = nullptr) {
        EngineMutexLock lock(INFINITE);
        driver_entry_proc entry = port_driver_entry(dev_.get());
        // 0xFFFF marks a device without an entry, so it cannot be mistaken for SCAN_OK.
        return entry ? entry(op, dev_.get(), engine, pointer) : WORD(0xFFFF);
    }

    // Pumps first, so messages still in the queue are counted. The count covers the bench's whole
    // life, not the time since the last call.
    std::size_t Posted(UINT message) {
        sink_.Pump();
        return sink_.Count(message);
    }

    device& Dev() { return *dev_; }
    HayesModem& Modem() { return *modem_; }
    fake_port& Fake() { return fake_; }
    DWORD Tick() { return clock_.Tick(); }
    port_slot* Slot() { return device_port_slot(dev_.get()); }

private:
    // Needs the mutex. Empty rings are not enough, because bytes may sit in the operating system
    // between the two ends; so the totals sent on each side must equal those received on the
    // other. A timer that is due now also counts as activity. Without a slot or modem there is
    // nothing to wait for.
    bool Quiescent() {
        const port_slot* slot = device_port_slot(dev_.get());
        if (!slot || !modem_) return true;
        const port_snapshot& ring = slot->snapshot;
        return ring.tx_count == 0 && !slot->write_in_flight && ring.rx_count == 0 &&
               modem_->BytesReceived() == ring.tx_total && modem_->BytesSent() == ring.rx_total &&
               engine_timer_next_wait(1) != 0;
    }

    // Members are destroyed in reverse order, so the clock declared first outlives the rest, and
    // the modem declared last goes before the port ends whose descriptors it was given.
    ScopedVirtualClock clock_;
    TemporaryVeltrimHome home_;
    MessageSink sink_;
    PseudoTerminalPair pty_;
    fake_port fake_{"modem_link_test"};
    ModemScript script_;
    Line line_;
    std::unique_ptr<device> dev_ = std::make_unique<device>();
    std::optional<HayesModem> modem_;
};

std::vector<std::string> Concat(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// ---- The dialogue ----------------------------------------------------------------------------

struct DialogueCase {
    const char* what;
    ModemSettings settings;
    // Answers to successive dials; an empty string leaves the dial unanswered.
    std::vector<std::string> dial_answers;
    bool connects; // else it gives up
    std::vector<std::string> lines;
    // Checked when not 0: ms from the first dial to the second (redial), or from the last dial
    // to giving up.
    DWORD min_gap;
    DWORD max_gap;
};

TEST(ModemDialogue, RunsTheHayesDialogueToItsEnd) {
    // After a result line the dialogue hangs up before it resets and dials; after silence it goes
    // straight to the reset. Neither way sends the init string again.
    const std::vector<std::string> redial = {"+++ATH", "AT&F0E0", "ATDT5551234"};
    const std::vector<std::string> silent_redial = {"AT&F0E0", "ATDT5551234"};
    // The gaps follow from the settings. BUSY with a delay of 5 gives 5000 ms, with 2000 ms
    // allowed for hang-up and reset. Silence with a limit of 5 and a delay of 2 gives 5000 + 2000
    // = 7000 ms. Giving up comes exactly at the limit, so there both bounds are equal.
    const DialogueCase cases[] = {
        {"CONNECT with the line speed links up", {}, {"CONNECT 9600"}, true, kInitLines, 0, 0},
        {"BUSY hangs up, resets, pauses ModemDelay and redials",
         {.delay = 5},
         {"BUSY", "CONNECT 9600"},
         true,
         Concat(kInitLines, redial),
         5000,
         7000},
        {"NO CARRIER redials the same way",
         {.delay = 3},
         {"NO CARRIER", "CONNECT 19200"},
         true,
         Concat(kInitLines, redial),
         3000,
         5000},
        {"NO DIALTONE redials",
         {.delay = 2},
         {"NO DIALTONE", "CONNECT"},
         true,
         Concat(kInitLines, redial),
         2000,
         4000},
        {"ERROR redials",
         {.delay = 2},
         {"ERROR", "CONNECT 2400"},
         true,
         Concat(kInitLines, redial),
         2000,
         4000},
        {"failures never count as attempts",
         {.retry = 0, .delay = 1},
         {"BUSY", "NO ANSWER", "CONNECT 9600"},
         true,
         Concat(Concat(kInitLines, redial), redial),
         0,
         0},
        {"ModemDelay 0 redials at once",
         {.delay = 0},
         {"BUSY", "CONNECT 9600"},
         true,
         Concat(kInitLines, redial),
         0,
         3000},
        {"silence until ModemConnectLimit resets and redials",
         {.retry = 1, .delay = 2, .connect_limit = 5},
         {"", "CONNECT 9600"},
         true,
         Concat(kInitLines, silent_redial),
         7000,
         9000},
        {"ModemRetry 0 gives up after the first unanswered dial",
         {.retry = 0, .connect_limit = 3},
         {""},
         false,
         kInitLines,
         3000,
         3000},
        {"more than ModemRetry unanswered dials give up",
         {.retry = 2, .delay = 1, .connect_limit = 3},
         {""},
         false,
         Concat(Concat(kInitLines, silent_redial), silent_redial),
         3000,
         3000},
        {"ModemConnectLimit 0 waits 60 s",
         {.retry = 0, .connect_limit = 0},
         {""},
         false,
         kInitLines,
         60000,
         60000},
    };
    for (const DialogueCase& c : cases) {
        SCOPED_TRACE(c.what);
        ModemBench bench(c.settings, ModemScript{.dial_answers = c.dial_answers});
        ASSERT_TRUE(bench.Open());
        // Either outcome ends the run; which one it had to be is checked further down.
        ASSERT_TRUE(bench.RunUntil([&] { return bench.Connected() || bench.GaveUp(); }, 600000));
        // Taken before the extra 5000 ms, which would otherwise count as time spent waiting for an
        // answer.
        const DWORD end_tick = bench.Tick();
        bench.RunFor(5000); // nothing more happens on the line

        EXPECT_EQ(bench.Modem().Texts(), c.lines);
        const std::vector<DWORD> dials = bench.Modem().DialTicks();
        ASSERT_FALSE(dials.empty());
        if (c.max_gap != 0) {
            // If the redial is missing, the gap is 0 and falls below a min_gap that is not 0.
            const DWORD gap =
                c.connects ? (dials.size() > 1 ? dials[1] - dials[0] : 0) : end_tick - dials.back();
            EXPECT_GE(gap, c.min_gap);
            EXPECT_LE(gap, c.max_gap);
        }

        EngineMutexLock lock(INFINITE);
        device& d = bench.Dev();
        EXPECT_EQ(d.driver_state, MODEM_STATE_IDLE);
        if (c.connects) {
            EXPECT_TRUE(d.Flags & DEVICE_FLAG_LINK_UP);
            EXPECT_FALSE(d.Flags & DEVICE_FLAG_DIAL_DIALOG) << "the dial-up dialog closes with OK";
            EXPECT_EQ(radio_log.ops, std::vector<int>{DRV_OPEN}) << "the radio's driver opened on the line";
            EXPECT_EQ(modem_failed_flag(&d), 0);
            EXPECT_EQ(bench.Posted(WM_SCAN_DEVICE_DONE), 0u);
        } else {
            // A failure, never a success: the radio stays closed and the dialog sees the flag.
            EXPECT_FALSE(d.Flags & DEVICE_FLAG_LINK_UP);
            EXPECT_TRUE(d.Flags & DEVICE_FLAG_DIAL_DIALOG);
            EXPECT_TRUE(radio_log.ops.empty());
            EXPECT_EQ(modem_failed_flag(&d), MODEM_FAILED);
            // With ModemRetry 2 the third unanswered dial brings the count to 3, the first value
            // above the setting.
            EXPECT_EQ(modem_attempt_count(&d), c.settings.retry + 1);
            EXPECT_EQ(bench.Posted(WM_SCAN_DEVICE_DONE), 1u);
            EXPECT_EQ(DWORD(d.last_wparam), 1u);
        }
    }
}

TEST(ModemDialogue, AModemThatNeverAnswersOkIsResetAgainAndAgain) {
    ModemBench bench({}, ModemScript{.answers_commands = false});
    ASSERT_TRUE(bench.Open());
    bench.RunFor(10000);
    const std::vector<std::string> lines = bench.Modem().Texts();
    ASSERT_GE(lines.size(), 6u);
    // Escape and reset alternate for as long as no OK comes. Attempts are counted at unanswered
    // dials, and the dialogue does not get that far, so it does not give up either.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], i % 2 == 0 ? "+++ATHE0" : "AT&F0E0") << "line " << i;
    EngineMutexLock lock(INFINITE);
    EXPECT_FALSE(bench.GaveUp());
    EXPECT_TRUE(bench.Dev().Flags & DEVICE_FLAG_DIAL_DIALOG);
}

// The dial-up dialog's "Recycle" sends DRV_BREAK: the pause before a redial must end at the next
// step. The counter is then 255, which an equality test against ModemDelay never meets.
TEST(ModemDialogue, BreakDuringTheRedialPauseDialsAtOnce) {
    ModemBench bench({.delay = 30}, ModemScript{.dial_answers = {"BUSY", "CONNECT 9600"}});
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.RunUntil([&] { return bench.InState(MODEM_STATE_REDIAL_PAUSE); }, 60000));
    bench.RunFor(2000);
    EXPECT_EQ(bench.Op(DRV_BREAK), SCAN_OK);
    const DWORD break_tick = bench.Tick();
    ASSERT_TRUE(bench.RunUntil([&] { return bench.Connected(); }, 60000)) << "the redial stalled";
    const std::vector<DWORD> dials = bench.Modem().DialTicks();
    ASSERT_EQ(dials.size(), 2u);
    // After 2 of the 30 seconds 28 were left, so a redial within 2 seconds shows that the break
    // cut the pause short.
    EXPECT_LE(dials[1] - break_tick, 2000u);
}

TEST(ModemDialogue, BreakWhileWaitingForConnectCountsAnAttempt) {
    ModemBench bench({.retry = 0, .connect_limit = 60}, ModemScript{.dial_answers = {""}});
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.RunUntil([&] { return bench.InState(MODEM_STATE_WAIT_CONNECT); }, 60000));
    bench.RunFor(5000);
    EXPECT_EQ(bench.Op(DRV_BREAK), SCAN_OK);
    const DWORD break_tick = bench.Tick();
    ASSERT_TRUE(bench.RunUntil([&] { return bench.GaveUp(); }, 60000));
    // Only 5 of the 60 seconds had passed, so giving up within a second comes from the break. With
    // ModemRetry 0 the one attempt it counts is already too many.
    EXPECT_LE(bench.Tick() - break_tick, 1000u);
    EngineMutexLock lock(INFINITE);
    EXPECT_EQ(modem_attempt_count(&bench.Dev()), 1);
    EXPECT_EQ(bench.Posted(WM_SCAN_DEVICE_DONE), 1u);
}

TEST(ModemDialogue, BreakOutsideTheWaitsChangesNothing) {
    ModemBench bench({}, ModemScript{});
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.RunUntil([&] { return bench.InState(MODEM_STATE_INIT_DONE); }, 60000));
    EXPECT_EQ(bench.Op(DRV_BREAK), SCAN_OK);
    {
        EngineMutexLock lock(INFINITE);
        // In the waits a break drives this counter to 255. Here it must stay 0, or the next wait
        // could start out as already expired.
        EXPECT_EQ(modem_counter(&bench.Dev()), 0);
    }
    ASSERT_TRUE(bench.RunUntil([&] { return bench.Connected(); }, 60000));
    EXPECT_EQ(bench.Modem().Texts(), kInitLines);
}

TEST(ModemDialogue, StopEndsTheDialogueAndOtherOpsAreAnsweredByTheWrapper) {
    ModemBench bench({}, ModemScript{.dial_answers = {""}});
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.RunUntil([&] { return bench.InState(MODEM_STATE_WAIT_CONNECT); }, 60000));
    // The state changes when the dial line is queued, which may be before the modem has read it.
    // The lines are counted only once it has arrived.
    bench.Settle();
    const std::size_t lines = bench.Modem().Texts().size();
    EXPECT_EQ(lines, kInitLines.size());
    // SCAN_OK and not 0x1234: the wrapper answered and did not pass the op on.
    EXPECT_EQ(bench.Op(DRV_VFO_READ), SCAN_OK);
    EXPECT_EQ(bench.Op(DRV_STOP), SCAN_OK);
    // With the default limit of 60 s and delay of 20 s, a dialogue still running would have
    // dialled again well within these 300 s.
    bench.RunFor(300000);
    EXPECT_EQ(bench.Modem().Texts().size(), lines) << "the dialogue went on after DRV_STOP";
    EngineMutexLock lock(INFINITE);
    device& d = bench.Dev();
    EXPECT_EQ(d.driver_state, MODEM_STATE_IDLE);
    // No timer is left that could run another step.
    EXPECT_EQ(DWORD(d.timer_node), 0u);
    EXPECT_FALSE(d.Flags & DEVICE_FLAG_DIAL_DIALOG);
    EXPECT_TRUE(radio_log.ops.empty()) << "nothing reaches the radio before CONNECT";
    EXPECT_EQ(bench.Posted(WM_SCAN_DEVICE_DONE), 0u);
}

// ---- The established link ------------------------------------------------------------------

TEST(ModemLinkUp, ForwardsOpsAndDataAndReportsAnIdleLine) {
    ModemBench bench({}, ModemScript{});
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.RunUntil([&] { return bench.Connected(); }, 60000));

    int buffer = 0;
    EXPECT_EQ(bench.Op(DRV_VFO_READ, nullptr, &buffer), 0x1234) << "the radio's answer comes back";
    // Sent after the link is up, so the bytes must go to the radio's receive callback and not be
    // read as a modem result.
    bench.Modem().SendData("FA;\r");
    ASSERT_TRUE(bench.RunUntil([&] { return radio_log.received == "FA;\r"; }, 1000));
    {
        EngineMutexLock lock(INFINITE);
        EXPECT_EQ(radio_log.ops, (std::vector<int>{DRV_OPEN, DRV_VFO_READ}));
    }

    // Just within the limit since the data: nothing; past it: the link is reported lost once,
    // then again only after another full limit.
    bench.RunFor(MODEM_IDLE_LIMIT_MS);
    // An op passing through gives the wrapper the occasion to check the line, so each of these
    // checks sends one before it counts messages.
    bench.Op(DRV_SCAN_MODE_BASE + 1);
    EXPECT_EQ(bench.Posted(WM_SCAN_LINK_LOST), 0u);
    bench.RunFor(1);
    bench.Op(DRV_SCAN_MODE_BASE + 1);
    EXPECT_EQ(bench.Posted(WM_SCAN_LINK_LOST), 1u);
    bench.RunFor(1000);
    bench.Op(DRV_SCAN_MODE_BASE + 1);
    EXPECT_EQ(bench.Posted(WM_SCAN_LINK_LOST), 1u);

    EngineMutexLock lock(INFINITE);
    // DRV_OPEN, DRV_VFO_READ and the three scan mode ops: a report of a lost link does not keep an
    // op from the radio.
    EXPECT_EQ(radio_log.ops.size(), 5u) << "every op still reaches the radio";
}

TEST(ModemLinkUp, ALinkThatNeverCarriesDataIsReportedIdle) {
    ModemBench bench({}, ModemScript{});
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.RunUntil([&] { return bench.Connected(); }, 60000));
    // Without any data the limit runs from the moment the link came up.
    bench.RunFor(MODEM_IDLE_LIMIT_MS + 1);
    bench.Op(DRV_SCAN_MODE_BASE + 1);
    EXPECT_EQ(bench.Posted(WM_SCAN_LINK_LOST), 1u);
}

TEST(ModemLinkUp, ACarrierDropIsReportedOnce) {
    ModemBench bench({}, ModemScript{}, Line::fake_serial);
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.RunUntil([&] { return bench.Connected(); }, 60000));
    // The port thread picks up the line change in real time. Without this wait the op below could
    // still see the carrier off.
    ASSERT_TRUE(bench.Await([&] { return (bench.Slot()->snapshot.line_bits & PORT_LINE_DCD_ON) != 0; }));
    bench.Op(DRV_SCAN_MODE_BASE + 1);
    EXPECT_EQ(bench.Posted(WM_SCAN_LINK_LOST), 0u) << "carrier on";

    // Only the carrier goes; CTS and DSR stay on, so the report can come from nothing else.
    bench.Fake().SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON);
    ASSERT_TRUE(bench.Await([&] { return !(bench.Slot()->snapshot.line_bits & PORT_LINE_DCD_ON); }));
    EXPECT_EQ(bench.Posted(WM_SCAN_LINK_LOST), 0u) << "the port thread leaves the wrapper's line alone";
    bench.Op(DRV_SCAN_MODE_BASE + 1);
    EXPECT_EQ(bench.Posted(WM_SCAN_LINK_LOST), 1u);
    bench.Op(DRV_SCAN_MODE_BASE + 1);
    EXPECT_EQ(bench.Posted(WM_SCAN_LINK_LOST), 1u);
    EngineMutexLock lock(INFINITE);
    // DRV_OPEN and three scan mode ops.
    EXPECT_EQ(radio_log.ops.size(), 4u) << "the ops still went to the radio";
}

TEST(ModemLinkUp, ReopenRedialsAndCloseReachesTheRadio) {
    ModemBench bench({}, ModemScript{.dial_answers = {"CONNECT 9600"}});
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.RunUntil([&] { return bench.Connected(); }, 60000));
    {
        EngineMutexLock lock(INFINITE);
        // The reopen drops the link at once, under the same lock, and the dialogue starts over
        // when time moves on.
        EXPECT_EQ(port_reopen(&bench.Dev()), SCAN_OK);
        EXPECT_FALSE(bench.Dev().Flags & DEVICE_FLAG_LINK_UP);
        EXPECT_EQ(modem_link_radio_entry(&bench.Dev()), radio_driver) << "the radio's entry is kept";
    }
    ASSERT_TRUE(bench.RunUntil([&] { return bench.Connected(); }, 60000));
    // The full sequence is sent twice, init string included, unlike a redial within one dialogue.
    EXPECT_EQ(bench.Modem().Texts(), Concat(kInitLines, kInitLines));

    EXPECT_EQ(bench.Op(DRV_CLOSE), SCAN_OK);
    EngineMutexLock lock(INFINITE);
    // The radio is opened again on the new connection without a close in between; the close comes
    // only with DRV_CLOSE.
    EXPECT_EQ(radio_log.ops, (std::vector<int>{DRV_OPEN, DRV_OPEN, DRV_CLOSE}));
    // With the wrapper out of place, the resolver would hand out the radio's own entry again.
    EXPECT_EQ(modem_link_entry(&bench.Dev()), nullptr);
    EXPECT_FALSE(bench.Dev().Flags & DEVICE_FLAG_LINK_UP);
}

// The dial string may hold calling-card digits: the trace shows the dialogue, never the number.
TEST(ModemLinkTrace, KeepsTheDialStringOut) {
    // A home of its own, because the bench removes its home before the trace is read.
    TemporaryVeltrimHome trace_home;
    const std::string trace_path = trace_home.DataPath("Engine.dmp");
    ASSERT_EQ(trace_control(TRACE_OPEN, trace_path.c_str()), 1);
    {
        ModemBench bench({.delay = 1, .dial = "9,18005551234,,,4321987#"},
                         ModemScript{.dial_answers = {"BUSY", "CONNECT 9600"}});
        ASSERT_TRUE(bench.Open());
        ASSERT_TRUE(bench.RunUntil([&] { return bench.Connected(); }, 60000));
        EXPECT_EQ(bench.Modem().DialTicks().size(), 2u);
        // Index 3 is the dial line, after escape, reset and init. It shows that the number was
        // really in play, so its absence from the trace means something.
        EXPECT_EQ(bench.Modem().Texts()[3], "ATDT9,18005551234,,,4321987#") << "the number was dialled";
    }
    // Closed after the bench has gone, so that what its shutdown writes is searched as well.
    trace_close();
    const std::string trace = FileContents(trace_path);
    EXPECT_NE(trace.find("MODEM DIAL"), std::string::npos) << trace;
    EXPECT_NE(trace.find("MODEM BUSY"), std::string::npos) << trace;
    EXPECT_NE(trace.find("MODEM CONNECT"), std::string::npos) << trace;
    // The number and the digits behind the commas are looked for separately, so a trace holding
    // just one of them fails too.
    EXPECT_EQ(trace.find("18005551234"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("4321987"), std::string::npos) << trace;
}

// ---- Through the slot's rings, without a port ------------------------------------------------

class ModemRingTest : public VirtualClockTest {
protected:
    void SetUp() override {
        // Starts from an empty timer pool, and TearDown empties it again, so that a step scheduled
        // in one test cannot run in another.
        engine_timer_pool_init();
        dev_->device_number = 1;
        dev_->driver_entry = 1;
        dev_->ConnectType = CONNECT_DIAL_UP;
        fill(dev_->PortName, sizeof dev_->PortName, "COM3");
        fill(dev_->ModemInit, sizeof dev_->ModemInit, "AT&D2S11=50X4");
        fill(dev_->ModemReset, sizeof dev_->ModemReset, "AT&F0");
        fill(dev_->ModemDial, sizeof dev_->ModemDial, "5551234");
        port_set_driver_resolver(resolve_entry);
        ASSERT_EQ(port_parse_name(dev_.get()), SCAN_OK);
        ASSERT_EQ(port_slot_alloc(dev_.get()), 0);
        radio_log = RadioLog{};
    }
    void TearDown() override {
        // The wrapper is closed while its slot still exists, and the slot is released after that.
        modem_link_proc(DRV_CLOSE, dev_.get(), nullptr, nullptr);
        port_slot_release(dev_.get());
        port_set_driver_resolver(nullptr);
        engine_timer_pool_init();
    }

    // Stores the items as the port thread would and then calls the parser. Items are full words,
    // so a test can set error bits above the character.
    void Receive(std::initializer_list<WORD> items) {
        port_snapshot& ring = device_port_slot(dev_.get())->snapshot;
        for (WORD item : items) {
            ring.rx_ring[ring.rx_write] = item;
            ring.rx_write = (ring.rx_write + 1) % PORT_RING_SIZE;
            ++ring.rx_count;
        }
        modem_receive_result(dev_.get(), dev_.get());
    }
    // One call per character: each is parsed before the next is stored, so a text longer than the
    // ring still fits.
    void Receive(std::string_view text) {
        for (char c : text)
            Receive({WORD(BYTE(c))});
    }
    std::string Sent() {
        std::string text;
        port_snapshot& ring = device_port_slot(dev_.get())->snapshot;
        // Takes the items out as a port would, so the next call returns only what was sent since.
        while (ring.tx_count > 0) {
            const WORD item = ring.tx_ring[ring.tx_read];
            EXPECT_EQ(item >> 8, PORT_ITEM_KIND_CTS) << "modem bytes wait for CTS";
            text.push_back(char(item & 0xFF));
            ring.tx_read = (ring.tx_read + 1) % PORT_RING_SIZE;
            --ring.tx_count;
        }
        return text;
    }

    // Taken when the fixture is built and held until it is destroyed, so the tests call engine
    // functions directly without locking.
    EngineMutexLock lock_{INFINITE};
    std::unique_ptr<device> dev_ = std::make_unique<device>();
};

TEST_F(ModemRingTest, ResultLinesSetTheirFlag) {
    ASSERT_EQ(modem_link_proc(DRV_OPEN, dev_.get(), nullptr, nullptr), SCAN_OK);
    // 4 + 507 = 511 characters, which fill the line without a CR. The line then starts over, so
    // BUSY is forgotten and the OK that follows stands alone.
    const std::string busy_then_overflow = "BUSY" + std::string(507, 'x');
    struct Case {
        const char* what;
        std::string text;
        DWORD flags;
    };
    // The zero-byte case passes a length of 4, since a string made from the literal alone would
    // end at the zero.
    const Case cases[] = {
        {"speed behind the word", "\r\nCONNECT 9600\r\n", MODEM_RESULT_CONNECT},
        {"NO CARRIER is not taken for anything shorter", "NO CARRIER\r", MODEM_RESULT_NO_CARRIER},
        {"NO DIALTONE", "NO DIALTONE\r", MODEM_RESULT_NO_DIALTONE},
        {"NO ANSWER", "NO ANSWER\r", MODEM_RESULT_NO_ANSWER},
        {"BUSY", "BUSY\r", MODEM_RESULT_BUSY},
        {"ERROR", "ERROR\r", MODEM_RESULT_ERROR},
        {"OK", "OK\r", MODEM_RESULT_OK},
        {"CONNECT is looked for first", "OK CONNECT\r", MODEM_RESULT_CONNECT},
        {"LF ends nothing", "O\nK\r", MODEM_RESULT_OK},
        {"a zero byte is not counted", std::string("O\0K\r", 4), MODEM_RESULT_OK},
        {"unknown words are ignored", "RING\r", 0},
        {"a line without CR is not parsed yet", "OK", 0},
        {"a line of 511 starts again", busy_then_overflow + "OK\r", MODEM_RESULT_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Flags and line position carry over from one receive to the next. Without the reset, the
        // unfinished OK of one case would become the start of the next line.
        dev_->link_control_1 = 0;
        dev_->reply_flag = 0;
        dev_->receive_index = 0;
        Receive(c.text);
        EXPECT_EQ(DWORD(dev_->link_control_1), c.flags);
        // 0xFF only if the line held a known word; an unknown line leaves it at 0.
        EXPECT_EQ(dev_->reply_flag, c.flags ? 0xFF : 0);
        EXPECT_EQ(DWORD(device_port_slot(dev_.get())->snapshot.rx_count), 0u);
        EXPECT_LT(WORD(dev_->receive_index), MODEM_LINE_SIZE);
    }
}

TEST_F(ModemRingTest, ALineErrorRestartsTheLineAndAResultMovesTheDialogueOnAtOnce) {
    ASSERT_EQ(modem_link_proc(DRV_OPEN, dev_.get(), nullptr, nullptr), SCAN_OK);
    clock_.Advance(MODEM_OPEN_DELAY_MS);
    engine_timer_run_due();
    EXPECT_EQ(Sent(), "+++ATHE0\r");
    // The state names the step to come: the escape line is out, and the reset is next.
    ASSERT_EQ(dev_->driver_state, MODEM_STATE_RESET);

    // The damaged character throws away the BUS before it, so no BUSY is found and the OK at the
    // end counts.
    Receive({'B', 'U', 'S', 0x0400 | 'Y', 'O', 'K', '\r'}); // a parity error inside "BUSY"
    EXPECT_EQ(DWORD(dev_->link_control_1), DWORD(MODEM_RESULT_OK));
    // The result has cut the wait short, so this small advance is enough to make the next step
    // due.
    clock_.Advance(MODEM_RESULT_DELAY_MS);
    engine_timer_run_due();
    EXPECT_EQ(Sent(), "AT&F0E0\r") << "the reset went out 1 ms after the answer, not 200 ms";
    EXPECT_EQ(DWORD(dev_->link_control_1), 0u) << "the line end cleared OK";
    EXPECT_EQ(dev_->reply_flag, 0);
}

TEST_F(ModemRingTest, OpenCleansTheSettings) {
    struct Case {
        const char* what;
        const char* init;
        const char* reset;
        const char* dial;
        BYTE connect_limit;
        const char* init_after;
        const char* reset_after;
        const char* dial_after;
        BYTE connect_limit_after;
    };
    // The field has 64 bytes. 62 characters plus E0 would fill it and leave no byte for the
    // terminator, so the string is left as it is.
    const std::string long_init(62, 'S');
    // A CR inside a setting would end the command early at the modem. Each line end becomes one
    // space, so CR LF turns into two, and E0 is added after that. A string that already has E0
    // gets no second one.
    const Case cases[] = {
        {"E0 appended", "AT&D2S11=50X4", "AT&F0", "5551234", 0, "AT&D2S11=50X4E0", "AT&F0E0", "5551234", 60},
        {"E0 kept", "ATE0V1", "ATZE0", "5551234", 45, "ATE0V1", "ATZE0", "5551234", 45},
        {"line ends become spaces", "AT&D2\r\nS7=60", "AT&F\r", "555\r1234\n", 30, "AT&D2  S7=60E0",
         "AT&F E0", "555 1234 ", 30},
        {"no room for E0 in the field", long_init.c_str(), "", "1", 1, long_init.c_str(), "E0", "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The open writes its changes back into the device, so each case has to fill in all the
        // settings again.
        fill(dev_->ModemInit, sizeof dev_->ModemInit, c.init);
        fill(dev_->ModemReset, sizeof dev_->ModemReset, c.reset);
        fill(dev_->ModemDial, sizeof dev_->ModemDial, c.dial);
        dev_->ModemConnectLimit = c.connect_limit;
        ASSERT_EQ(modem_link_proc(DRV_OPEN, dev_.get(), nullptr, nullptr), SCAN_OK);
        EXPECT_EQ(field_string(dev_->ModemInit, sizeof dev_->ModemInit), c.init_after);
        EXPECT_EQ(field_string(dev_->ModemReset, sizeof dev_->ModemReset), c.reset_after);
        EXPECT_EQ(field_string(dev_->ModemDial, sizeof dev_->ModemDial), c.dial_after);
        EXPECT_EQ(dev_->ModemConnectLimit, c.connect_limit_after);
        EXPECT_EQ(dev_->driver_state, MODEM_STATE_ESCAPE);
        EXPECT_TRUE(dev_->Flags & DEVICE_FLAG_DIAL_DIALOG);
        EXPECT_EQ(modem_link_entry(dev_.get()), modem_link_proc);
    }
}

TEST_F(ModemRingTest, AFullInitFieldStillGetsEchoOffWhenSent) {
    const std::string full_init(64, '1'); // no NUL inside the field
    std::memcpy(dev_->ModemInit, full_init.data(), sizeof dev_->ModemInit);
    ASSERT_EQ(modem_link_proc(DRV_OPEN, dev_.get(), nullptr, nullptr), SCAN_OK);
    // Jumps to the init step with an OK already in, so the escape and reset lines are not needed.
    dev_->driver_state = MODEM_STATE_INIT;
    dev_->link_control_1 = MODEM_RESULT_OK;
    modem_state_step(nullptr, dev_.get());
    // The field has no room for E0, so it must be added to the bytes that are sent.
    EXPECT_EQ(Sent(), full_init + "E0\r");
}

TEST_F(ModemRingTest, OpenRefusals) {
    dev_->driver_entry = 0; // no radio driver to wrap
    EXPECT_EQ(modem_link_proc(DRV_OPEN, dev_.get(), nullptr, nullptr), SCAN_E_NO_DRIVER);
    // A refused open leaves no wrapper behind that would later answer for the device.
    EXPECT_EQ(modem_link_entry(dev_.get()), nullptr);

    // This device was given no port slot, so there is no ring to talk through. The refusal must
    // not leave a timer running for it.
    device portless{};
    portless.device_number = 2;
    portless.driver_entry = 1;
    EXPECT_EQ(modem_link_proc(DRV_OPEN, &portless, nullptr, nullptr), SCAN_E_NO_PORT);
    EXPECT_EQ(DWORD(portless.timer_node), 0u);
}

} // namespace

namespace {
// Knows a card for profile 4 only; any other number gives an empty one.
std::string test_card_reader(int profile) {
    return profile == 4 ? "4321987" : "";
}

bool holds_card(const std::string& text) {
    return text.find("4321987") != std::string::npos;
}

// Reads the whole ring and not just the items still waiting, because a sent item stays in its
// place until it is overwritten.
std::string ring_text(const port_snapshot& snapshot) {
    std::string text;
    for (WORD item : snapshot.tx_ring)
        text.push_back(char(item & 0xFF));
    return text;
}
} // namespace

// The card stands in the record as a mark; the modem receives it, no status copy ever does.
TEST(ModemLinkCard, IsDialledButNeverInTheRecordOrAStatusCopy) {
    // Set before the bench dials, since the card is fetched through it. It is global and is
    // cleared at the end of the test.
    modem_set_card_reader(test_card_reader);
    // The mark and the byte after it stand for the card; that byte, 4, is the profile the reader
    // is asked for.
    const char dial[] = {'9', ',', '5', '5', '5', SCAN_DIAL_CARD_MARK, 4, '#', 0};
    ModemBench bench({.dial = dial}, ModemScript{});
    ASSERT_TRUE(bench.Open());
    int copies = 0;
    bool leaked = false;
    // The condition doubles as a probe: it runs under the mutex on each pass, so a status copy is
    // examined again and again while the dialogue goes on, including around the dial.
    ASSERT_TRUE(bench.RunUntil(
        [&] {
            device copy;
            device_status_copy(&bench.Dev(), &device_port_slot(&bench.Dev())->snapshot, &copy);
            ++copies;
            // Searches the raw bytes of the record. Ring items are words, so a card in the ring
            // would have a kind byte between its digits and be missed here; ring_text covers that.
            const std::string record(reinterpret_cast<const char*>(&copy), sizeof copy);
            leaked = leaked || holds_card(record) || holds_card(ring_text(copy.snapshot));
            return bench.Connected();
        },
        60000));
    // Makes sure the copies were taken along the way and not just once at the end.
    EXPECT_GT(copies, 3);
    EXPECT_FALSE(leaked) << "a status copy held the card";
    // The card's seven digits stand where the mark and its profile byte were.
    EXPECT_EQ(bench.Modem().Texts()[3], "ATDT9,5554321987#") << "the modem dialled the card";
    {
        EngineMutexLock lock(INFINITE);
        EXPECT_FALSE(holds_card(ring_text(device_port_slot(&bench.Dev())->snapshot)))
            << "the sent dial line was scrubbed from the live ring";
    }
    // The mask is four stars although the card has seven digits, so it does not show the card's
    // length.
    EXPECT_EQ(modem_masked_dial(dial, sizeof dial), "9,555****#");
    modem_set_card_reader(nullptr);
}
