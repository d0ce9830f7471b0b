// A base for emulated radios on the far end of a pseudo-terminal. The code under test opens
// PortPath() as its serial port; the emulator's own thread reads the master end, cuts the
// bytes into commands, answers each one and may also speak by itself.
//
// A model's emulator supplies the protocol: how a command is framed (TakeCommand: a carriage
// return ends a command unless the model says otherwise), the answer to each command (Answer) and what it
// says unprompted (Unsolicited). The base keeps what every receiver has: a VFO, numbered memories, the signal
// each frequency carries, and a log of the commands received.
//
//   Ar3000Emulator radio(AR3000A_TYPE);
//   radio.SetSignal(145500000, 80);          // the squelch opens there
//   MapComPort("COM7", radio.PortPath());
//   ... drive the driver ...
//   radio.SetFault(RadioEmulator::Fault::silence);
//   radio.Vanish();                         // the cable is pulled
//
// Faults change every answer from then on: silence sends nothing, garbage sends noise of the
// answer's length (never the model's end-of-reply marker), a short reply keeps the first half
// of the answer and its end marker. Vanish closes the master end: the port sees a hang-up.
#pragma once

#include "testing/pseudo_terminal.h"
#include "win/types.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class RadioEmulator {
public:
    enum class Fault { none, silence, garbage, short_reply };

    // What a VFO or a memory holds; `mode` is the engine's modulation code.
    struct Channel {
        std::uint32_t frequency = 0;
        std::uint8_t mode = 0;
        bool attenuator = false;
    };

    RadioEmulator();
    virtual ~RadioEmulator();
    RadioEmulator(const RadioEmulator&) = delete;
    RadioEmulator& operator=(const RadioEmulator&) = delete;

    // The serial device the code under test opens.
    const std::string& PortPath() const { return pty_.SlavePath(); }

    // A command already written when the fault changes is answered under the fault it was sent
    // in, however late the emulator takes it: a stale answer must not meet the next command.
    void SetFault(Fault fault);
    // Spends the time of a wire of `baud` (10 bits a byte) in both directions: a command is
    // taken only once all its bytes would have come in, and each answer is held back for its
    // own time on the wire, a long one reaching the port a piece at a time as the wire would
    // carry it. 0 (the default) takes and answers at once. Either way the port's
    // transmitter drains at the line's speed (PseudoTerminalPair::DrainAtLineSpeed).
    void SetWireBaud(unsigned baud);
    // Closes the master end, from the emulator's thread, and stops answering. Waits until done.
    void Vanish();

    Channel Vfo();
    void SetVfo(const Channel& vfo);
    std::optional<Channel> Memory(int number);
    void SetMemory(int number, const Channel& channel);
    // The level the radio reads on `frequency` (0: squelch closed, the default).
    void SetSignal(std::uint32_t frequency, std::uint8_t level);

    // The bytes the radio has sent that the code under test has not read yet.
    int BytesUnread() const { return pty_.BytesArriving(); }
    // The commands received so far, in order, as the emulator framed them.
    std::vector<std::string> Commands();
    // The bytes of the answer to each of those commands, the line's echo left out: what each
    // reply takes on the wire.
    std::vector<std::size_t> AnswerSizes();
    // Waits until at least `count` commands have arrived; false on time-out.
    bool WaitForCommands(std::size_t count, DWORD timeout_ms);
    // Waits until `command` has arrived `times` times as the command numbered `from` or later;
    // false on time-out.
    bool WaitForCommand(const std::string& command, std::size_t from, DWORD timeout_ms, int times = 1);
    // Every frequency the VFO has been tuned to, in order.
    std::vector<std::uint32_t> Tunes();
    // The bytes that crossed the wire so far: those the code under test sent, and those the
    // radio sent back (the line's echo of a command, which takes no wire time of its own, left
    // out). A benchmark sets a transfer's time against the line's.
    std::uint64_t BytesHeard();
    std::uint64_t BytesSpoken() const { return bytes_spoken_.load(); }
    // How much later than the wire allowed the replies to commands have come, in all: the time
    // this thread lost on a busy machine, which no real radio would.
    double ReplyLatenessMs() const { return double(late_us_.load()) / 1000.0; }

