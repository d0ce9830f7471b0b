// The port layer without its thread: names, slots, opening serial lines and what their
// settings become, control lines, and the refusals.
#include "port_test_fixture.h"

#include "testing/file_contents.h"
#include "testing/pseudo_terminal.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Clearing with_thread_ in the constructor puts the choice in place before gtest calls SetUp. The
// tests below then drive the port layer by direct calls and take the engine lock themselves around
// the port_ calls that work on a device or its slot, while Open is called without it.
class PortLayerTest : public PortTest {
protected:
    PortLayerTest() { with_thread_ = false; }
};

// A serial port's number is its COM number times eight: COM3 becomes 3 * 8 = 24 and COM99 becomes
// 99 * 8 = 792. The accepted names come back in upper case.
TEST_F(PortLayerTest, SerialNamesAreCheckedAndNumberedByEight) {
    struct Case {
        const char* name;
        WORD status;
        const char* stored;
        WORD port;
    };
    // Length is judged before spelling. CM1 does not begin with COM either, yet it gets the
    // too-short status 0x9901 and not 0x9903 as LPT1 does. COM100 is refused for its length with
    // 0x9902, and 0x9904 means that what follows COM is no number from 1 up.
    const Case cases[] = {
        {"com3", SCAN_OK, "COM3", 24}, {"COM99", SCAN_OK, "COM99", 792}, {"COM0", 0x9904, nullptr, 0},
        {"COMX", 0x9904, nullptr, 0},  {"COM1A", 0x9904, nullptr, 0},    {"CM1", 0x9901, nullptr, 0},
        {"", 0x9901, nullptr, 0},      {"COM100", 0x9902, nullptr, 0},   {"COM123", 0x9902, nullptr, 0},
        {"LPT1", 0x9903, nullptr, 0},
    };
    for (const Case& c : cases) {
        device* dev = NewSerialDevice(c.name);
        // A leftover address is planted so that the last check of the round can show that parsing
        // a serial name clears it.
        dev->ipv4_address = 0x01020304;
        EngineMutexLock lock(INFINITE);
        EXPECT_EQ(port_parse_name(dev), c.status) << c.name;
        // A refused name has no stored form or port number to compare, so only its status counts.
        if (c.status != SCAN_OK) continue;
        EXPECT_STREQ(dev->PortName, c.stored);
        EXPECT_EQ(WORD(dev->Port), c.port) << c.name;
        EXPECT_EQ(DWORD(dev->ipv4_address), 0u);
    }
}

// For a network device the address is checked apart from the port: a zero address gives 0xA901 and
// a zero port 0xA902. An accepted network or GPIB device keeps the Port it came with, and only its
// PortName is filled in.
TEST_F(PortLayerTest, OtherConnectionKindsGetTheirPortNumbers) {
    device* network = NewNetworkDevice(htonl(INADDR_LOOPBACK), 5000);
    device* no_address = NewNetworkDevice(0, 5000);
    device* no_port = NewNetworkDevice(htonl(INADDR_LOOPBACK), 0);
    device* gpib = NewDevice();
    gpib->ConnectType = CONNECT_IEEE_488;
    gpib->Port = 7;
    device* simulated = NewSerialDevice("COM3");
    // Type 1 needs no line, so the valid name COM3 must not lead to port number 24.
    simulated->Type = 1;
    device* pass_through = NewSerialDevice("COM4", 22, CONNECT_DIAL_UP);
    pass_through->PassThru = 0xFF;

    EngineMutexLock lock(INFINITE);
    EXPECT_EQ(port_parse_name(network), SCAN_OK);
    EXPECT_STREQ(network->PortName, "TCP");
    EXPECT_EQ(WORD(network->Port), 5000);
    EXPECT_EQ(port_parse_name(no_address), 0xA901);
    EXPECT_EQ(port_parse_name(no_port), 0xA902);
    EXPECT_EQ(port_parse_name(gpib), SCAN_OK);
    EXPECT_STREQ(gpib->PortName, "IEEE-488");
    EXPECT_EQ(WORD(gpib->Port), 7);
    for (device* portless : {simulated, pass_through}) {
        EXPECT_EQ(port_parse_name(portless), SCAN_OK);
        EXPECT_EQ(WORD(portless->Port), PORT_NUMBER_NONE);
        // The connection kind is rewritten as well. The pass-through device came in as
        // CONNECT_DIAL_UP and leaves as CONNECT_LOCAL, so later code cannot rely on the kind it
        // was set up with.
        EXPECT_EQ(portless->ConnectType, CONNECT_LOCAL);
    }
}

