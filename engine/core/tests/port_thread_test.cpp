// The port thread serving real descriptors: a pseudo-terminal, the fake serial port, loopback
// TCP and UDP. Time that matters runs on the virtual clock; waits are on events or on the port
// thread's passes.
#include "port_test_fixture.h"

#include "core/device_wait.h"
#include "core/port_io.h"
#include "core/timer_thread.h"
#include "testing/fd_io.h"
#include "testing/loopback_sockets.h"
#include "testing/message_sink.h"
#include "testing/pseudo_terminal.h"
#include "testing/unique_fd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

using PortThreadTest = PortTest;

// A network device connected to a loopback listener; peer_ is the far end.
class TcpPortTest : public PortTest {
protected:
    bool Connect() {
        dev_ = NewNetworkDevice(0x0100007F, listener_.Port());
        if (Open(dev_) != SCAN_OK) return false;
        peer_ = listener_.Accept(3000);
        return peer_.Valid();
    }

    LoopbackTcpListener listener_;
    device* dev_ = nullptr;
    UniqueFd peer_;
};

constexpr DWORD kLoopback = 0x0100007F; // 127.0.0.1 in network order

bool Failed(DWORD flags) {
    return (flags & DEVICE_FLAG_CONNECTION_LOST) && !(flags & DEVICE_FLAG_PORT_OPEN);
}

// Nothing more arrives on a non-blocking descriptor right now.
bool NothingWaiting(int fd) {
    char byte;
    return recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

TEST_F(PortThreadTest, BytesPassBothWaysOverAPseudoTerminal) {
    PseudoTerminalPair pty;
    MapCom("COM3", pty.SlavePath());
    device* dev = NewSerialDevice("COM3");
    ASSERT_EQ(Open(dev), SCAN_OK);

    ASSERT_TRUE(WriteBytes(pty.MasterFd(), "FA00014250000;\r"));
    ASSERT_TRUE(driver_.WaitForBytes(15));
    EXPECT_EQ(driver_.Received(), "FA00014250000;\r");

    SendText(dev, "RF;\r");
    EXPECT_EQ(ReadBytes(pty.MasterFd(), 4, 3000), "RF;\r");
    ASSERT_TRUE(WaitUntil([&] { return Slot(dev)->snapshot.tx_total == 4; }));
    EngineMutexLock lock(INFINITE);
    EXPECT_EQ(Slot(dev)->snapshot.rx_total, 15u);
    EXPECT_EQ(Slot(dev)->snapshot.line_bits & PORT_LINE_CTS_ON, PORT_LINE_CTS_ON)
        << "a pseudo-terminal has no modem lines: CTS reads as on";
}

// A line the program has only listened to (a GPS receiver's) answers nothing it asked: when
// its bytes stop inside a line, the thread leaves it out of its waits for a moment and reads
// the rest at its next wake-up, the hold's end at the latest, so a sentence coming a piece at a
// time costs no wake-up a piece. A whole line is never held, every byte still arrives in order,
// and once the program has written to the line its answers are waited for as any line's.
TEST_F(PortThreadTest, ATalkersLineIsCompletedAtTheNextWakeAndAWholeLineIsNotHeld) {
    PseudoTerminalPair pty;
    MapCom("COM3", pty.SlavePath());
    device* dev = NewSerialDevice("COM3");
    ASSERT_EQ(Open(dev), SCAN_OK);
    const auto held = [&] {
        EngineMutexLock lock(INFINITE);
        return Slot(dev)->talker_hold_until != 0;
    };

    ASSERT_TRUE(WriteBytes(pty.MasterFd(), "$GPGGA,1"));
    ASSERT_TRUE(driver_.WaitForBytes(8));
    // Nothing else wakes the thread here: the rest comes by the hold's end.
    ASSERT_TRUE(WriteBytes(pty.MasterFd(), "23519*47\r\n"));
    ASSERT_TRUE(driver_.WaitForBytes(18));
    EXPECT_FALSE(held()) << "a line that ended is not held";
    ASSERT_TRUE(WriteBytes(pty.MasterFd(), "$GPRMC\r\n"));
    ASSERT_TRUE(driver_.WaitForBytes(26));
    EXPECT_EQ(driver_.Received(), "$GPGGA,123519*47\r\n$GPRMC\r\n");
    EXPECT_FALSE(held());

    SendText(dev, "Q\r");
    EXPECT_EQ(ReadBytes(pty.MasterFd(), 2, 3000), "Q\r");
    ASSERT_TRUE(WriteBytes(pty.MasterFd(), "O"));
    ASSERT_TRUE(driver_.WaitForBytes(27));
    EXPECT_FALSE(held()) << "a line written to is no talker: even a piece of its answer is not held";
    ASSERT_TRUE(WriteBytes(pty.MasterFd(), "K\r"));
    ASSERT_TRUE(driver_.WaitForBytes(29));
    EXPECT_EQ(driver_.Received().substr(26), "OK\r");
}

// A client's call that queued a command writes it before it lets the engine go: the port thread,
// kept out by the lock the test holds, cannot be the one that sent it.
TEST_F(PortThreadTest, BytesAClientQueuedGoOutBeforeItLetsTheEngineGo) {
    PseudoTerminalPair pty;
    MapCom("COM3", pty.SlavePath());
    device* dev = NewSerialDevice("COM3");
    ASSERT_EQ(Open(dev), SCAN_OK);
    ASSERT_TRUE(Settle());

    EngineMutexLock lock(INFINITE);
    for (char c : std::string("RF;\r"))
        ASSERT_EQ(port_tx_put(&Slot(dev)->snapshot, WORD(BYTE(c))), 0);
    port_thread_write_queued();
    EXPECT_EQ(ReadBytes(pty.MasterFd(), 4, 3000), "RF;\r");
    EXPECT_EQ(Slot(dev)->snapshot.tx_count, 0u);
}

TEST_F(PortThreadTest, AVanishedPseudoTerminalFailsThePortAndTheEngineRunsOn) {
    MessageSink sink;
    PseudoTerminalPair pty;
    fake_port other("other");
    MapCom("COM3", pty.SlavePath());
    MapCom("COM4", other.DevicePath());
    device* dev = NewSerialDevice("COM3");
    device* survivor = NewSerialDevice("COM4");
    dev->notify_window = sink.Hwnd();
    survivor->notify_window = sink.Hwnd();
    ASSERT_EQ(Open(dev), SCAN_OK);
    ASSERT_EQ(Open(survivor), SCAN_OK);
    SendText(dev, "MD;");
    ASSERT_EQ(ReadBytes(pty.MasterFd(), 3, 3000), "MD;");

    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return Failed(dev->Flags); }));
    EXPECT_EQ(Slot(dev)->handle, -1);
    SendText(dev, "LOST;"); // a driver still queueing finds no port, and nothing breaks

    ASSERT_TRUE(WriteBytes(other.PeerFd(), "OK"));
    EXPECT_TRUE(driver_.WaitForBytes(2));
    EXPECT_EQ(Flags(survivor) & DEVICE_FLAG_CONNECTION_LOST, 0u);

    // The device's window hears of it, once: its client redials.
    auto lost = sink.WaitFor(WM_SCAN_LINK_LOST, 30000);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->wParam, 0u);
    EXPECT_EQ(lost->lParam, 0);
    {
        EngineMutexLock lock(INFINITE);
        port_fail(Slot(dev)); // a second failure report of the same loss
    }
    ASSERT_TRUE(Settle());
    sink.Pump();
    EXPECT_EQ(sink.Count(WM_SCAN_LINK_LOST), 1u);
}

