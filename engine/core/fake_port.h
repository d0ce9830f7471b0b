// An in-process fake serial port for tests. A test creates one under a name and maps a COM port
// to its device path ("fake:<name>") in the configuration file's "Ports" section; the port layer
// then opens it like any serial port and the port thread serves it through the same code paths:
// the data travels over a socket pair (the test talks on PeerFd()), and the modem lines, the
// transmit-empty state and the control lines are state the test sets and reads here.
//
//   fake_port radio("radio1");
//   WritePrivateProfileStringA("Ports", "COM3", radio.DevicePath().c_str(), ini);
//   ... open a device on COM3 ...
//   radio.SetLines(PORT_LINE_CTS_ON | PORT_LINE_DCD_ON);   // the port sees CTS and carrier on
//   WriteBytes(radio.PeerFd(), "FA;");                       // bytes the port receives
//   radio.Vanish();                                          // the cable is pulled
//
// Every member is safe from any thread. The port layer's side (the fake_port_* functions below)
// runs under engine_mutex.
#pragma once

#include "win/types.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <termios.h>
#include <vector>

class fake_port {
public:
    explicit fake_port(std::string name);
    // Fails a port that still has it open (as if the cable were pulled) and unregisters it.
    ~fake_port();
    fake_port(const fake_port&) = delete;
    fake_port& operator=(const fake_port&) = delete;

    const std::string& Name() const { return name_; }
    // What the "Ports" map holds for it.
    std::string DevicePath() const { return "fake:" + name_; }

    // The far end of the open port (-1 while the port is closed): what the port writes can be
    // read here, and what is written here the port receives. A re-open makes a new pair.
    int PeerFd() const;
    // The port is open.
    bool IsOpen() const;

    // The modem lines the port reads: PORT_LINE_CTS_ON, _DSR_ON, _RING_ON, _DCD_ON (a new fake
    // has CTS and DSR on, as a connected device would).
    void SetLines(BYTE status);
    BYTE Lines() const;
    // The port has read the lines since they last changed: the port sees a line's level, not its
    // edges, so a test that drops a line and raises it again waits for this in between.
    bool LinesReadSinceChange() const;
    // The port reports line changes as a UART does, through a wait for the next change (the
    // engine's line watcher); refused, the wait fails as on a port whose driver lacks it and the
    // engine has to sample the lines.
    void RefuseLineWait(bool refuse);
    // While held, the output queue reads as busy after every write until ReportTransmitEmpty;
    // otherwise it drains as a UART's does: each byte written takes its time on the wire at the
    // speed the port layer set (start, data, parity and stop bits), queued behind the bytes
    // still leaving. A port left at speed 0 drains at once.
    void HoldTransmitEmpty(bool hold);
    void ReportTransmitEmpty();

    // Control lines and line settings as the port layer last set them.
    bool Dtr() const;
    bool Rts() const;
    termios Settings() const;
    // The byte counts of the writes the port made, in order.
    std::vector<std::size_t> WriteSizes() const;

    // Closes the far end: the port sees the line hang up.
    void Vanish();

    // ---- the port layer's side ----
    // Opens: answers the port's end of a new socket pair, or -1 with errno set (EBUSY when open).
    int OpenPortEnd();
    // The port closed its end.
    void PortClosed();
    // Readable while a line or transmit-empty change waits to be looked at.
    int ChangeFd() const { return change_fd_; }
    void ClearChange();
    // The line watcher's side, as TIOCGICOUNT and TIOCMIWAIT: the changes counted on the lines
    // of `mask` (PORT_LINE_*_ON); a wait until one of them changes: 0, or -1 with errno EINTR
    // (interrupted, or `interrupt_after_ms` passed as a timer signal would end it; -1 waits on)
    // or ENOTTY (refused).
    DWORD LineChangeCount(BYTE mask) const;
    int WaitLineChange(BYTE mask, int interrupt_after_ms);
    // Sets the lines as the next wait begins, before it takes its count: the change a watcher
    // meets between counting the changes and entering the kernel's wait.
    void SetLinesAsTheNextWaitBegins(BYTE status);
    void InterruptLineWait();
    bool OutputQueueEmpty() const;
    // Milliseconds (rounded up) until the bytes written have left; 0 when they have; the port
    // layer's PORT_DRAIN_UNTIMED while the test holds the transmitter busy.
    DWORD DrainMs() const;
    void RecordWrite(std::size_t bytes);
    void SetControlLines(bool dtr, bool rts);
    void StoreSettings(const termios& settings);

private:
    void SetLinesHeld(BYTE status); // under mutex_
    void RaiseChange();

    std::string name_;
    mutable std::mutex mutex_;
    int port_end_ = -1;
    int peer_end_ = -1;
    // Peer ends replaced by a reopen stay open until the fake goes: a peer thread may still be
    // reading the one it fetched, and a closed number could be reused for another file meanwhile.
    std::vector<int> retired_peer_ends_;
    int change_fd_ = -1;
    BYTE lines_ = 0x30;          // CTS and DSR on
    DWORD line_changes_[4] = {}; // per line, in the order of the bits 0x10..0x80
    bool refuse_line_wait_ = false;
    int lines_at_next_wait_ = -1; // SetLinesAsTheNextWaitBegins, or -1
    mutable DWORD line_reads_ = 0;
    DWORD line_reads_at_change_ = 0;
    DWORD line_wait_interrupts_ = 0;
    std::condition_variable lines_cv_;
    bool hold_transmit_empty_ = false;
    bool output_busy_ = false;
    std::chrono::steady_clock::time_point drained_at_{}; // when the last byte written has left
    bool dtr_ = false;
    bool rts_ = false;
    termios settings_{};
    std::vector<std::size_t> write_sizes_;
};

// The fake registered under the name a device path "fake:<name>" gives, or null.
fake_port* fake_port_find(const std::string& device_path);
