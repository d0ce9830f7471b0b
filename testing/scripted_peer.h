// A scripted peer: plays the far end of a port (a pty master, a socket) on its own thread,
// step by step, and reports the first thing that went differently.
//
//   PeerScript script;
//   script.Expect("FA;").Reply("FA00014250000;", 5)      // answer 5 ms after the command
//         .Expect(BytesOf({0xFE, 0xFE, 0x94, 0xE0, 0x03, 0xFD}))
//         .Send("+UNSOLICITED\r")                         // something the radio says by itself
//         .Silence(50)                                    // do nothing for 50 ms
//         .Close();                                       // the far end goes away
//   ScriptedPeer peer(pty.MasterFd(), script, pty.MasterCloser());
//   ... drive the code under test ...
//   EXPECT_TRUE(peer.Passed(2000));   // waits up to 2 s for the end of the script
//
// Expect steps compare the incoming bytes in order, across reads: bytes that arrive beyond
// an Expect stay for the next one, and bytes left when the script ends are kept in
// Unconsumed() without failing it. A wrong byte fails the step at once; too few bytes fail
// it when its time-out passes. The peer stops at the first failure and reports the step
// number and the expected and received bytes as escaped text and hex, e.g.
//   step 1 (expect "FA;" [46 41 3B]): received "FB;" [46 42 3B], first difference at byte 1
// The descriptor should be non-blocking (those of the helpers here are), so that a send to
// a far end that stopped reading fails its step instead of hanging.
// Delays are real milliseconds: keep them small. Every step is bounded, so the peer always
// stops by itself; destroying it stops it early.
#pragma once

#include "testing/unique_fd.h"
#include "win/types.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Binary bytes without the pitfalls of "\x00" in string literals.
std::string BytesOf(std::initializer_list<std::uint8_t> bytes);
// `"FA;\r" [46 41 3B 0D]`: printable text escaped C-style, then the hex of every byte.
std::string DescribeBytes(std::string_view bytes);

struct PeerStep {
    enum class Kind { Expect, Send, Silence, Close };
    Kind kind;
    std::string bytes;  // Expect: the bytes awaited; Send: the bytes sent
    DWORD milliseconds; // Expect: time-out; Send: delay before sending; Silence: duration
};

class PeerScript {
public:
    static constexpr DWORD kDefaultExpectTimeoutMs = 2000;

    // Waits up to timeoutMs for exactly these bytes to come next.
    PeerScript& Expect(std::string_view bytes, DWORD timeoutMs = kDefaultExpectTimeoutMs);
    // Sends bytes after delayMs. Reply reads better after an Expect; Send for unsolicited bytes.
    PeerScript& Send(std::string_view bytes, DWORD delayMs = 0);
    PeerScript& Reply(std::string_view bytes, DWORD delayMs = 0) { return Send(bytes, delayMs); }
    // Does nothing for this long (whatever arrives meanwhile waits for the next Expect).
    PeerScript& Silence(DWORD milliseconds);
    // Closes the descriptor (through the closer given to the peer when it does not own it).
    PeerScript& Close();

    const std::vector<PeerStep>& Steps() const { return steps_; }

private:
    std::vector<PeerStep> steps_;
};

struct PeerResult {
    bool finished = false; // the script ran to its end or stopped at a failure
    bool passed = false;   // every step went as scripted
    std::string message;   // what failed, or what is still awaited
};

class ScriptedPeer {
public:
    // Talks on a descriptor it does not own; a Close step calls closeDescriptor (it fails when
    // none was given). The descriptor must stay open until the peer has finished.
    ScriptedPeer(int fd, PeerScript script, std::function<void()> closeDescriptor = {});
    // Talks on a descriptor it owns, closed by a Close step or when the peer is destroyed.
    ScriptedPeer(UniqueFd fd, PeerScript script);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // Waits up to timeoutMs for the script to finish.
    PeerResult Wait(DWORD timeoutMs);
    // The same, for EXPECT_TRUE/ASSERT_TRUE: the failure carries the message.
    ::testing::AssertionResult Passed(DWORD timeoutMs);
    // Ends the script early (a running step fails as "stopped") and joins the thread.
    void Stop();

    // Every byte received so far, and those no Expect has taken yet.
    std::string Received() const;
    std::string Unconsumed() const;

private:
    void Start();
    void Run();
    bool WaitForInput(std::int64_t deadlineMs, const std::function<bool()>& enough);
    bool SendAll(const std::string& bytes, std::size_t stepIndex);
    void Finish(bool passed, std::string message);
    std::string StepLabel(std::size_t index) const;

    int fd_;
    UniqueFd owned_;
    PeerScript script_;
    std::function<void()> close_descriptor_;
    UniqueFd stop_event_;
    bool descriptor_closed_ = false; // only touched by the peer thread
    bool end_of_input_ = false;      // only touched by the peer thread

    mutable std::mutex mutex_;
    std::condition_variable finished_changed_;
    std::string received_;
    std::string unconsumed_;
    std::size_t current_step_ = 0;
    bool stopping_ = false;
    PeerResult result_;

    std::thread thread_;
};