// Two ways to get a slot are set against each other: port_slot_alloc wants the port to itself,
// port_slot_share joins a slot that was itself taken for sharing. Both answer -1 when refused.
// Names are parsed first, because the port number that parsing stores is what makes the two
// devices meet.
TEST_F(PortLayerTest, ASecondDeviceOnAPortJoinsOnlyWhenBothShare) {
    device* first = NewSerialDevice("COM3");
    device* second = NewSerialDevice("COM3");
    EngineMutexLock lock(INFINITE);
    ASSERT_EQ(port_parse_name(first), SCAN_OK);
    ASSERT_EQ(port_parse_name(second), SCAN_OK);

    ASSERT_EQ(port_slot_alloc(first), 0);
    EXPECT_EQ(port_slot_alloc(second), -1) << "the port is taken";
    EXPECT_EQ(port_slot_share(second), -1) << "an exclusive slot refuses sharing";
    port_slot_release(first);
    EXPECT_EQ(Slot(first)->in_use, 0);
    // The release marks the slot free, but the device still led to it in the check above. The test
    // therefore resets the device's slot number itself before asking for a slot again.
    first->port_slot = 0;

    ASSERT_EQ(port_slot_share(first), 0);
    ASSERT_EQ(port_slot_share(second), 0);
    EXPECT_EQ(Slot(first), Slot(second));
    EXPECT_EQ(device_shared_port_users(second), 2);
    // Joining does not move ownership: the device that took the slot first stays its owner.
    EXPECT_EQ(Slot(first)->owner, first);
    port_slot_release(second);
    // One of two users has left, so the slot must stay in use. Only the release by the last user
    // brings in_use down to 0.
    EXPECT_EQ(Slot(first)->in_use, 0xFF);
    port_slot_release(first);
    EXPECT_EQ(Slot(first)->in_use, 0);
    first->port_slot = second->port_slot = 0;
}

// The shared serial slot is taken first, so a search that matched on sharing alone would put the
// GPIB device into it. The second GPIB device has the same address, 5, and must land in the first
// one's slot.
TEST_F(PortLayerTest, GpibDevicesShareOnlyTheirOwnAddress) {
    device* serial = NewSerialDevice("COM3");
    serial->Share = 0xFF;
    device* gpib = NewDevice();
    gpib->ConnectType = CONNECT_IEEE_488;
    gpib->Port = 5;
    device* same_address = NewDevice();
    same_address->ConnectType = CONNECT_IEEE_488;
    same_address->Port = 5;
    EngineMutexLock lock(INFINITE);
    for (device* dev : {serial, gpib, same_address})
        ASSERT_EQ(port_parse_name(dev), SCAN_OK);
    ASSERT_EQ(port_slot_share(serial), 0);
    ASSERT_EQ(port_slot_share(gpib), 0);
    ASSERT_EQ(port_slot_share(same_address), 0);
    EXPECT_NE(Slot(gpib), Slot(serial));
    EXPECT_EQ(Slot(gpib), Slot(same_address));
}

// Neither the type nor the flag decides alone. With 0x4000 set, type 125 gets a datagram socket
// and type 30 a stream socket; without it, type 125 falls back to a stream while type 117 still
// gets datagrams. The flag also sets socket_io for 125 and 30, but not for 136.
TEST_F(PortLayerTest, SlotsOfNetworkDevicesChooseTheirSocketByRadioType) {
    struct Case {
        BYTE type;
        DWORD flags;
        DWORD socket_type;
        DWORD socket_io;
    };
    const Case cases[] = {
        {125, 0x4000, PORT_SOCKET_DATAGRAM, 1}, {125, 0, PORT_SOCKET_STREAM, 0},
        {117, 0, PORT_SOCKET_DATAGRAM, 0},      {136, 0x4000, PORT_SOCKET_DATAGRAM, 0},
        {30, 0x4000, PORT_SOCKET_STREAM, 1},
    };
    // Each round counts this up before use, giving ports 6001 to 6005. The slots are not released
    // between rounds, so devices on one and the same port would be refused from the second round
    // on.
    WORD port = 6000;
    for (const Case& c : cases) {
        device* dev = NewNetworkDevice(htonl(INADDR_LOOPBACK), ++port, c.type);
        dev->Flags = c.flags;
        EngineMutexLock lock(INFINITE);
        ASSERT_EQ(port_parse_name(dev), SCAN_OK);
        ASSERT_EQ(port_slot_alloc(dev), 0);
        // The cast makes a failure print the type as a number; a BYTE would be streamed as a
        // character.
        EXPECT_EQ(Slot(dev)->socket_type, c.socket_type) << int(c.type);
        EXPECT_EQ(Slot(dev)->socket_io, c.socket_io) << int(c.type);
        EXPECT_EQ(Slot(dev)->read_length, PORT_READ_BUFFER_SIZE);
    }
    device* serial = NewSerialDevice("COM2");
    EngineMutexLock lock(INFINITE);
    ASSERT_EQ(port_parse_name(serial), SCAN_OK);
    ASSERT_EQ(port_slot_alloc(serial), 0);
    EXPECT_EQ(Slot(serial)->read_length, PORT_READ_BUFFER_SIZE) << "what is there, in one read";
    // COM2 gives port number 2 * 8 = 16, and the snapshot carries it as soon as the slot is
    // allocated, before the port is opened.
    EXPECT_EQ(Slot(serial)->snapshot.port_number, 16);
    EXPECT_EQ(Slot(serial)->snapshot.tx_size, DWORD(PORT_RING_SIZE));
    EXPECT_EQ(Slot(serial)->snapshot.reset_flag, 1);
}