// A radio and a tone reader share one line: its loss is each one's, told to each window once;
// a device that joins meanwhile is lost as well; a reopen through any of them brings the line
// back for all, and the next loss is told to each again. The first to leave hands the port over.
TEST_F(PortThreadTest, ALineSharedByDevicesIsLostAndRegainedForEveryOne) {
    MessageSink radio_window;
    MessageSink reader_window;
    PseudoTerminalPair pty;
    MapCom("COM3", pty.SlavePath());
    device* radio = NewSerialDevice("COM3");
    device* reader = NewSerialDevice("COM3");
    radio->notify_window = radio_window.Hwnd();
    reader->notify_window = reader_window.Hwnd();
    ASSERT_EQ(Open(radio, true), SCAN_OK);
    ASSERT_EQ(Open(reader, true), SCAN_OK);
    EXPECT_TRUE(Flags(reader) & DEVICE_FLAG_PORT_OPEN);

    const auto losses_told = [&](std::size_t times) {
        // Pumping this thread's queue serves both windows. Generous: a loaded machine is slow to
        // tell, and the counts below still catch a notice too many.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((radio_window.Count(WM_SCAN_LINK_LOST) < times ||
                reader_window.Count(WM_SCAN_LINK_LOST) < times) &&
               std::chrono::steady_clock::now() < deadline)
            radio_window.WaitFor([](const PostedMessage&) { return false; }, 5);
        {
            EngineMutexLock lock(INFINITE);
            port_fail(Slot(radio)); // the same loss, reported again
        }
        ASSERT_TRUE(Settle());
        radio_window.Pump();
        EXPECT_EQ(radio_window.Count(WM_SCAN_LINK_LOST), times);
        EXPECT_EQ(reader_window.Count(WM_SCAN_LINK_LOST), times);
    };

    pty.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return Failed(radio->Flags) && Failed(reader->Flags); }));
    losses_told(1);

    device* joiner = NewSerialDevice("COM3");
    ASSERT_EQ(Open(joiner, true), SCAN_OK);
    EXPECT_TRUE(Failed(Flags(joiner))) << "it joined a line that is gone";

    PseudoTerminalPair replacement;
    MapCom("COM3", replacement.SlavePath());
    {
        EngineMutexLock lock(INFINITE);
        ASSERT_EQ(port_reopen(reader), SCAN_OK);
    }
    for (device* dev : {radio, reader, joiner}) {
        EXPECT_FALSE(Flags(dev) & DEVICE_FLAG_CONNECTION_LOST);
        EXPECT_TRUE(Flags(dev) & DEVICE_FLAG_PORT_OPEN);
    }
    SendText(radio, "FA;");
    EXPECT_EQ(ReadBytes(replacement.MasterFd(), 3, 3000), "FA;");

    replacement.CloseMaster();
    ASSERT_TRUE(
        WaitUntil([&] { return Failed(radio->Flags) && Failed(reader->Flags) && Failed(joiner->Flags); }));
    losses_told(2);

    Close(radio);
    EXPECT_EQ(Slot(reader)->owner, reader) << "a device still on the line takes it over";
}

