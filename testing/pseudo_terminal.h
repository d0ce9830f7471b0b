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
#pragma once

#include <atomic>
#include <functional>
#include <string>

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

private:
    std::atomic<int> master_{-1};
    std::atomic<int> slave_{-1};
    std::string slave_path_;
};

// Puts an open terminal descriptor in the raw mode described above. False on failure.
bool MakeTerminalRaw(int fd);
