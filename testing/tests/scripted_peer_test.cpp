/*
 * Plays short scripts of expected and sent bytes on one end of a pseudo-terminal, TCP or UDP link
 * while the test acts as the other end. Each case builds the whole script before it constructs the
 * peer, then writes, reads and asks for the verdict. Reading a reply also keeps the two sides in
 * step, since it shows that the peer has got past the expectation before it. The failure cases
 * check that the message names the step and the bytes received.
 */
#include "testing/fd_io.h"
#include "testing/loopback_sockets.h"
#include "testing/pseudo_terminal.h"
#include "testing/scripted_peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;

TEST(DescribeBytes, ShowsEscapedTextAndHex) {
    EXPECT_EQ(DescribeBytes("FA;\r"), "\"FA;\\r\" [46 41 3B 0D]");
    // BytesOf takes a list because a plain C string would end at the zero byte. The quote is
    // escaped inside the text but is plain 22 in the hex.
    EXPECT_EQ(DescribeBytes(BytesOf({0xFE, 0x00, 0x22})), "\"\\xFE\\x00\\\"\" [FE 00 22]");
    EXPECT_EQ(DescribeBytes(""), "\"\" []");
}

TEST(ScriptedPeer, PlaysAMatchingExchangeOverAPseudoTerminal) {
    PseudoTerminalPair pty;
    const std::string binaryCommand = BytesOf({0xFE, 0xFE, 0x94, 0xE0, 0x03, 0x00, 0x11, 0x13, 0xFD});
    PeerScript script;
    script.Expect("FA;\r").Reply("FA00014250000;\r\n", 5).Expect(binaryCommand).Reply(BytesOf({0xFB, 0x00}));
    script.Send("+UNSOLICITED\r").Silence(5).Expect("BYE");
    ScriptedPeer peer(pty.MasterFd(), script);

    const int port = pty.SlaveFd();
    ASSERT_TRUE(WriteBytes(port, "FA;\r"));
    // 16 is the full length of the reply, CR and LF included, so nothing is left over to upset the
    // later reads.
    EXPECT_EQ(ReadBytes(port, 16, 2000), "FA00014250000;\r\n");
    // Split across writes: the peer matches across reads.
    ASSERT_TRUE(WriteBytes(port, binaryCommand.substr(0, 4)));
    ASSERT_TRUE(WriteBytes(port, binaryCommand.substr(4)));
    EXPECT_EQ(ReadBytes(port, 2, 2000), BytesOf({0xFB, 0x00}));
    EXPECT_EQ(ReadBytes(port, 13, 2000), "+UNSOLICITED\r");
    ASSERT_TRUE(WriteBytes(port, "BYE and more"));

    EXPECT_TRUE(peer.Passed(2000));
    // Received keeps all input, matched or not. Unconsumed holds what no step took: the last step
    // takes "BYE" and leaves " and more".
    EXPECT_EQ(peer.Received(), "FA;\r" + binaryCommand + "BYE and more");
    EXPECT_EQ(peer.Unconsumed(), " and more");
}

TEST(ScriptedPeer, ReportsTheFirstWrongByteWithItsStep) {
    PseudoTerminalPair pty;
    PeerScript script;
    script.Expect("FA;").Reply("FA1;").Expect(BytesOf({0xFE, 0xFE, 0x94, 0xFD})).Reply("never");
    ScriptedPeer peer(pty.MasterFd(), script);

    ASSERT_TRUE(WriteBytes(pty.SlaveFd(), "FA;"));
    ASSERT_EQ(ReadBytes(pty.SlaveFd(), 4, 2000), "FA1;");
    // 95 stands where 94 is expected, at index 2 counted from zero. The third of the four steps
    // fails, so "never" is not sent.
    ASSERT_TRUE(WriteBytes(pty.SlaveFd(), BytesOf({0xFE, 0xFE, 0x95})));

    const PeerResult result = peer.Wait(2000);
    // A failed script has finished too; finished is false only while steps are still running.
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(result.passed);
    EXPECT_THAT(result.message, HasSubstr("step 3 of 4"));
    EXPECT_THAT(result.message, HasSubstr("[FE FE 94 FD]")); // expected
    EXPECT_THAT(result.message, HasSubstr("received \"\\xFE\\xFE\\x95\" [FE FE 95]"));
    EXPECT_THAT(result.message, HasSubstr("first difference at byte 2"));
    EXPECT_FALSE(peer.Passed(0));
}

TEST(ScriptedPeer, SilenceTimesOutShowingWhatDidArrive) {
    PseudoTerminalPair pty;
    PeerScript script;
    // The step's own limit of 50 ms runs out well within the 2000 ms wait, so the verdict comes
    // from the step and not from the wait.
    script.Expect("FA;", 50);
    ScriptedPeer peer(pty.MasterFd(), script);
    ASSERT_TRUE(WriteBytes(pty.SlaveFd(), "FA"));

    const PeerResult result = peer.Wait(2000);
    ASSERT_TRUE(result.finished);
    EXPECT_FALSE(result.passed);
    EXPECT_THAT(result.message, HasSubstr("step 1 of 1 (expect \"FA;\""));
    EXPECT_THAT(result.message, HasSubstr("timed out after 50 ms; received \"FA\" [46 41]"));
}