// A driver that kept polling a pulled cable queued commands nobody could send: the radio on
// the new line hears only what is sent after the reopen, or its first answers would be taken
// for the replies to the open sequence.
TEST_F(PortThreadTest, WhatWasQueuedForALostPortNeverReachesTheNextOne) {
    PseudoTerminalPair lost;
    MapCom("COM3", lost.SlavePath());
    device* dev = NewSerialDevice("COM3");
    ASSERT_EQ(Open(dev), SCAN_OK);
    lost.CloseMaster();
    ASSERT_TRUE(WaitUntil([&] { return Failed(dev->Flags); }));
    SendText(dev, "POLL;");

    PseudoTerminalPair replacement;
    MapCom("COM3", replacement.SlavePath());
    {
        EngineMutexLock lock(INFINITE);
        ASSERT_EQ(port_reopen(dev), SCAN_OK);
    }
    SendText(dev, "OPEN;");
    EXPECT_EQ(ReadBytes(replacement.MasterFd(), 5, 3000), "OPEN;");
}

TEST_F(PortThreadTest, AReopenWhileTheThreadWaitsLeavesTheNewPortAlone) {
    // The new descriptor usually gets the old one's number; what the thread saw of the old one
    // while it waited must not be taken for the new one's.
    PseudoTerminalPair pty;
    MapCom("COM3", pty.SlavePath());
    device* dev = NewSerialDevice("COM3");
    ASSERT_EQ(Open(dev), SCAN_OK);
    for (int round = 0; round < 20; ++round) {
        {
            EngineMutexLock lock(INFINITE);
            ASSERT_EQ(port_reopen(dev), SCAN_OK);
        }
        ASSERT_TRUE(Settle());
        ASSERT_FALSE(Flags(dev) & DEVICE_FLAG_CONNECTION_LOST) << "round " << round;
    }
    SendText(dev, "OK");
    EXPECT_EQ(ReadBytes(pty.MasterFd(), 2, 3000), "OK");
}

TEST_F(PortThreadTest, WritesEndAtHundredBytesAtEndItemsAndAtMarkers) {
    fake_port fake("shapes");
    MapCom("COM4", fake.DevicePath());
    device* dev = NewSerialDevice("COM4");
    ASSERT_EQ(Open(dev), SCAN_OK);

    {
        EngineMutexLock lock(INFINITE); // queued whole before the thread looks
        for (int i = 0; i < 150; ++i)
            ASSERT_EQ(port_tx_put(&Slot(dev)->snapshot, WORD('0' + i % 10)), 0);
        for (WORD item : {WORD('a'), WORD(0x0800 | 'b'), WORD('c'), WORD(0x0200), WORD('d'), WORD(0x0700),
                          WORD(0x0600), WORD('e')})
            ASSERT_EQ(port_tx_put(&Slot(dev)->snapshot, item), 0);
    }
    port_thread_wake();
    ASSERT_EQ(ReadBytes(fake.PeerFd(), 155, 3000).size(), 155u);
    ASSERT_TRUE(WaitUntil([&] { return Slot(dev)->snapshot.tx_total == 155; }));
    // 100 bytes; the other 50 with "ab" up to the end item; "c" up to the first marker; "d" up
    // to the next; "e" after the markers, which are dropped.
    const std::vector<std::size_t> expected{100, 52, 1, 1, 1};
    EXPECT_EQ(fake.WriteSizes(), expected);
}

TEST_F(PortThreadTest, CtsGatedBytesWaitForCts) {
    fake_port fake("cts");
    fake.SetLines(PORT_LINE_DSR_ON); // CTS off
    MapCom("COM4", fake.DevicePath());
    device* dev = NewSerialDevice("COM4", 26); // CTS events armed
    ASSERT_EQ(Open(dev), SCAN_OK);

    Send(dev, {WORD(0x0300 | 'A'), WORD(0x0300 | 'T')});
    for (int ms = 0; ms < 5; ++ms) {
        ASSERT_TRUE(Settle());
        clock_.Advance(1);
    }
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(fake.WriteSizes().empty()) << "held while CTS is off";

    fake.SetLines(PORT_LINE_DSR_ON | PORT_LINE_CTS_ON);
    ASSERT_TRUE(WaitUntil([&] { return (Slot(dev)->snapshot.line_bits & 0x11) == 0x11; }));
    clock_.Advance(1); // looked at again a millisecond later
    EXPECT_EQ(ReadBytes(fake.PeerFd(), 2, 3000), "AT");
}