// A handle of -1 does not by itself mean closed. A device that needs no port still gets a slot,
// its driver's open still runs once, and the open flag is set, so DEVICE_FLAG_PORT_OPEN is the
// sign to go by.
TEST_F(PortLayerTest, ADeviceWithoutAPortIsOpenWithoutAHandleAndOpenedOnce) {
    device* simulated = NewSerialDevice("COM1");
    simulated->Type = 2;
    ASSERT_EQ(Open(simulated), SCAN_OK);
    EXPECT_EQ(driver_.opens, 1);
    ASSERT_NE(Slot(simulated), nullptr);
    EXPECT_EQ(Slot(simulated)->port_number, PORT_NUMBER_NONE);
    EXPECT_EQ(Slot(simulated)->handle, -1);
    EXPECT_TRUE(simulated->Flags & DEVICE_FLAG_PORT_OPEN);
}

TEST_F(PortLayerTest, SerialSettingsReachTheLine) {
    struct Case {
        const char* what;
        WORD baud;
        BYTE data_bits;
        BYTE stop_bits;
        BYTE parity;
        BYTE signal;
        speed_t speed;
        tcflag_t size;
        // These c_cflag bits must be on, and those in the next field must be off. A bit named in
        // neither goes unchecked, as CSTOPB does in the mark case.
        tcflag_t set;
        tcflag_t clear;
    };
    // The fields hold codes, not plain values. A WORD ends at 65535, so 0xFFFF stands for 115200
    // baud. Data bits 0 gives 8 and 2 gives 7; stop bits 1 gives two. Parity runs from 0 to 4:
    // none, odd, even, mark, space. Mark and space both use CMSPAR, and PARODD tells them apart.
    // Signal 26 switches on CTS/RTS flow control.
    const Case cases[] = {
        {"115200 8N1", 0xFFFF, 0, 0, 0, 22, B115200, CS8, 0, PARENB | CSTOPB | CRTSCTS | CMSPAR},
        {"9600 7E2", 9600, 2, 1, 2, 22, B9600, CS7, PARENB | CSTOPB, PARODD | CMSPAR},
        {"4800 8O1", 4800, 0, 0, 1, 22, B4800, CS8, PARENB | PARODD, CMSPAR | CSTOPB},
        {"mark", 1200, 0, 0, 3, 22, B1200, CS8, PARENB | PARODD | CMSPAR, 0},
        {"space", 1200, 0, 0, 4, 22, B1200, CS8, PARENB | CMSPAR, PARODD},
        {"CTS flow", 19200, 0, 0, 0, 26, B19200, CS8, CRTSCTS, PARENB},
    };
    // A pseudo-terminal keeps every setting except its character size and parity enable, which
    // it forces to 8 bits without parity; the fake port keeps those.
    for (const bool on_pty : {true, false}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (on_pty ? " (pty)" : " (fake)");
            PseudoTerminalPair pty;
            fake_port fake("settings");
            // Both kinds of port are created in each round, but COM3 is mapped to just one of
            // them, so the same device name is tried on each.
            MapCom("COM3", on_pty ? pty.SlavePath() : fake.DevicePath());
            device* dev = NewSerialDevice("COM3", c.signal);
            dev->Baud = c.baud;
            dev->Dbits = c.data_bits;
            dev->Sbits = c.stop_bits;
            dev->Parity = c.parity;
            ASSERT_EQ(Open(dev), SCAN_OK) << what;

            termios line = fake.Settings();
            if (on_pty) {
                ASSERT_EQ(tcgetattr(pty.SlaveFd(), &line), 0);
            }
            // Bits the pseudo-terminal overrides are taken out of the comparison. For "9600 7E2"
            // the set bits are PARENB and CSTOPB; on the pseudo-terminal only CSTOPB is left to
            // check, on the fake port both are.
            const tcflag_t forced = on_pty ? tcflag_t(CSIZE | PARENB) : 0;
            EXPECT_EQ(cfgetospeed(&line), c.speed) << what;
            EXPECT_EQ(cfgetispeed(&line), c.speed) << what;
            if (!on_pty) {
                EXPECT_EQ(line.c_cflag & CSIZE, c.size) << what;
            }
            EXPECT_EQ(line.c_cflag & c.set & ~forced, c.set & ~forced) << what;
            EXPECT_EQ(line.c_cflag & c.clear, 0u) << what;
            // The line must pass bytes through unchanged. ICRNL would turn a received 0x0D into
            // 0x0A, ISTRIP would cut off the eighth bit, and IXON would swallow 0x11 and 0x13 as
            // flow control.
            EXPECT_EQ(line.c_iflag & (IXON | IXOFF | INPCK | ICRNL | ISTRIP), 0u) << what;
            // With ICANON the terminal would hold input back until a line end arrives, and with
            // ECHO it would send received bytes back to the radio.
            EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u) << what;
            EXPECT_EQ(line.c_oflag & OPOST, 0u) << what;
            // CLOCAL makes the line ignore carrier detect, so a cable that does not wire that
            // signal still works.
            EXPECT_TRUE(line.c_cflag & CLOCAL) << what;
            Close(dev);
        }
    }
}