TEST(ScriptedPeer, WaitReportsTheStepStillRunning) {
    PseudoTerminalPair pty;
    PeerScript script;
    script.Expect("A").Reply("a").Expect("B", 10'000);
    ScriptedPeer peer(pty.MasterFd(), script);
    ASSERT_TRUE(WriteBytes(pty.SlaveFd(), "A"));
    ASSERT_EQ(ReadBytes(pty.SlaveFd(), 1, 2000), "a");

    // The last step cannot finish: the wait ends first and says so.
    const PeerResult result = peer.Wait(30);
    EXPECT_FALSE(result.finished);
    EXPECT_FALSE(result.passed);
    EXPECT_THAT(result.message, HasSubstr("still running at step"));
    peer.Stop(); // ends at once rather than after ten seconds
    // Stop has already settled the result, so a wait of 0 ms is enough to read it.
    EXPECT_THAT(peer.Wait(0).message, HasSubstr("step 3 of 3 (expect \"B\" [42]): stopped"));
}

TEST(ScriptedPeer, CloseStepHangsUpThePseudoTerminal) {
    PseudoTerminalPair pty;
    PeerScript script;
    script.Expect("QUIT").Close();
    // The pair owns the master descriptor, so the Close step has to go through the pair's closer.
    ScriptedPeer peer(pty.MasterFd(), script, pty.MasterCloser());
    ASSERT_TRUE(WriteBytes(pty.SlaveFd(), "QUIT"));

    EXPECT_TRUE(WaitForHangUp(pty.SlaveFd(), 2000));
    EXPECT_TRUE(peer.Passed(2000));
    // Passed has waited for the script to end, so the pair's descriptor is read only after the
    // Close step.
    EXPECT_EQ(pty.MasterFd(), -1);
}

TEST(ScriptedPeer, CloseStepOnABorrowedDescriptorNeedsACloser) {
    PseudoTerminalPair pty;
    PeerScript script;
    script.Close();
    ScriptedPeer peer(pty.MasterFd(), script);
    const PeerResult result = peer.Wait(2000);
    EXPECT_FALSE(result.passed);
    EXPECT_THAT(result.message, HasSubstr("give a closer"));
    EXPECT_NE(pty.MasterFd(), -1);
}

TEST(ScriptedPeer, TalksOverAnAcceptedTcpConnectionAndClosesIt) {
    LoopbackTcpListener listener;
    // The kernel completes the connection from the listener's queue, so one thread can connect
    // first and accept afterwards.
    UniqueFd client = ConnectLoopbackTcp(listener.Port());
    ASSERT_TRUE(client);
    PeerScript script;
    script.Expect("*IDN?\n").Reply("RECEIVER,1.0\n", 2).Close();
    // The accepted connection is handed over to the peer, so Close needs no closer here.
    ScriptedPeer peer(listener.Accept(2000), script);

    ASSERT_TRUE(WriteBytes(client.Get(), "*IDN?\n"));
    EXPECT_EQ(ReadBytes(client.Get(), 13, 2000), "RECEIVER,1.0\n");
    EXPECT_TRUE(WaitForHangUp(client.Get(), 2000));
    EXPECT_TRUE(peer.Passed(2000));
}

TEST(ScriptedPeer, ReportsTheOtherEndClosingWhileItWaits) {
    LoopbackTcpListener listener;
    UniqueFd client = ConnectLoopbackTcp(listener.Port());
    ASSERT_TRUE(client);
    PeerScript script;
    script.Expect("HELLO");
    ScriptedPeer peer(listener.Accept(2000), script);

    ASSERT_TRUE(WriteBytes(client.Get(), "HEL"));
    // TCP delivers the three bytes before the end of the stream, so the message can still show
    // "HEL".
    client.Reset();
    const PeerResult result = peer.Wait(2000);
    EXPECT_FALSE(result.passed);
    EXPECT_THAT(result.message, HasSubstr("the other end closed; received \"HEL\""));
}

TEST(ScriptedPeer, TalksOverUdp) {
    LoopbackUdpPair udp;
    PeerScript script;
    script.Expect("STATUS?").Reply("STATUS OK");
    ScriptedPeer peer(udp.TakeSecond(), script);

    ASSERT_TRUE(WriteBytes(udp.FirstFd(), "STATUS?"));
    EXPECT_EQ(ReadBytes(udp.FirstFd(), 9, 2000), "STATUS OK");
    EXPECT_TRUE(peer.Passed(2000));
}

} // namespace