TEST_F(PortThreadTest, APauseStartsOnlyOnceTheTransmitterIsEmpty) {
    fake_port fake("pause");
    fake.HoldTransmitEmpty(true);
    MapCom("COM4", fake.DevicePath());
    device* dev = NewSerialDevice("COM4");
    ASSERT_EQ(Open(dev), SCAN_OK);

    Send(dev, {WORD('A'), WORD(PORT_ITEM_PAUSE + 50), WORD('B')});
    ASSERT_EQ(ReadBytes(fake.PeerFd(), 1, 3000), "A");
    clock_.Advance(100);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(NothingWaiting(fake.PeerFd())) << "the pause waits for the transmitter to empty";

    fake.ReportTransmitEmpty();
    ASSERT_TRUE(WaitUntil([&] { return Slot(dev)->pause_length == 50; }));
    clock_.Advance(49);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(NothingWaiting(fake.PeerFd())) << "49 ms into a 50 ms pause";
    clock_.Advance(1);
    EXPECT_EQ(ReadBytes(fake.PeerFd(), 1, 3000), "B");
}

// A UART's transmitter drains at the line's speed: the pause behind a write starts once the
// bytes have left, though nothing comes in and no line changes meanwhile.
TEST_F(PortThreadTest, APauseStartsWhenADrainingTransmitterEmptiesWithoutInput) {
    PseudoTerminalPair pty;
    pty.DrainAtLineSpeed();
    fake_port fake("drain");
    MapCom("COM3", pty.SlavePath());
    MapCom("COM4", fake.DevicePath());
    for (const char* port : {"COM3", "COM4"}) {
        SCOPED_TRACE(port);
        device* dev = NewSerialDevice(port);
        ASSERT_EQ(Open(dev), SCAN_OK);
        const std::string burst(40, 'A'); // about 42 ms at 9600 baud
        std::vector<WORD> items(burst.begin(), burst.end());
        items.push_back(WORD(PORT_ITEM_PAUSE + 50));
        items.push_back(WORD('B'));
        Send(dev, items);
        ASSERT_TRUE(WaitUntil([&] { return Slot(dev)->pause_length == 50; }))
            << "the pause never started: the drained transmitter went unnoticed";
        clock_.Advance(50);
        const int far_end = dev->PortName[3] == '3' ? pty.MasterFd() : fake.PeerFd();
        EXPECT_EQ(ReadBytes(far_end, burst.size() + 1, 3000), burst + "B");
        Close(dev);
    }
}

TEST_F(PortThreadTest, RingReachesTheDriverAndLatchesItsLineBit) {
    fake_port fake("ring");
    MapCom("COM4", fake.DevicePath());
    device* dev = NewSerialDevice("COM4", 2); // ring events armed
    ASSERT_EQ(Open(dev), SCAN_OK);

    fake.SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON | PORT_LINE_RING_ON);
    ASSERT_TRUE(driver_.WaitFor([&] { return driver_.rings == 1; }));
    EngineMutexLock lock(INFINITE);
    EXPECT_EQ(Slot(dev)->snapshot.line_bits, PORT_LINE_RING_CHANGED | 0x70);
}

TEST_F(PortThreadTest, SquelchLinesSetTheSquelchOpenByte) {
    struct Case {
        BYTE mask;
        BYTE inverted;
        BYTE lines;
        BYTE open;
    };
    const Case cases[] = {
        {PORT_LINE_DCD_ON, 0, PORT_LINE_DCD_ON, 0xFF},
        {PORT_LINE_DCD_ON, 0xFF, PORT_LINE_DCD_ON, 0},
        {PORT_LINE_DSR_ON, 0xFF, 0, 0xFF},
    };
    for (const Case& c : cases) {
        fake_port fake("squelch");
        fake.SetLines(0);
        MapCom("COM4", fake.DevicePath());
        device* dev = NewSerialDevice("COM4", c.mask == PORT_LINE_DCD_ON ? 1 : 3);
        dev->squelch_line_mask = c.mask;
        dev->squelch_line_inverted = c.inverted;
        ASSERT_EQ(Open(dev), SCAN_OK);
        fake.SetLines(c.lines);
        EXPECT_TRUE(WaitUntil([&] { return dev->squelch_open == c.open; }))
            << int(c.mask) << " " << int(c.inverted);
        EXPECT_EQ(Flags(dev) & DEVICE_FLAG_PORT_OPEN, DWORD(DEVICE_FLAG_PORT_OPEN));
        Close(dev);
    }
}