// The driver's open fills its model's defaults into what the section leaves 0; the line runs
// with them, and with what the section names where it names it.
TEST_F(PortLayerTest, TheLineTakesTheDriversDefaultsWhereTheSectionNamesNone) {
    // The fixture is given this object's address, so static storage keeps it valid until teardown
    // is over.
    static constexpr driver_model_defaults two_stop_bits = {9600, 3, 1, 1, 1, 0, 5, 1, 100, 1, 10000000};
    struct Case {
        const char* what;
        WORD baud;
        BYTE data_bits;
        BYTE stop_bits;
        WORD own_baud; // the driver sets the line up at open itself
        speed_t speed;
        tcflag_t size;
        bool two_stop;
    };
    // A 0 means the section is silent and the default of two stop bits applies, while the code 2
    // asks for one stop bit and must win over it. In the last row the section says 4800, but the
    // driver sets 38400 during its open, and the layer must not put 4800 back afterwards.
    const Case cases[] = {
        {"names the baud only", 4800, 0, 0, 0, B4800, CS8, true},
        {"names nothing", 0, 0, 0, 0, B9600, CS8, true},
        {"names one stop bit", 0, 0, 2, 0, B9600, CS8, false},
        {"names 7 data bits", 19200, 2, 0, 0, B19200, CS7, true},
        {"driver's own set-up", 4800, 0, 0, 38400, B38400, CS8, true},
    };
    driver_.defaults = &two_stop_bits;
    for (const Case& c : cases) {
        fake_port fake("defaults");
        MapCom("COM3", fake.DevicePath());
        driver_.own_baud = c.own_baud;
        device* dev = NewSerialDevice("COM3");
        dev->Baud = c.baud;
        dev->Dbits = c.data_bits;
        dev->Sbits = c.stop_bits;
        ASSERT_EQ(Open(dev), SCAN_OK) << c.what;
        const termios line = fake.Settings();
        EXPECT_EQ(cfgetospeed(&line), c.speed) << c.what;
        EXPECT_EQ(line.c_cflag & CSIZE, c.size) << c.what;
        EXPECT_EQ((line.c_cflag & CSTOPB) != 0, c.two_stop) << c.what;
        Close(dev);
    }

    // Two stop bits reach a real terminal line too.
    PseudoTerminalPair pty;
    MapCom("COM4", pty.SlavePath());
    // The last row left 38400 here. Without the reset the driver would set that speed again and
    // the check for the default of 9600 would fail.
    driver_.own_baud = 0;
    device* dev = NewSerialDevice("COM4");
    dev->Baud = 0;
    ASSERT_EQ(Open(dev), SCAN_OK);
    termios line{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &line), 0);
    // The stop bits can be checked on a pseudo-terminal, because it forces only the character size
    // and parity enable.
    EXPECT_TRUE(line.c_cflag & CSTOPB);
    EXPECT_EQ(cfgetospeed(&line), speed_t(B9600));
}