protected:
    // Subclasses call Start() at the end of their constructor and Stop() first in their
    // destructor, so that the thread never calls into a part-built or destroyed object.
    void Start();
    void Stop();

    // Takes one complete command off the front of `input` into *command; false while the bytes
    // there do not yet make one. Bytes that can never start a command may be dropped. By
    // default a command is a line ended by a carriage return; a line feed between commands is
    // dropped.
    virtual bool TakeCommand(std::string& input, std::string* command);
    // The answer to one command (empty: none). Runs with the state lock held.
    virtual std::string Answer(const std::string& command) = 0;
    // Bytes the radio sends by itself; called every few milliseconds with the milliseconds since
    // the last command. Runs with the state lock held.
    virtual std::string Unsolicited(std::uint64_t quiet_ms) {
        (void)quiet_ms;
        return {};
    }
    // How many bytes at the front of the answer to `command` are the line's echo of it (a
    // shared bus hears its own sending): they come in while the command goes out, so they
    // take no wire time of their own. Runs with the state lock held.
    virtual std::size_t EchoBytes(const std::string& command) const {
        (void)command;
        return 0;
    }
    // How soon Unsolicited has something due, in ms (it is called at least every 5 ms
    // anyway). Runs with the state lock held.
    virtual int UnsolicitedDueMs() { return 5; }
    // The marker that ends every reply (kept by a short reply, never sent as garbage).
    virtual std::string ReplyEnd() const { return {}; }

    // The line speed the byte at `at` in TakeCommand's `input` was sent at (0: not known).
    // Runs with the state lock held.
    unsigned InputBaud(const std::string& input, std::size_t at) const {
        return pty_.BaudOfByte(bytes_read_ - input.size() + at);
    }

    // Framing helper: a command ending with `terminator` (the terminator is dropped).
    static bool TakeLine(std::string& input, char terminator, std::string* line);
    // Drops the line feeds at the front of `input`, what a CR LF sender leaves between commands.
    static void DropLeadingLineFeeds(std::string& input);
    // Whether `text` has `count` decimal digits from `from` on.
    static bool AllDigits(const std::string& text, std::size_t from, std::size_t count);
    // Milliseconds on the monotonic clock, for what a radio does in its own time.
    static std::uint64_t NowMs();

    // SetWireBaud for Answer and Unsolicited, which run with the state lock held (a radio that
    // switches its own line speed).
    void SetWireBaudLocked(unsigned baud) { wire_baud_ = baud; }
    unsigned WireBaudLocked() const { return wire_baud_; }
    // Holds the state lock, for a subclass's own getters (Answer and Unsolicited already run
    // under it).
    std::unique_lock<std::mutex> LockState() { return std::unique_lock(mutex_); }

    // The state, for subclasses' Answer and Unsolicited (the state lock is held there).
    void Tune(const Channel& channel); // sets the VFO and logs the tune
    std::uint8_t LevelAt(std::uint32_t frequency) const;
    Channel vfo_;
    std::map<int, Channel> memories_;

private:
    void Run();
    std::string Disturb(const std::string& answer, Fault fault) const;

    PseudoTerminalPair pty_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint32_t, std::uint8_t> signals_;
    std::vector<std::string> commands_;
    std::vector<std::size_t> answer_sizes_;
    std::vector<std::uint32_t> tunes_;
    Fault fault_ = Fault::none;
    // The fault before the last change, for the commands whose bytes were written before it.
    Fault previous_fault_ = Fault::none;
    std::uint64_t previous_fault_until_ = 0; // in bytes written to the slave
    std::uint64_t bytes_read_ = 0;           // bytes the emulator has read off the line
    std::atomic<std::uint64_t> bytes_spoken_{0};
    std::atomic<std::uint64_t> late_us_{0};
    unsigned wire_baud_ = 0;
    bool vanish_ = false;
    bool vanished_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