// A port that can wait for its modem lines sleeps until one changes, however long the squelch
// stays put; one that cannot (a USB adapter without the wait) is sampled instead. Either way
// every change reaches the squelch, and closing ends a watcher that is still waiting.
TEST_F(PortThreadTest, SquelchLineChangesAreWaitedForOrSampledWhereThePortCannotWait) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "sampled" : "waited for");
        fake_port fake("watched");
        fake.RefuseLineWait(refused);
        MapCom("COM4", fake.DevicePath());
        device* dev = NewSerialDevice("COM4", 1); // carrier detect armed
        dev->squelch_line_mask = PORT_LINE_DCD_ON;
        for (int open = 0; open < 2; ++open) { // the watcher starts again on a re-open
            ASSERT_EQ(Open(dev), SCAN_OK);
            ASSERT_TRUE(WaitUntil([&] { return CPortThread::SamplesLines(Slot(dev)) == refused; }));
            for (const BYTE lines : {BYTE(0xB0), BYTE(0x30), BYTE(0xB0), BYTE(0x30)}) {
                fake.SetLines(lines);
                ASSERT_TRUE(WaitUntil([&] {
                    return dev->squelch_open == ((lines & PORT_LINE_DCD_ON) ? 0xFF : 0);
                })) << "lines "
                    << int(lines);
            }
            Close(dev);
        }
    }
}

// The kernel's wait sees only changes made after it began; one that lands between the
// watcher's count and its wait must still reach the squelch.
TEST_F(PortThreadTest, ALineChangeJustBeforeTheWatchersWaitIsNotLost) {
    fake_port fake("watched");
    MapCom("COM4", fake.DevicePath());
    device* dev = NewSerialDevice("COM4", 1); // carrier detect armed
    dev->squelch_line_mask = PORT_LINE_DCD_ON;
    ASSERT_EQ(Open(dev), SCAN_OK);
    fake.SetLines(0xB0);
    ASSERT_TRUE(WaitUntil([&] { return dev->squelch_open == 0xFF; }));
    fake.SetLinesAsTheNextWaitBegins(0x30);
    EXPECT_TRUE(WaitUntil([&] { return dev->squelch_open == 0; })) << "the carrier drop was lost";
    Close(dev);
}

// A driver that reads the squelch from the radio's replies keeps it across its writes: only a
// change of the squelch line moves it.
TEST_F(PortThreadTest, AWriteLeavesTheSquelchToTheDriverUntilTheLineChanges) {
    fake_port fake("replies");
    fake.SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON); // no carrier: a cable without the line
    MapCom("COM4", fake.DevicePath());
    device* dev = NewSerialDevice("COM4", 25); // the carrier is the squelch line
    dev->squelch_line_mask = PORT_LINE_DCD_ON;
    ASSERT_EQ(Open(dev), SCAN_OK);
    {
        EngineMutexLock lock(INFINITE);
        dev->squelch_open = 0xFF; // the radio's reply said open
    }
    Send(dev, {WORD('A'), WORD('B')});
    ASSERT_EQ(ReadBytes(fake.PeerFd(), 2, 3000), "AB");
    ASSERT_TRUE(WaitUntil([&] { return Slot(dev)->transmitter_empty == 0xFF; }));
    {
        EngineMutexLock lock(INFINITE);
        EXPECT_EQ(dev->squelch_open, 0xFF) << "the transmitter's emptying closed the squelch";
    }
    fake.SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON | PORT_LINE_DCD_ON);
    ASSERT_TRUE(WaitUntil([&] { return Slot(dev)->snapshot.line_bits & PORT_LINE_DCD_ON; }));
    fake.SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON);
    EXPECT_TRUE(WaitUntil([&] { return dev->squelch_open == 0; })) << "a line change sets it";
}

TEST_F(PortThreadTest, ACarrierDropOnADialUpLinePostsLinkLost) {
    MessageSink sink;
    fake_port fake("modem");
    fake.SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON | PORT_LINE_DCD_ON);
    MapCom("COM5", fake.DevicePath());
    device* dev = NewSerialDevice("COM5", 22, CONNECT_DIAL_UP);
    dev->notify_window = sink.Hwnd();
    ASSERT_EQ(Open(dev), SCAN_OK);
    EXPECT_TRUE(Flags(dev) & DEVICE_FLAG_MODEM_LINK);

    fake.SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON);
    auto lost = sink.WaitFor(WM_SCAN_LINK_LOST, 30000);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->wParam, 0u);
    EXPECT_EQ(lost->lParam, 0);

    // While the modem wrapper is the device's entry, the wrapper watches the line itself.
    port_set_modem_link(TestDriver::Entry);
    fake.SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON | PORT_LINE_DCD_ON);
    ASSERT_TRUE(Settle());
    fake.SetLines(PORT_LINE_CTS_ON | PORT_LINE_DSR_ON);
    ASSERT_TRUE(WaitUntil([&] { return (Slot(dev)->snapshot.line_bits & PORT_LINE_DCD_ON) == 0; }));
    sink.Pump();
    EXPECT_EQ(sink.Count(WM_SCAN_LINK_LOST), 1u);
}