// Signal 27 gives software flow control in one direction: IXON lets the other end pause our
// output, while IXOFF stays off, so the terminal sends no stop characters of its own. 0x11 and
// 0x13 are the usual XON and XOFF characters.
TEST_F(PortLayerTest, XonXoffAndLaterBaudChangesReachTheLine) {
    PseudoTerminalPair pty;
    MapCom("COM7", pty.SlavePath());
    device* dev = NewSerialDevice("COM7", 27);
    ASSERT_EQ(Open(dev), SCAN_OK);
    termios line{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &line), 0);
    EXPECT_TRUE(line.c_iflag & IXON);
    EXPECT_FALSE(line.c_iflag & IXOFF);
    EXPECT_EQ(line.c_cc[VSTART], 0x11);
    EXPECT_EQ(line.c_cc[VSTOP], 0x13);

    // A driver switching speed, keeping the parity (code 9 is none of the known ones).
    {
        EngineMutexLock lock(INFINITE);
        ASSERT_EQ(port_configure_serial(Slot(dev), dev, 38400, 9, 0, 0), SCAN_OK);
    }
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &line), 0);
    EXPECT_EQ(cfgetospeed(&line), speed_t(B38400));

    EngineMutexLock lock(INFINITE);
    // 12345 has no matching termios speed constant, so the call must report 0x9907 and not settle
    // for a nearby speed.
    EXPECT_EQ(port_configure_serial(Slot(dev), dev, 12345, 0, 0, 0), 0x9907) << "no such line speed";
}

// Each round opens a fresh port with one signal code and compares the lines at the far end with
// the states kept in the slot.
TEST_F(PortLayerTest, TheSignalSettingDrivesDtrAndRts) {
    struct Case {
        BYTE signal;
        BYTE type;
        bool dtr;
        bool rts;
    };
    // Code 20 depends on the radio type: type 18 gets RTS, type 14 gets neither line. Codes 17 and
    // 25 leave both off, 19 raises RTS alone and 21 DTR alone. Codes 0 and 30 raise both, just as
    // 22 and 26 do.
    const Case cases[] = {
        {17, 14, false, false}, {25, 14, false, false}, {19, 14, false, true}, {20, 18, false, true},
        {20, 14, false, false}, {21, 14, true, false},  {22, 14, true, true},  {26, 14, true, true},
        {0, 14, true, true},    {30, 14, true, true},
    };
    for (const Case& c : cases) {
        fake_port fake("signal");
        MapCom("COM4", fake.DevicePath());
        device* dev = NewSerialDevice("COM4", c.signal);
        dev->Type = c.type;
        ASSERT_EQ(Open(dev), SCAN_OK);
        EXPECT_EQ(fake.Dtr(), c.dtr) << int(c.signal);
        EXPECT_EQ(fake.Rts(), c.rts) << int(c.signal);
        // The slot keeps the line states as 0xFF or 0, not as 1 or 0, so a comparison with 1 would
        // miss a raised line.
        EXPECT_EQ(Slot(dev)->dtr_state, c.dtr ? 0xFF : 0);
        EXPECT_EQ(Slot(dev)->rts_state, c.rts ? 0xFF : 0);
        Close(dev);
    }
}

TEST_F(PortLayerTest, ControlLineActionsSwitchAndToggle) {
    fake_port fake("lines");
    MapCom("COM4", fake.DevicePath());
    device* dev = NewSerialDevice("COM4", 17); // both lines start off
    ASSERT_EQ(Open(dev), SCAN_OK);
    // The slot is used directly from here on, so the lock is held to the end of the test, after
    // Open has returned.
    EngineMutexLock lock(INFINITE);
    port_slot* slot = Slot(dev);

    port_set_control_line(slot, PORT_DTR_ON);
    EXPECT_TRUE(fake.Dtr());
    port_set_control_line(slot, PORT_RTS_TOGGLE);
    EXPECT_TRUE(fake.Rts());
    port_set_control_line(slot, PORT_RTS_TOGGLE);
    EXPECT_FALSE(fake.Rts()) << "toggling twice restores the line";
    port_set_control_line(slot, PORT_DTR_TOGGLE);
    // DTR was on before the pair of toggles, so it must be on again here. RTS was tried from the
    // off state, which covers both starting points.
    port_set_control_line(slot, PORT_DTR_TOGGLE);
    EXPECT_TRUE(fake.Dtr());
    port_set_control_line(slot, PORT_DTR_OFF);
    EXPECT_FALSE(fake.Dtr());
    // Both lines are down at this point, and this action must raise neither.
    port_set_control_line(slot, 6);
    EXPECT_FALSE(fake.Dtr());
    EXPECT_FALSE(fake.Rts());
}

