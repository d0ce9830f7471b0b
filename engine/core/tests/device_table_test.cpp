// The device table: radio types and their drivers and pools, the checks of an open, slots,
// pass-through devices and their pseudo ports, the squelch line, and the port thread's life.
#include "device_test_fixture.h"

#include "core/port_layer.h"
#include "core/port_slot.h"

#include <functional>

namespace {

// Packed record fields are read by value: the assertions would bind references to them.
template <typename T> T value_of(T value) {
    return value;
}

TEST(DriverTable, TypesKnowTheirFamilyAndPools) {
    struct expectation {
        BYTE type;
        driver_family family;
        driver_pools pools;
    };
    // Types 39 and 40 share a family but differ in pools, so the pools belong to the type and
    // cannot be derived from its family. The rows that answer DRIVER_FAMILY_NONE cover 0 and 255,
    // the ends of a BYTE, as well as numbers between listed types such as 9, and they expect no
    // pools either.
    const expectation table[] = {
        {1, DRIVER_FAMILY_SIMULATED, DRIVER_POOLS_EVENTS},
        {14, DRIVER_FAMILY_AR3000, DRIVER_POOLS_EVENTS},
        {39, DRIVER_FAMILY_DC44X, DRIVER_POOLS_NONE},
        {40, DRIVER_FAMILY_DC44X, DRIVER_POOLS_EVENTS},
        {24, DRIVER_FAMILY_GPS, DRIVER_POOLS_NONE},
        {110, DRIVER_FAMILY_GPS, DRIVER_POOLS_NONE},
        {74, DRIVER_FAMILY_DFINDER, DRIVER_POOLS_BEARINGS},
        {109, DRIVER_FAMILY_DFP, DRIVER_POOLS_BEARINGS},
        {121, DRIVER_FAMILY_TCI817X_PAN, DRIVER_POOLS_NONE},
        {132, DRIVER_FAMILY_NULL_DEVICE, DRIVER_POOLS_EVENTS},
        {138, DRIVER_FAMILY_UNIDEN_GSS, DRIVER_POOLS_EVENTS},
        {9, DRIVER_FAMILY_NONE, DRIVER_POOLS_NONE},
        {135, DRIVER_FAMILY_NONE, DRIVER_POOLS_NONE},
        {0, DRIVER_FAMILY_NONE, DRIVER_POOLS_NONE},
        {139, DRIVER_FAMILY_NONE, DRIVER_POOLS_NONE},
        {255, DRIVER_FAMILY_NONE, DRIVER_POOLS_NONE},
    };
    // The type is printed through int because a BYTE streams as a character, which would make the
    // failure text unreadable.
    for (const expectation& entry : table) {
        EXPECT_EQ(driver_family_of_type(entry.type), entry.family) << int(entry.type);
        EXPECT_EQ(driver_pools_of_type(entry.type), entry.pools) << int(entry.type);
    }
}

TEST(DriverTable, TheTableEndsAtItsLastListedTypeWithinTheRadioTypes) {
    // The last type comes from the table itself, so the test keeps working when types are
    // appended. It has to lie within SCAN_HIGHEST_RADIO_TYPE.
    const BYTE last = driver_table_last_type();
    EXPECT_NE(driver_family_of_type(last), DRIVER_FAMILY_NONE) << "the last type listed has a family";
    EXPECT_LE(last, SCAN_HIGHEST_RADIO_TYPE);
    // A lambda without captures converts to the plain function pointer that the table stores. Its
    // body is not reached here, since each bind below is expected to be refused.
    const driver_entry_proc entry = [](int, device*, void*, void*) -> WORD { return SCAN_OK; };
    // Past the table, up to the highest radio type and one beyond: no family, no stand-in.
    for (int type = last + 1; type <= SCAN_HIGHEST_RADIO_TYPE + 1; ++type) {
        EXPECT_EQ(driver_family_of_type(BYTE(type)), DRIVER_FAMILY_NONE) << type;
        EXPECT_EQ(driver_binding_of_type(BYTE(type)).entry, nullptr) << type;
        EXPECT_EQ(driver_table_bind_test_type(BYTE(type), entry, DRIVER_POOLS_NONE), SCAN_E_BAD_ARGUMENT)
            << type;
    }
}

TEST(DriverTable, TheTestSeamTakesPortlessTypesAndPortTypesWithoutADriver) {
    const driver_entry_proc entry = [](int, device*, void*, void*) -> WORD { return SCAN_OK; };
    // A bind is refused for a type that already has both a port and a driver, and for numbers such
    // as 0 and 139. It is accepted when either half is missing: type 9 has a port but no family,
    // and type 72 has no port.
    struct Case {
        BYTE type;
        WORD answer;
    } cases[] = {
        {14, SCAN_E_BAD_ARGUMENT}, // a port and a driver of its own
        {33, SCAN_E_BAD_ARGUMENT},
        {0, SCAN_E_BAD_ARGUMENT},
        {139, SCAN_E_BAD_ARGUMENT},
        {9, SCAN_OK},  // a port, no family
        {72, SCAN_OK}, // no port
    };
    for (const Case& c : cases) {
        // Read before the bind, because an accepted type may already have a driver. Unbinding has
        // to bring back exactly this value, which is not necessarily null.
        const driver_entry_proc own_entry = driver_binding_of_type(c.type).entry;
        EXPECT_EQ(driver_table_bind_test_type(c.type, entry, DRIVER_POOLS_NONE), c.answer) << int(c.type);
        if (c.answer == SCAN_OK) {
            EXPECT_EQ(driver_binding_of_type(c.type).entry, entry) << int(c.type);
            // A null entry unbinds. The binding lives in the driver table and not in an object of
            // this test, so each accepted row is undone before the next one runs.
            driver_table_bind_test_type(c.type, nullptr, DRIVER_POOLS_NONE);
            EXPECT_EQ(driver_binding_of_type(c.type).entry, own_entry)
                << int(c.type) << ": its own driver, or none";
        }
    }
    // A bind replaces the whole binding, not just the entry: the family becomes DRIVER_FAMILY_TEST
    // and the pools are those passed in. The family must also lead back to the bound entry through
    // driver_family_entry, so lookups by type and by family agree.
    const driver_binding own = driver_binding_of_type(3);
    ASSERT_EQ(driver_table_bind_test_type(3, entry, DRIVER_POOLS_BEARINGS), SCAN_OK);
    const driver_binding bound = driver_binding_of_type(3);
    EXPECT_EQ(bound.entry, entry);
    EXPECT_EQ(bound.family, DRIVER_FAMILY_TEST);
    EXPECT_EQ(bound.pools, DRIVER_POOLS_BEARINGS);
    EXPECT_EQ(driver_family_entry(DRIVER_FAMILY_TEST), entry);
    EXPECT_EQ(driver_table_bind_test_type(3, nullptr, DRIVER_POOLS_NONE), SCAN_OK);
    EXPECT_EQ(driver_binding_of_type(3).entry, own.entry) << "unbound, the type has its own driver or none";
}

TEST(SquelchLine, EachSignalSettingNamesItsModemLine) {
    struct expectation {
        BYTE signal;
        BYTE mask;
        bool inverted;
    };
    // Signals 1 to 4 name four different lines, and 5 to 8 name the same four in the same order
    // but inverted: signal 2 gives 0x40 plain and signal 6 gives 0x40 inverted. Several settings
    // share a line, such as 1, 19, 20 and 25 on 0x80. A mask of 0 means that the setting, 0
    // included, watches no line.
    const expectation table[] = {
        {1, 0x80, false},  {19, 0x80, false}, {20, 0x80, false}, {25, 0x80, false}, {2, 0x40, false},
        {17, 0x40, false}, {18, 0x40, false}, {3, 0x20, false},  {4, 0x10, false},  {5, 0x80, true},
        {6, 0x40, true},   {7, 0x20, true},   {8, 0x10, true},   {21, 0, false},    {24, 0, false},
        {26, 0, false},    {27, 0, false},    {0, 0, false},
    };
    for (const expectation& entry : table) {
        const squelch_line line = squelch_line_of_signal(entry.signal);
        EXPECT_EQ(line.mask, entry.mask) << int(entry.signal);
        EXPECT_EQ(line.inverted, entry.inverted) << int(entry.signal);
    }
}

using DeviceTable = DeviceTest;

TEST_F(DeviceTable, OpenBindsTheDriverAndSetsTheRunTimeFields) {
    device record = Record();
    // Signal 6 maps to mask 0x40 inverted, which differs from the stale 0x10 below. The test can
    // therefore tell a mask worked out by the open from one carried over in the record.
    record.Signal = 6;
    record.squelch_line_mask = 0x10; // stale values a status copy may carry
    record.current_vfo.frequency = 12345;
    record.capability_word = 0x77;
    record.status_word = 0x1234;
    // Checked before the first open, so that the thread seen afterwards must come from that open.
    EXPECT_EQ(engine_port_thread(), nullptr);
    const WORD handle = Open(record);
    ASSERT_EQ(handle, 1);
    EXPECT_NE(engine_port_thread(), nullptr) << "the first open starts the port thread";

    // The status is a copy of the slot's record, so it shows what the open wrote and not what the
    // caller passed in.
    const device status = Status(handle);
    EXPECT_EQ(value_of(status.device_number), 1);
    EXPECT_EQ(value_of(status.bound), 0xFF);
    EXPECT_EQ(value_of(status.active), 0xFF);
    // The record's driver_entry field holds the family number as a DWORD, not a pointer to the
    // driver's function.
    EXPECT_EQ(value_of(status.driver_entry), DWORD(DRIVER_FAMILY_TEST));
    // The caller's 0x77 is replaced and not merged: OR-ing 1 into 0x77 would leave 0x77.
    EXPECT_EQ(value_of(status.capability_word), 1u);
    EXPECT_EQ(value_of(status.port_handle), -1);
    EXPECT_EQ(value_of(status.status_word), 0);
    EXPECT_EQ(value_of(status.current_vfo.frequency), 0u);
    EXPECT_EQ(value_of(status.squelch_line_mask), 0x40);
    EXPECT_EQ(value_of(status.squelch_line_inverted), 0xFF);
    EXPECT_EQ(value_of(status.Port), PORT_NUMBER_NONE) << "the test type has no port";
    EXPECT_NE(value_of(status.port_slot), 0u);
    EXPECT_EQ(value_of(record.device_number), 1) << "the caller's record gets the slot's copy";
    EXPECT_EQ(value_of(record.squelch_line_mask), 0x40);
    ASSERT_EQ(CallsOf(DRV_OPEN).size(), 1u);
    EXPECT_EQ(CallsOf(DRV_OPEN)[0].device, 1);

    // Signal 17 names the same line as signal 6 but not inverted. The mask is again 0x40 while the
    // inverted byte is 0 and not 0xFF, which shows that both are worked out for each device.
    device plain = Record();
    plain.Signal = 17;
    const WORD second = Open(plain);
    ASSERT_EQ(second, 2);
    EXPECT_EQ(value_of(Status(second).squelch_line_mask), 0x40);
    EXPECT_EQ(value_of(Status(second).squelch_line_inverted), 0);

    // The first device is closed while the second is still open. Status then finds no open device
    // behind the handle and returns its zeroed copy, hence bound 0. The port thread is checked
    // after the second close, since it runs until no device is left.
    Close(handle);
    EXPECT_EQ(value_of(Status(handle).bound), 0) << "closed: no longer an open device";
    EXPECT_EQ(CallsOf(DRV_CLOSE).size(), 1u);
    Close(second);
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(engine_port_thread(), nullptr) << "the last close ends the port thread";
    EXPECT_FALSE(port_slots_in_use());
}

TEST_F(DeviceTable, RefusedRecordsTakeNothing) {
    // Each row edits a fresh valid record through change and names the status the open must
    // answer. A new check in the open needs a row here whose other fields are valid, or an earlier
    // check may answer first.
    struct refusal {
        const char* what;
        std::function<void(device&)> change;
        WORD status;
    };
    const refusal refusals[] = {
        {"type 0", [](device& r) { r.Type = 0; }, SCAN_E_BAD_ARGUMENT},
        {"type 139", [](device& r) { r.Type = 139; }, SCAN_E_BAD_ARGUMENT},
        {"past the radio types", [](device& r) { r.Type = SCAN_HIGHEST_RADIO_TYPE + 1; },
         SCAN_E_BAD_ARGUMENT},
        {"type 9 has no driver", [](device& r) { r.Type = 9; }, SCAN_E_BAD_ARGUMENT},
        {"network without an address",
         [](device& r) {
             // The port is filled in and the address stays 0 from Record, so the missing address
             // alone causes the refusal.
             r.ConnectType = CONNECT_NETWORK;
             r.IPPort = 50000;
         },
         SCAN_E_NO_NETWORK_ADDRESS},
        {"net dial-up without a port",
         [](device& r) {
             // The reverse of the row above: the address is present and IPPort stays 0. Both
             // halves are required.
             r.ConnectType = CONNECT_NET_DIAL_UP;
             r.ipv4_address = 0x0100007F;
         },
         SCAN_E_NO_NETWORK_ADDRESS},
        {"GPIB address 0",
         [](device& r) {
             r.ConnectType = CONNECT_IEEE_488;
             r.Port = 0;
         },
         SCAN_E_BAD_GPIB_ADDRESS},
        {"GPIB address 21",
         [](device& r) {
             // Address 21 is refused although the higher address 30 opens in
             // SettingsAtTheEdgeOfTheChecksOpen, so the check is more than a comparison with an
             // upper limit.
             r.ConnectType = CONNECT_IEEE_488;
             r.Port = 21;
         },
         SCAN_E_BAD_GPIB_ADDRESS},
        {"GPIB address 31",
         [](device& r) {
             r.ConnectType = CONNECT_IEEE_488;
             r.Port = 31;
         },
         SCAN_E_BAD_GPIB_ADDRESS},
        {"signal 9", [](device& r) { r.Signal = 9; }, SCAN_E_BAD_SIGNAL},
        {"signal 16", [](device& r) { r.Signal = 16; }, SCAN_E_BAD_SIGNAL},
        {"signal 25 on a network",
         [](device& r) {
             // The address and port are filled in so that the record meets the network check, and
             // the refusal can come from the signal.
             r.Signal = 25;
             r.ConnectType = CONNECT_NETWORK;
             r.ipv4_address = 0x0100007F;
             r.IPPort = 50000;
         },
         SCAN_E_SIGNAL_NOT_ALLOWED},
        {"signal 25 on dial-up without options",
         [](device& r) {
             // Option2 stays 0 here. One option is not enough for signal 25 on dial-up: the edge
             // test below sets both to 0xFF and opens.
             r.Signal = 25;
             r.ConnectType = CONNECT_DIAL_UP;
             r.Option1 = 0xFF;
         },
         SCAN_E_SIGNAL_NOT_ALLOWED},
        {"pass-through without a host", [](device& r) { r.PassThru = 1; }, SCAN_E_NO_HOST_DEVICE},
        {"pass-through to handle 11",
         [](device& r) {
             // The table has ten slots, so handle 11 is one past the last valid one.
             r.PassThru = 1;
             r.host_handle = 11;
         },
         SCAN_E_NO_HOST_DEVICE},
        {"pass-through to a closed slot",
         [](device& r) {
             // Handle 4 is in range but no device is open there. The host has to be an open
             // device, not just a valid number.
             r.PassThru = 1;
             r.host_handle = 4;
         },
         SCAN_E_NO_HOST_DEVICE},
    };
    for (const refusal& entry : refusals) {
        // Built anew for each row, because device_open may write into the caller's record and one
        // row must not affect the next.
        device record = Record();
        entry.change(record);
        EXPECT_EQ(Open(record), entry.status) << entry.what;
        // A refusal must leave no device slot, no port slot and no port thread behind. Anything
        // left over would have no handle through which a caller could close it.
        EXPECT_EQ(OpenCount(), 0) << entry.what;
        EXPECT_FALSE(port_slots_in_use()) << entry.what;
        EXPECT_EQ(engine_port_thread(), nullptr) << entry.what;
    }
    // The checks come before the driver is called, so a driver does not see any of these records.
    EXPECT_TRUE(CallsOf(DRV_OPEN).empty());

    // A type whose family is not built into this engine is refused like an unknown one.
    for (BYTE type = RADIO_TYPE_FIRST; type <= SCAN_HIGHEST_RADIO_TYPE; ++type) {
        // Skipped are the type bound by the fixture, the types without a family and the types that
        // have an entry, whose real drivers the open would otherwise call. What remains has a
        // family but a null entry, and that must be refused before anything tries to call the
        // entry.
        if (type == kTestType || driver_family_of_type(type) == DRIVER_FAMILY_NONE ||
            driver_binding_of_type(type).entry != nullptr)
            continue;
        EXPECT_EQ(Open(Record(type)), SCAN_E_BAD_ARGUMENT) << int(type);
    }
    EXPECT_EQ(OpenCount(), 0);
}

TEST_F(DeviceTable, SettingsAtTheEdgeOfTheChecksOpen) {
    // Address 30 is accepted while 31 is refused in the test above, which fixes the upper end of
    // the valid addresses.
    device gpib = Record();
    gpib.ConnectType = CONNECT_IEEE_488;
    gpib.Port = 30;
    EXPECT_EQ(Open(gpib), 1);

    device dial_up = Record();
    dial_up.ConnectType = CONNECT_DIAL_UP;
    dial_up.Signal = 25;
    // With both options at 0xFF, signal 25 is allowed on dial-up. The refused row above differs in
    // Option2.
    dial_up.Option1 = 0xFF;
    dial_up.Option2 = 0xFF;
    EXPECT_EQ(Open(dial_up), 2);
}

TEST_F(DeviceTable, AnEleventhDeviceFindsNoSlotAndTheTenStayOpen) {
    // Handles start at 1 and the lowest free slot is taken, so each answer equals the number of
    // devices opened so far.
    for (WORD expected = 1; expected <= 10; ++expected)
        ASSERT_EQ(Open(Record()), expected);
    // A full table answers SCAN_E_EMPTY. The refused open must not disturb the ten devices already
    // there, which the loop below checks one by one.
    EXPECT_EQ(Open(Record()), SCAN_E_EMPTY);
    EXPECT_EQ(OpenCount(), 10);
    for (WORD handle = 1; handle <= 10; ++handle) {
        EXPECT_EQ(value_of(Status(handle).device_number), handle);
        EXPECT_EQ(value_of(Status(handle).bound), 0xFF);
    }
    // Slots 5 to 10 stay in use, so the new device fills the gap. A handle is therefore reused
    // after a close, and one kept too long may come to mean a different device.
    Close(4);
    EXPECT_EQ(Open(Record()), 4) << "the first free slot is taken";
}

TEST_F(DeviceTable, PoolsFollowTheTypesBinding) {
    scan_event_record event{};
    scan_bearing_record bearing{};
    struct expectation {
        uint8_t pools;
        int event_push;
        int bearing_push;
    };
    // A push answers 0 when the record is stored and -1 when the device has no such pool. The two
    // pools are independent: a type with events has no bearings here, and the reverse.
    for (const expectation& entry :
         {expectation{SCAN_TEST_POOLS_EVENTS, 0, -1}, expectation{SCAN_TEST_POOLS_BEARINGS, -1, 0},
          expectation{SCAN_TEST_POOLS_NONE, -1, -1}}) {
        // Rebinding changes the pools of the type, so it must come before the open that is to use
        // them. The previous pass has already closed its device by then.
        ASSERT_EQ(scan_test_driver_bind(kTestType, entry.pools), 0u);
        const WORD handle = Open(Record());
        ASSERT_EQ(handle, 1);
        // The lock is held from the lookup to the close, since dev points into the engine's table.
        // The close at the end also frees slot 1, which the next pass expects to get again.
        EngineMutexLock lock(INFINITE);
        device* dev = device_from_handle(handle);
        EXPECT_EQ(device_event_push(dev, &event), entry.event_push) << int(entry.pools);
        EXPECT_EQ(device_bearing_push(dev, &bearing), entry.bearing_push) << int(entry.pools);
        device_close(dev);
    }
}

TEST_F(DeviceTable, EventPoolHoldsFiveHundredRecords) {
    const WORD handle = Open(Record());
    EngineMutexLock lock(INFINITE);
    device* dev = device_from_handle(handle);
    scan_event_record event{};
    // Records 0 to 499 fill the pool. Nothing takes any out, so the next push meets a full pool
    // and is refused without overwriting an older record.
    for (int i = 0; i < 500; ++i) {
        event.frequency = DWORD(i);
        ASSERT_EQ(device_event_push(dev, &event), 0) << i;
    }
    EXPECT_EQ(device_event_push(dev, &event), -1) << "the 501st is dropped";
    // The pointer from the lookup is used once more after the close. A push through it must answer
    // -1 and not write into the pool that was freed.
    device_close(dev);
    EXPECT_EQ(device_event_push(dev, &event), -1) << "closing frees the pool";
}

TEST_F(DeviceTable, PassThroughDevicesTakePseudoPortsFromTheTopDown) {
    const WORD host = Open(Record());
    ASSERT_EQ(host, 1);
    // Each call builds a fresh record naming the same host, because an open writes the slot's copy
    // back into the record it is given.
    auto pass_through = [host] {
        device record = Record();
        record.PassThru = 1;
        record.host_handle = host;
        return record;
    };
    // The pseudo ports run down from 32767 to 32760, which makes eight. Each pass must get the
    // highest one still free.
    for (WORD expected_port = PASS_THROUGH_PORT_FIRST; expected_port >= PASS_THROUGH_PORT_LAST;
         --expected_port) {
        const WORD handle = Open(pass_through());
        // An open answers a handle or an error in the same WORD, so the status helper has to tell
        // them apart before the value is used as a handle.
        ASSERT_FALSE(scan_status_is_error(handle)) << expected_port;
        const device status = Status(handle);
        EXPECT_EQ(value_of(status.Port), expected_port);
        EXPECT_EQ(value_of(status.host_device), host);
        EngineMutexLock lock(INFINITE);
        // The mark is also kept in the port slot's snapshot, and masking keeps other port flags
        // out of the comparison.
        EXPECT_EQ(device_port_slot(device_from_handle(handle))->snapshot.port_flags & PORT_FLAG_PASS_THROUGH,
                  PORT_FLAG_PASS_THROUGH);
    }
    // Only nine of the ten device slots are in use, the host and eight others. The refusal
    // therefore comes from the pseudo ports and not from a full device table.
    EXPECT_EQ(Open(pass_through()), SCAN_E_NO_PORT_SLOT) << "32760 was the last pseudo port";
    EXPECT_EQ(OpenCount(), 9);

    // The call goes to the host's driver, with the handle of the pass-through device in pointer: 2
    // for the first and 9 for the eighth. The ninth attempt, refused for want of a port, adds no
    // call.
    const std::vector<scan_test_driver_call> attaches = CallsOf(DRV_HOST_ATTACH);
    ASSERT_EQ(attaches.size(), 8u);
    EXPECT_EQ(attaches[0].device, host) << "the host hears of each pass-through device";
    EXPECT_EQ(attaches[0].pointer, 2u);
    EXPECT_EQ(attaches[7].pointer, 9u);

    // A closed pass-through device gives its pseudo port and port slot back.
    Close(2);
    // The detach mirrors the attach: it is sent to the host and carries the handle of the device
    // that goes away.
    const std::vector<scan_test_driver_call> detaches = CallsOf(DRV_HOST_DETACH);
    ASSERT_EQ(detaches.size(), 1u);
    EXPECT_EQ(detaches[0].device, host);
    EXPECT_EQ(detaches[0].pointer, 2u);
    // Slot 2 and the top pseudo port are both the first free choice again, so the new device gets
    // the same pair as the one just closed.
    const WORD again = Open(pass_through());
    ASSERT_EQ(again, 2);
    EXPECT_EQ(value_of(Status(again).Port), PASS_THROUGH_PORT_FIRST);
}

TEST_F(DeviceTable, AHostThatRefusesThePassThroughDeviceClosesIt) {
    const WORD host = Open(Record());
    // The host's driver is scripted to refuse the attach. Its own status must reach the caller of
    // the open unchanged, and the host itself must stay open.
    ASSERT_EQ(scan_test_driver_script(DRV_HOST_ATTACH, SCAN_E_NOT_SUPPORTED, 0), 0u);
    device record = Record();
    record.PassThru = 1;
    record.host_handle = host;
    EXPECT_EQ(Open(record), SCAN_E_NOT_SUPPORTED);
    EXPECT_EQ(OpenCount(), 1);
    EXPECT_EQ(value_of(Status(host).dependent_device), 0u) << "the host keeps no reference to it";
}

TEST_F(DeviceTable, ADriverThatRefusesTheOpenLeavesNothingOpen) {
    // The script makes the driver's own open fail, which happens after the record has passed its
    // checks. The open then has to undo what it had set up by that point.
    ASSERT_EQ(scan_test_driver_script(DRV_OPEN, SCAN_E_NOT_SUPPORTED, 0), 0u);
    EXPECT_EQ(Open(Record()), SCAN_E_NOT_SUPPORTED);
    EXPECT_EQ(OpenCount(), 0);
    // The driver gets a close even though it refused the open, so its DRV_CLOSE must cope with a
    // device that it never finished opening.
    EXPECT_EQ(CallsOf(DRV_CLOSE).size(), 1u);
    EXPECT_FALSE(port_slots_in_use());
    EXPECT_EQ(engine_port_thread(), nullptr);
}

TEST_F(DeviceTable, ClosingADeviceThatIsNotOpenDoesNothing) {
    const WORD handle = Open(Record());
    Close(handle);
    // The same handle a second time, then one that was not opened in this test, then a null
    // device: each must return without reaching the driver. The single DRV_CLOSE counted below
    // belongs to the first close.
    Close(handle);
    Close(7);
    {
        EngineMutexLock lock(INFINITE);
        device_close(nullptr);
    }
    EXPECT_EQ(CallsOf(DRV_CLOSE).size(), 1u);
}

TEST_F(DeviceTable, ReopenConnectsAgainAndCallsTheDriversOpen) {
    const WORD handle = Open(Record());
    {
        // The device keeps its slot and its handle while it connects again. The second DRV_OPEN
        // below comes from the reopen.
        EngineMutexLock lock(INFINITE);
        EXPECT_EQ(device_reopen(device_from_handle(handle)), SCAN_OK);
    }
    EXPECT_EQ(CallsOf(DRV_OPEN).size(), 2u);
    // This record sits on the stack and was not opened, so it has no port slot to connect again.
    // The reopen must refuse it and not follow the zero in port_slot.
    device no_port = Record();
    EngineMutexLock lock(INFINITE);
    EXPECT_EQ(device_reopen(&no_port), SCAN_E_BAD_HANDLE);
}

TEST_F(DeviceTable, DriversFindSiblingsAndTheirEnginesMainDevice) {
    ASSERT_EQ(Open(Record()), 1);
    ASSERT_EQ(Open(Record()), 2);
    ASSERT_EQ(Open(Record()), 3);
    EngineMutexLock lock(INFINITE);
    device* first = device_from_handle(1);
    // The index counts matches after the given device, and null means from the start of the table.
    // After device 1, index 0 is device 2, index 1 is device 3 and index 2 finds nothing, so a
    // driver can walk its siblings until it gets null.
    EXPECT_EQ(device_find_nth_of_type(0, kTestType, nullptr), first);
    EXPECT_EQ(device_find_nth_of_type(0, kTestType, first), device_from_handle(2));
    EXPECT_EQ(device_find_nth_of_type(1, kTestType, first), device_from_handle(3));
    EXPECT_EQ(device_find_nth_of_type(2, kTestType, first), nullptr);
    // No device of type 4 is open, so even index 0 answers null.
    EXPECT_EQ(device_find_nth_of_type(0, 4, nullptr), nullptr);

    static scan_engine engine{};
    // Device 2 is the main device and device 3 an auxiliary one, so both lead to device 2. Device
    // 1 is in neither place and gets null, as does a null engine, so callers must check the
    // result.
    engine.main_device = 2;
    engine.aux_devices[5] = 3;
    EXPECT_EQ(engine_member_main_device(&engine, device_from_handle(3)), device_from_handle(2));
    EXPECT_EQ(engine_member_main_device(&engine, device_from_handle(2)), device_from_handle(2));
    EXPECT_EQ(engine_member_main_device(&engine, first), nullptr);
    EXPECT_EQ(engine_member_main_device(nullptr, first), nullptr);
}

} // namespace