TEST_F(PortThreadTest, AFullReceiveRingDropsWhatFindsNoRoom) {
    fake_port fake("flood");
    MapCom("COM4", fake.DevicePath());
    device* dev = NewSerialDevice("COM4");
    driver_.receive = TestDriver::Receive::lazy; // takes nothing
    ASSERT_EQ(Open(dev), SCAN_OK);

    ASSERT_TRUE(WriteBytes(fake.PeerFd(), std::string(250, 'x')));
    ASSERT_TRUE(WaitUntil([&] { return Slot(dev)->snapshot.rx_count == PORT_RING_SIZE; }));
    ASSERT_TRUE(Settle()); // and the thread is not stuck calling a callback that takes nothing
    EngineMutexLock lock(INFINITE);
    EXPECT_EQ(Slot(dev)->snapshot.rx_total, DWORD(PORT_RING_SIZE));
}

TEST_F(TcpPortTest, BytesFlowAndAPeerCloseFailsThePortUntilReopened) {
    ASSERT_TRUE(Connect());
    SendText(dev_, "*IDN?\r\n");
    EXPECT_EQ(ReadBytes(peer_.Get(), 7, 3000), "*IDN?\r\n");
    ASSERT_TRUE(WriteBytes(peer_.Get(), "RADIO\r\n"));
    ASSERT_TRUE(driver_.WaitForBytes(7));

    peer_.Reset();
    ASSERT_TRUE(WaitUntil([&] { return Failed(dev_->Flags); }));
    EXPECT_EQ(Slot(dev_)->handle, -1);

    {
        EngineMutexLock lock(INFINITE);
        ASSERT_EQ(port_reopen(dev_), SCAN_OK);
    }
    EXPECT_FALSE(Flags(dev_) & DEVICE_FLAG_CONNECTION_LOST);
    EXPECT_TRUE(Flags(dev_) & DEVICE_FLAG_PORT_OPEN);
    peer_ = listener_.Accept(3000);
    ASSERT_TRUE(peer_);
    SendText(dev_, "AGAIN");
    EXPECT_EQ(ReadBytes(peer_.Get(), 5, 3000), "AGAIN");
    EXPECT_EQ(driver_.opens, 2);
}

// A network radio whose peer goes tells its window each time the link is lost: once per loss,
// again after a reopen.
TEST_F(TcpPortTest, EachLostLinkIsPostedOnceToTheDevicesWindow) {
    MessageSink sink;
    ASSERT_TRUE(Connect());
    {
        EngineMutexLock lock(INFINITE);
        dev_->notify_window = sink.Hwnd();
    }
    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE(loss);
        peer_.Reset();
        ASSERT_TRUE(WaitUntil([&] { return Failed(dev_->Flags); }));
        ASSERT_TRUE(sink.WaitFor(WM_SCAN_LINK_LOST, 30000));
        ASSERT_TRUE(Settle());
        sink.Pump();
        EXPECT_EQ(sink.Count(WM_SCAN_LINK_LOST), std::size_t(loss));
        {
            EngineMutexLock lock(INFINITE);
            ASSERT_EQ(port_reopen(dev_), SCAN_OK);
        }
        peer_ = listener_.Accept(3000);
        ASSERT_TRUE(peer_);
    }
}

TEST_F(PortThreadTest, ARefusedTcpConnectFailsThePort) {
    LoopbackTcpListener listener;
    const WORD port = listener.Port();
    listener.Close();
    device* dev = NewNetworkDevice(kLoopback, port);
    const WORD status = Open(dev);
    if (status == SCAN_OK) // the refusal may also come after the connect was started
        EXPECT_TRUE(WaitUntil([&] { return Failed(dev->Flags); }));
    else
        EXPECT_EQ(status, 0xA804);
}

TEST_F(TcpPortTest, ABlockCallbackTakesWhatItWantsAndTheRestReachesTheRing) {
    driver_.block_consumes = 2;
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WriteBytes(peer_.Get(), "HDdata"));
    ASSERT_TRUE(driver_.WaitForBytes(4));
    EXPECT_EQ(driver_.Received(), "data");
    EXPECT_EQ(driver_.block_seen, "HDdata");
}

TEST_F(TcpPortTest, APauseOnANetworkPortDoesNotWaitForTheTransmitter) {
    ASSERT_TRUE(Connect());
    Send(dev_, {WORD('A'), WORD(PORT_ITEM_PAUSE + 20), WORD('B')});
    ASSERT_EQ(ReadBytes(peer_.Get(), 1, 3000), "A");
    ASSERT_TRUE(WaitUntil([&] { return Slot(dev_)->pause_length == 20; }));
    clock_.Advance(19);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(NothingWaiting(peer_.Get()));
    clock_.Advance(1);
    EXPECT_EQ(ReadBytes(peer_.Get(), 1, 3000), "B");
}