// A failure of the system call is reported as 0xC000 plus errno. On Linux ENOENT is 2 and gives
// 0xC002, EBUSY is 16 and gives 0xC010, and ENOTTY is 25 and gives 0xC019. A COM name missing from
// the map counts as ENOENT, like a path that does not exist.
TEST_F(PortLayerTest, OpenFailuresNameTheCause) {
    fake_port busy("busy");
    ASSERT_GE(busy.OpenPortEnd(), 0); // another program has it
    MapCom("COM5", "/dev/no-such-serial-port");
    MapCom("COM6", busy.DevicePath());
    MapCom("COM8", ini_); // a plain file is no serial port

    struct Case {
        const char* name;
        WORD status;
    };
    const Case cases[] = {
        {"COM2", WORD(0xC000 + ENOENT)}, // no mapping
        {"COM5", WORD(0xC000 + ENOENT)},
        {"COM6", WORD(0xC000 + EBUSY)},
        {"COM8", WORD(0xC000 + ENOTTY)},
    };
    for (const Case& c : cases) {
        device* dev = NewSerialDevice(c.name);
        EXPECT_EQ(Open(dev), c.status) << c.name;
        // After a failed open the slot is still there to be read, but it holds no handle and the
        // device is not marked open.
        EXPECT_EQ(Slot(dev)->handle, -1) << c.name;
        EXPECT_FALSE(dev->Flags & DEVICE_FLAG_PORT_OPEN) << c.name;
        Close(dev);
    }

    device* gpib = NewDevice();
    gpib->ConnectType = CONNECT_IEEE_488;
    gpib->Port = 5;
    EXPECT_EQ(Open(gpib), SCAN_E_GPIB_LIBRARY) << "no GPIB link to connect through";

    // The open resolves a host name before it takes the lock; one left unresolved here is
    // refused rather than looked up under the lock (even one that would resolve).
    device* unresolved = NewNetworkDevice(0xFFFFFFFFu, 6100, 125);
    std::strcpy(unresolved->host_name, "localhost");
    EXPECT_EQ(Open(unresolved), SCAN_E_HOST_UNRESOLVED);
    const DWORD address = unresolved->ipv4_address; // a packed field: read, not bound
    // The address still holds the unresolved mark, which shows that no lookup result was stored.
    EXPECT_EQ(address, 0xFFFFFFFFu);
}

// The port is opened before the driver is asked, so a refusal by the driver has to close it again.
// The driver's own status is handed back unchanged.
TEST_F(PortLayerTest, ARefusedDriverOpenLeavesThePortClosed) {
    fake_port fake("refused");
    MapCom("COM4", fake.DevicePath());
    driver_.open_status = SCAN_E_WRONG_TYPE;
    device* dev = NewSerialDevice("COM4");
    EXPECT_EQ(Open(dev), SCAN_E_WRONG_TYPE);
    EXPECT_FALSE(fake.IsOpen());
    EXPECT_EQ(Slot(dev)->handle, -1);

    driver_.open_status = SCAN_OK;
    EngineMutexLock lock(INFINITE);
    EXPECT_EQ(port_reopen(dev), SCAN_OK);
    EXPECT_TRUE(fake.IsOpen());
    // The refused attempt counts too, so the reopen makes it two: port_reopen runs the driver's
    // open again and does not merely reopen the line.
    EXPECT_EQ(driver_.opens, 2);
    // A device that was never opened has nothing to reopen and is refused with its own status.
    EXPECT_EQ(port_reopen(NewDevice()), SCAN_E_BAD_HANDLE);
}

TEST_F(PortLayerTest, HostNamesResolveToIpv4) {
    DWORD address = 0;
    EXPECT_EQ(port_resolve_host("127.0.0.1", &address), SCAN_OK);
    EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
    // Cleared so that the result of the lookup before cannot satisfy the next check.
    address = 0;
    EXPECT_EQ(port_resolve_host("localhost", &address), SCAN_OK);
    // The address is in network byte order, so on a little-endian machine the low byte is the
    // first octet. Only that octet is compared, which accepts any loopback address 127.x.y.z.
    EXPECT_EQ(address & 0xFF, 127u);
    EXPECT_EQ(port_resolve_host("", &address), SCAN_E_HOST_UNRESOLVED);
}

