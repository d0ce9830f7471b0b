// A pseudo-terminal pair standing in for a serial cable: the code under test opens
// SlavePath() as its "COM port", the test (usually a ScriptedPeer) talks on MasterFd().
//
//   PseudoTerminalPair pty;
//   MapComPort("COM3", pty.SlavePath());                       // however the test maps it
//   ScriptedPeer peer(pty.MasterFd(), script, pty.MasterCloser());
//   ...
//   pty.CloseMaster();                                          // the port vanishes
//
// The slave is put in raw mode: 8 bits, no echo, no canonical input, no signals, no
// XON/XOFF, no CR/LF translation either way, reads return as soon as one byte is there.
// The master is non-blocking. The pair keeps a descriptor of its own on the slave so that
// the master stays usable (and what the peer sends is kept) while the code under test has
// the slave closed; ReleaseSlave() drops it when a test wants the master to see the hang-up.
//
// A pseudo-terminal's transmitter is empty the moment it is written, which a UART's is not.
// DrainAtLineSpeed() makes the slave drain like one: the bytes written to it leave one after
// another at the speed the code under test set on the line (with its start, parity and stop
// bits), so TIOCOUTQ on the slave counts the bytes still leaving and the line-status register
// (TIOCSERGETLSR) shows the transmitter empty only once they have all left. (The test process
// answers write and those two ioctls itself for such slaves and passes every other call on.)
// Emulated radios (radio_emulator.h) run on such a pair.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class PseudoTerminalPair {
public:
    PseudoTerminalPair(); // throws std::system_error when no pair can be opened
    ~PseudoTerminalPair();
    PseudoTerminalPair(const PseudoTerminalPair&) = delete;
    PseudoTerminalPair& operator=(const PseudoTerminalPair&) = delete;

    // -1 once closed.
    int MasterFd() const { return master_.load(); }
    const std::string& SlavePath() const { return slave_path_; }
    // The pair's own slave descriptor (-1 once released).
    int SlaveFd() const { return slave_.load(); }

    // Closes the master: the slave side then sees a hang-up, as when a USB adapter is
    // pulled. Safe to call more than once, and from the thread using the master (a
    // ScriptedPeer's close step), but not while another thread still reads it.
    void CloseMaster();
    // A closer for ScriptedPeer's close step.
    std::function<void()> MasterCloser() {
        return [this] { CloseMaster(); };
    }
    void ReleaseSlave();

    // See above. Call before the code under test opens the slave.
    void DrainAtLineSpeed();
    // The bytes written to the slave that are still on their way (what TIOCOUTQ reports).
    int BytesLeaving() const;
    // The bytes the master side has sent that the code under test has not read yet (what
    // FIONREAD on the slave reports; 0 once the slave is released).
    int BytesArriving() const;
    // Every byte the code under test has written to the slave so far.
    std::uint64_t BytesWritten() const { return bytes_written_.load(); }
    // The line speed byte number `index` (from 0) of those written to the slave left at: the
    // speed set when it was written, however late the master reads it, as a UART sends what it
    // holds before a later speed change. 0 when not known (the slave does not drain at line
    // speed, or the byte was not written yet).
    unsigned BaudOfByte(std::uint64_t index) const;
    // When the last byte written to the slave so far has left the line (the epoch when the
    // slave does not drain at line speed, or nothing was written).
    std::chrono::steady_clock::time_point LineFreeAt() const;
    // For the slave's write and line ioctls, with the registry lock held: the pair whose slave
    // is the terminal `device` and drains at line speed, or null; and `bytes` written to its
    // slave on `fd`.
    static PseudoTerminalPair* DrainingSlave(dev_t device);
    void StartLeaving(int fd, std::size_t bytes);

private:
    std::atomic<int> master_{-1};
    std::atomic<int> slave_{-1};
    std::string slave_path_;
    dev_t slave_device_ = 0;
    bool draining_ = false;
    // When the last byte written to the slave will have left the line, and the time a byte
    // takes on it (guarded by line_mutex_: writers set them, the line ioctls read them).
    mutable std::mutex line_mutex_;
    std::chrono::steady_clock::time_point line_free_at_{};
    std::chrono::nanoseconds byte_time_{};
    std::atomic<std::uint64_t> bytes_written_{0};
    // Where each line speed began: the index of its first byte, and the speed (line_mutex_).
    std::vector<std::pair<std::uint64_t, unsigned>> speeds_;
};

// Puts an open terminal descriptor in the raw mode described above. False on failure.
bool MakeTerminalRaw(int fd);