TEST_F(PortThreadTest, UdpDatagramsPassBothWays) {
    // The engine binds the receiver's port number on its side, so the receiver stands on a
    // second loopback address with the same port.
    UniqueFd radio(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(radio);
    const int on = 1;
    ASSERT_EQ(setsockopt(radio.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7F000002);
    ASSERT_EQ(bind(radio.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(radio.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    const WORD port = ntohs(address.sin_port);

    device* dev = NewNetworkDevice(htonl(0x7F000002), port, 117);
    ASSERT_EQ(Open(dev), SCAN_OK);
    EXPECT_EQ(Slot(dev)->socket_type, PORT_SOCKET_DATAGRAM);

    SendText(dev, "PING");
    EXPECT_EQ(ReadBytes(radio.Get(), 4, 3000), "PING");

    sockaddr_in engine{};
    engine.sin_family = AF_INET;
    engine.sin_port = htons(port);
    engine.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(sendto(radio.Get(), "PONG", 4, 0, reinterpret_cast<sockaddr*>(&engine), sizeof engine), 4);
    ASSERT_TRUE(driver_.WaitForBytes(4));
    EXPECT_EQ(driver_.Received(), "PONG");
}

TEST_F(PortThreadTest, AConnectThatHangsIsGivenUpOnTheEngineTick) {
    // A listener whose accept queue is full drops further connection requests unanswered.
    UniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = kLoopback;
    ASSERT_EQ(bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener.Get(), 0), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    UniqueFd filler = ConnectLoopbackTcp(ntohs(address.sin_port));
    ASSERT_TRUE(filler);

    device* dev = NewNetworkDevice(kLoopback, ntohs(address.sin_port));
    ASSERT_EQ(Open(dev), SCAN_OK) << "the caller does not wait for the connect";
    {
        EngineMutexLock lock(INFINITE);
        if (!Slot(dev)->connecting) GTEST_SKIP() << "this system answered the connect at once";
        EXPECT_TRUE(dev->Flags & DEVICE_FLAG_PORT_OPEN);
    }
    SendText(dev, "EARLY"); // waits in the ring meanwhile
    clock_.Advance(PORT_CONNECT_TIMEOUT_MS - 1);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(Flags(dev) & DEVICE_FLAG_CONNECTION_LOST);
    clock_.Advance(1);
    EXPECT_TRUE(WaitUntil([&] { return Failed(dev->Flags); }));
}

TEST_F(PortThreadTest, NetworkSocketsFindAVanishedPeerWithinTheirConnectionKindsTimeOut) {
    UniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = kLoopback;
    ASSERT_EQ(bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener.Get(), 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length), 0);

    for (const BYTE kind : {CONNECT_NETWORK, CONNECT_NET_DIAL_UP}) {
        SCOPED_TRACE(int(kind));
        const DWORD timeout = device_wait_timeout(kind, 0, 0);
        const socket_keepalive expected = socket_keepalive_for(kind);
        EXPECT_LE(DWORD(expected.idle_s + expected.count * expected.interval_s) * 1000, timeout);
        EXPECT_GE(expected.idle_s, 1);
        EXPECT_EQ(expected.user_timeout_ms, timeout);

        device* dev = NewNetworkDevice(kLoopback, ntohs(address.sin_port));
        dev->ConnectType = kind;
        ASSERT_EQ(Open(dev), SCAN_OK);
        int keepalive = 0, idle = 0, interval = 0, count = 0;
        unsigned user_timeout = 0;
        {
            EngineMutexLock lock(INFINITE);
            const int fd = Slot(dev)->handle;
            socklen_t size = sizeof(int);
            ASSERT_EQ(getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &keepalive, &size), 0);
            ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &size), 0);
            ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &size), 0);
            ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, &size), 0);
            size = sizeof user_timeout;
            ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout, &size), 0);
        }
        EXPECT_EQ(keepalive, 1);
        EXPECT_EQ(idle, expected.idle_s);
        EXPECT_EQ(interval, expected.interval_s);
        EXPECT_EQ(count, expected.count);
        EXPECT_EQ(user_timeout, expected.user_timeout_ms);
        Close(dev);
    }
}

// Stands in for the GPIB pipe link: a local message socket the test's "server" connects to.
struct TestPipeLink {
    static std::string& Path() {
        static std::string path;
        return path;
    }
    static WORD Connect(port_slot*, device*, int* listening_fd) {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, Path().c_str(), sizeof address.sun_path - 1);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd, 1) != 0) {
            if (fd >= 0) close(fd);
            return SCAN_E_GPIB_PIPE;
        }
        *listening_fd = fd;
        return SCAN_OK;
    }
    static void Close(port_slot*, device*) { unlink(Path().c_str()); }
};