// A serial port is a character device. A path in the map that leads to anything else (a
// mistyped path naming a file of the user's, a folder, a pipe, a link to a file) is refused
// before a byte could be written, and the refusal names the COM name and the path. The line's
// settings are left to the driver here, so that on a file the open would reach the driver,
// whose first command would go over the file's first bytes.
TEST_F(PortLayerTest, APathThatIsNoCharacterDeviceIsNeverOpenedAsAPort) {
    const std::string folder = home_.Root() + "/ports";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    const std::string notes = folder + "/notes.txt";
    const std::string kept = "The user's notes, line one.\n";
    std::ofstream(notes, std::ios::binary) << kept;
    const std::string pipe = folder + "/pipe";
    // Nobody holds the other end of this pipe, so a blocking open for reading or writing alone
    // would never return.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string link = folder + "/link";
    // The link leads to the notes file, so its case expects the kind of the target, "a file",
    // while the message keeps the link's own path.
    ASSERT_EQ(symlink(notes.c_str(), link.c_str()), 0);
    struct Case {
        const char* name;
        std::string path;
        const char* kind;
    };
    const Case cases[] = {
        {"COM7", notes, "a file"},
        {"COM8", link, "a file"},
        {"COM9", folder, "a folder"},
        {"COM10", pipe, "a named pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapCom(c.name, c.path);
        device* dev = NewSerialDevice(c.name);
        dev->Baud = 0;
        EXPECT_EQ(Open(dev), WORD(0xC000 + ENOTTY));
        EXPECT_EQ(Slot(dev)->handle, -1);
        EXPECT_EQ(driver_.opens, 0) << "the driver never had the file";
        Close(dev);
        // The refusal is looked up by COM name after the device is closed, so it must outlast the
        // Close.
        const std::string told = port_refusal(c.name);
        // The first line of the refusal is the status and is compared word for word; the text
        // after it is only searched for the sentence about writing.
        const std::string status = told.substr(0, told.find('\n'));
        EXPECT_EQ(status, std::string(c.name) + " is \"" + c.path + "\", " + c.kind + ", not a serial port");
        EXPECT_NE(told.find("Nothing was written to it."), std::string::npos) << told;
    }
    EXPECT_TRUE(FileContents(notes) == kept) << "the file keeps its bytes";

    // A pseudo-terminal is a character device, and the next open of the name clears the refusal.
    PseudoTerminalPair pty;
    MapCom("COM7", pty.SlavePath());
    // The name is opened in lower case and the refusal asked for in upper case. COM7 was refused
    // in the loop above, so the empty answer shows that both spellings reach the same entry and
    // that the open cleared it.
    device* dev = NewSerialDevice("com7");
    EXPECT_EQ(Open(dev), SCAN_OK);
    EXPECT_EQ(port_refusal("COM7"), "");
    Close(dev);
}

// A serial port is a terminal device of the system's or the user's own, reached as the writers
// reach a file. A character device of another kind (/dev/null, the kernel's log), a console, the
// terminals every process shares (the multiplexer, the controlling terminal), another user's
// pseudo-terminal left open to all, and another user's link to a terminal in a folder of the
// user's are refused before a byte is written, each named; the user's own link to the terminal
// is followed.
TEST_F(PortLayerTest, OnlyATerminalReachedByTheWritersRuleForLinksIsOpenedAsAPort) {
    PseudoTerminalPair pty;
    PseudoTerminalPair others;
    const std::string folder = home_.Root() + "/ports";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    const std::string mine = folder + "/mine";
    ASSERT_EQ(symlink(pty.SlavePath().c_str(), mine.c_str()), 0);
    // Both links lead to the same terminal, so once the owner of this one is changed, ownership is
    // the only thing that sets them apart.
    const std::string theirs = folder + "/theirs";
    ASSERT_EQ(symlink(pty.SlavePath().c_str(), theirs.c_str()), 0);
    // Giving files to another user takes root, so the cases about foreign ownership are added only
    // then.
    const bool root = geteuid() == 0;
    if (root) {
        // lchown changes the link itself; chown would follow it and give away the terminal that
        // the last case must be able to open.
        ASSERT_EQ(lchown(theirs.c_str(), 4242, 4242), 0);
        ASSERT_EQ(chown(others.SlavePath().c_str(), 4242, 4242), 0);
        ASSERT_EQ(chmod(others.SlavePath().c_str(), 0666), 0);
    }
    struct Case {
        const char* name;
        std::string path;
        std::string status; // "" when it opens
    };
    std::vector<Case> cases = {
        {"COM11", "/dev/null", "COM11 is \"/dev/null\", a device of another kind, not a serial port"},
        {"COM16", "/dev/ptmx", "COM16 is \"/dev/ptmx\", the pseudo-terminal multiplexer, not a serial port"},
        {"COM17", "/dev/tty", "COM17 is \"/dev/tty\", the controlling terminal, not a serial port"},
    };
    if (access("/dev/kmsg", F_OK) == 0)
        cases.push_back(
            {"COM13", "/dev/kmsg", "COM13 is \"/dev/kmsg\", a device of another kind, not a serial port"});
    // The console is tried with a real open, since the node can exist with no console behind it.
    // O_NOCTTY keeps the probe from making it the controlling terminal of the test.
    if (const int console = root ? open("/dev/tty0", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
        console >= 0) {
        close(console);
        cases.push_back({"COM14", "/dev/tty0", "COM14 is \"/dev/tty0\", a console, not a serial port"});
    }
    if (root) {
        cases.push_back(
            {"COM15", theirs,
             "COM15 is \"" + theirs + "\": the symbolic link \"" + theirs + "\" belongs to another user"});
        cases.push_back({"COM18", others.SlavePath(),
                         "COM18 is \"" + others.SlavePath() + "\": the terminal \"" + others.SlavePath() +
                             "\" belongs to another user"});
        cases.push_back(
            {"COM19", "/dev/console", "COM19 is \"/dev/console\", the console, not a serial port"});
    }
    cases.push_back({"COM12", mine, ""}); // last: the driver has it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapCom(c.name, c.path);
        device* dev = NewSerialDevice(c.name);
        if (!c.status.empty()) dev->Baud = 0; // the line's settings are left to the driver
        const WORD opened = Open(dev);
        const std::string told = port_refusal(c.name);
        if (c.status.empty()) {
            EXPECT_EQ(opened, SCAN_OK);
            EXPECT_EQ(told, "");
        } else {
            EXPECT_NE(opened, SCAN_OK);
            EXPECT_EQ(Slot(dev)->handle, -1);
            // The count runs on across the rounds, so a single successful open earlier in the list
            // would break this check for every refusal after it.
            EXPECT_EQ(driver_.opens, 0) << "the driver never had the device";
            EXPECT_EQ(told.substr(0, told.find('\n')), c.status);
            EXPECT_NE(told.find("Nothing was written to it."), std::string::npos) << told;
        }
        Close(dev);
    }
}

// A port map that another user could have written is not used: the port is not opened, and
// the refusal names the port, its path and why.
TEST_F(PortLayerTest, APortMapOthersCouldHaveWrittenIsNotUsed) {
    PseudoTerminalPair pty;
    MapCom("COM3", pty.SlavePath());
    ASSERT_EQ(chmod(ini_.c_str(), 0666), 0);
    device* dev = NewSerialDevice("COM3");
    EXPECT_EQ(Open(dev), WORD(0xC000 + EPERM));
    EXPECT_EQ(Slot(dev)->handle, -1);
    Close(dev);
    const std::string told = port_refusal("COM3");
    EXPECT_EQ(told.substr(0, told.find('\n')), "COM3 is not opened at \"" + pty.SlavePath() +
                                                   "\": the port map can be changed by other users");
    EXPECT_NE(told.find("the configuration file \"" + ini_ + "\" can be changed by other users"),
              std::string::npos)
        << told;

    // Taking the write permission back is enough for the same device to open, so the file's mode
    // is looked at on each open and the earlier refusal does not stick.
    ASSERT_EQ(chmod(ini_.c_str(), 0600), 0);
    EXPECT_EQ(Open(dev), SCAN_OK);
    EXPECT_EQ(port_refusal("COM3"), "");
    Close(dev);
}

// A lookup only reads the map, so the mapped path need not exist. Case does not matter in the
// name, and a name that is not mapped gives an empty string.
TEST_F(PortLayerTest, ThePortMapComesFromTheConfigurationFile) {
    MapCom("COM9", "/dev/ttyUSB3");
    EXPECT_EQ(port_map_lookup("COM9"), "/dev/ttyUSB3");
    EXPECT_EQ(port_map_lookup("com9"), "/dev/ttyUSB3");
    EXPECT_EQ(port_map_lookup("COM10"), "");
    // A null path drops the file set for the test and goes back to the default one in the user's
    // configuration folder.
    port_set_config_file(nullptr);
    EXPECT_EQ(port_config_file(), home_.ConfigPath("Veltrim.ini"));
}

} // namespace