TEST_F(PortThreadTest, TheGpibPipeDropsWritesUntilItsServerConnectsThenCarriesMessages) {
    static const port_gpib_link link{TestPipeLink::Connect, TestPipeLink::Close};
    TestPipeLink::Path() = home_.PathInside("run/ieee_488_05");
    port_set_gpib_link(&link);
    driver_.block_consumes = 4096;
    device* dev = NewDevice();
    dev->ConnectType = CONNECT_IEEE_488;
    dev->Port = 5;
    ASSERT_EQ(Open(dev), SCAN_OK);
    SendText(dev, "LOST\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Slot(dev)->snapshot.tx_count == 0; }));

    UniqueFd server(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, TestPipeLink::Path().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(connect(server.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(driver_.WaitFor([&] { return driver_.block_calls == 1; }))
        << "the connection reads as 0 bytes";
    EXPECT_EQ(driver_.block_seen, "");

    SendText(dev, "*IDN?\r\n");
    char message[256];
    ASSERT_EQ(recv(server.Get(), message, sizeof message, 0), 7);
    EXPECT_EQ(std::string(message, 7), "*IDN?\r\n");
    ASSERT_EQ(send(server.Get(), "\x1B\x50", 2, 0), 2);
    ASSERT_TRUE(driver_.WaitFor([&] { return driver_.block_seen.size() == 2; }));
    EXPECT_EQ(driver_.block_seen, "\x1B\x50");

    server.Reset();
    EXPECT_TRUE(WaitUntil([&] { return Failed(dev->Flags); }));
    port_set_gpib_link(nullptr);
}

TEST_F(PortThreadTest, TheThreadEndsWithTheLastPortAndStartsAgain) {
    fake_port fake("restart");
    MapCom("COM4", fake.DevicePath());
    device* dev = NewSerialDevice("COM4");
    ASSERT_EQ(Open(dev), SCAN_OK);
    ASSERT_NE(engine_port_thread(), nullptr);
    ASSERT_TRUE(WaitForPass());
    ASSERT_NE(engine_timer_thread(), nullptr);
    Close(dev); // stops it while holding engine_mutex, as device close does
    EXPECT_EQ(engine_port_thread(), nullptr);
    EXPECT_EQ(engine_timer_thread(), nullptr);

    device* again = NewSerialDevice("COM4");
    ASSERT_EQ(Open(again), SCAN_OK);
    ASSERT_TRUE(WriteBytes(fake.PeerFd(), "Z"));
    EXPECT_TRUE(driver_.WaitForBytes(1));
}

// The last device closes inside one of the port thread's own callbacks, which tells the
// thread to end. A device opened next — in that same callback, or from the client right after
// it — must find a thread that serves it, not one on its way out.
TEST_F(PortThreadTest, AThreadThatToldItselfToEndIsNotTakenForRunning) {
    fake_port fake("restart");
    MapCom("COM4", fake.DevicePath());
    for (bool open_inside : {true, false}) {
        SCOPED_TRACE(open_inside ? "opened in the callback" : "opened by the client");
        device* dev = NewSerialDevice("COM4");
        ASSERT_EQ(Open(dev), SCAN_OK);
        ASSERT_TRUE(WaitForPass());
        device* opening = open_inside ? NewSerialDevice("COM4") : nullptr;
        struct Turn {
            std::function<void()> work;
            Event done{true, false};
        } turn;
        WORD opened = 0xFFFF;
        turn.work = [&] {
            Close(dev);
            if (opening != nullptr) opened = Open(opening);
        };
        {
            EngineMutexLock lock(INFINITE);
            engine_timer_schedule(0, &turn, [](timer_node*, void* user_data) {
                auto* t = static_cast<Turn*>(user_data);
                t->work();
                t->done.Set();
            });
        }
        port_thread_wake();
        ASSERT_TRUE(turn.done.Wait(3000));
        device* serving = opening;
        if (serving == nullptr) {
            serving = NewSerialDevice("COM4");
            ASSERT_EQ(Open(serving), SCAN_OK);
        } else {
            ASSERT_EQ(opened, SCAN_OK);
        }
        const std::size_t before = driver_.Received().size();
        ASSERT_TRUE(WriteBytes(fake.PeerFd(), "Q"));
        EXPECT_TRUE(driver_.WaitForBytes(before + 1)) << "a thread reads the port";
        Close(serving);
    }
}

// A wait that fails (here: more descriptors than the process may have) must not spin: the
// thread waits out the time its timers leave, and they still run on time.
TEST_F(PortThreadTest, AFailingWaitDoesNotSpinAndTheTimersStillRun) {
    fake_port fake("poll-error");
    MapCom("COM4", fake.DevicePath());
    device* dev = NewSerialDevice("COM4");
    ASSERT_EQ(Open(dev), SCAN_OK);
    ASSERT_TRUE(WaitForPass());
    struct Fired {
        Event done{true, false};
    } fired;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = 1; // poll refuses a wait set larger than this
    {
        EngineMutexLock lock(INFINITE);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        engine_timer_schedule(
            50, &fired, [](timer_node*, void* user_data) { static_cast<Fired*>(user_data)->done.Set(); });
    }
    port_thread_wake();
    const bool early = fired.done.Wait(100); // a tenth of a second in which every wait fails
    clock_.Advance(50);
    const bool ran = fired.done.Wait(3000);
    const DWORD failures = engine_port_thread()->PollFailures();
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(early) << "not before its time";
    EXPECT_TRUE(ran) << "the timer ran all the same";
    EXPECT_GE(failures, 1u) << "the waits did fail";
    EXPECT_LT(failures, 20u) << "each failure waited its time instead of looping straight back";
    Close(dev);
}

} // namespace
