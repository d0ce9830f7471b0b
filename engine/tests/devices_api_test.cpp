// Devices, streams and single-radio engines as a client sees them: libengine.so through its
// public headers, with the scriptable test driver standing in for a radio.
#include "engine/device_wait_dialogs.h"
#include "engine/scan_api.h"
#include "engine/scan_test_driver.h"

#include "dravik/scan_app.h"
#include "testing/message_sink.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "testing/virtual_clock_fixture.h"
#include "win/dialogs.h"
#include "win/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Packed record fields are read by value: the assertions would bind references to them.
template <typename T> T value_of(T value) {
    return value;
}

constexpr uint8_t kTestType = 3;

bool is_error(uint32_t status) {
    return scan_status_is_error(status) != 0;
}

device Record(const char* name = "Test radio") {
    device record;
    std::memset(&record, 0, sizeof record);
    record.Type = kTestType;
    std::strncpy(record.radio_name, name, sizeof record.radio_name);
    return record;
}

std::vector<scan_test_driver_call> CallsOf(int op) {
    std::vector<scan_test_driver_call> calls(1024);
    const uint32_t received = scan_test_driver_calls(calls.data(), uint32_t(calls.size()));
    calls.resize(received < calls.size() ? received : calls.size());
    std::vector<scan_test_driver_call> matching;
    for (const scan_test_driver_call& call : calls)
        if (call.op == op) matching.push_back(call);
    return matching;
}

class DevicesApi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(scan_test_driver_bind(kTestType, SCAN_TEST_POOLS_EVENTS), 0u);
        scan_set_product_info(0, 0, 0, 0, 0, 0, 1); // no dialogs unless a test wants them
    }

    void TearDown() override {
        scan_system_reset();
        for (uint16_t handle = 1; handle <= SCAN_MAX_DEVICES; ++handle)
            scan_api_call(API_CLOSE_DEVICE, handle, 0, nullptr);
        scan_test_driver_bind(0, 0);
        scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
        MSG leftover;
        while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
        }
    }

    uint16_t OpenDevice(device record) {
        const uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
        EXPECT_FALSE(is_error(handle)) << std::hex << handle;
        return uint16_t(handle);
    }

    void PostDone(uint16_t handle) { PostMessage(sink_.Hwnd(), WM_SCAN_DEVICE_DONE, handle, 0); }

    MessageSink sink_;
};

// Messages to it move the virtual clock: a wait dispatches them, so time passes inside a wait
// without the test sleeping.
class ClockMover {
public:
    explicit ClockMover(ScopedVirtualClock& clock)
        : hwnd_(RegisterMessageTarget([&clock](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
              clock.Advance(wParam);
              return 0;
          })) {}
    ~ClockMover() { DestroyMessageTarget(hwnd_); }
    void Advance(DWORD ms) { PostMessage(hwnd_, WM_USER, ms, 0); }

private:
    HWND hwnd_;
};

TEST_F(DevicesApi, OpenWaitsForTheDeviceAndCloseLetsItFinishFirst) {
    scan_test_driver_script(DRV_OPEN, 0, 20);
    scan_test_driver_script(DRV_EPILOG, 0, 5);
    device record = Record();
    const uint32_t handle = scan_open_device_ex(&record, sink_.Hwnd(), 0);
    ASSERT_EQ(handle, 1u);
    EXPECT_EQ(value_of(record.device_number), 1);
    EXPECT_EQ(scan_device_count(), 0x0A01u);

    device status;
    ASSERT_EQ(scan_device_status(1, &status), 0u);
    EXPECT_EQ(value_of(status.driver_state), 0) << "the open command has finished";
    EXPECT_EQ(value_of(status.notify_window), sink_.Hwnd());
    EXPECT_EQ(value_of(status.Type), kTestType);
    EXPECT_TRUE(sink_.WaitFor(WM_SCAN_DEVICE_DONE, 1000)) << "the done message went to the window";

    EXPECT_EQ(scan_reopen_device(1), 0u);
    EXPECT_EQ(CallsOf(DRV_OPEN).size(), 2u);
    scan_device_wait(1);

    EXPECT_EQ(scan_close_device(1), 0u);
    EXPECT_EQ(CallsOf(DRV_EPILOG).size(), 1u);
    EXPECT_EQ(CallsOf(DRV_CLOSE).size(), 1u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
    EXPECT_EQ(scan_device_status(1, &status), uint32_t(SCAN_E_BAD_HANDLE));
    EXPECT_EQ(OpenDevice(Record()), 1) << "the slot is free again";
}

TEST_F(DevicesApi, ADeviceThatNeverBecomesReadyTimesOutAndIsClosed) {
    ScopedVirtualClock clock;
    ClockMover mover(clock);
    scan_test_driver_script(DRV_OPEN, 0, SCAN_TEST_NEVER);
    mover.Advance(10000); // the open's wait
    mover.Advance(10000); // the close's wait for the device's last command
    device record = Record();
    EXPECT_EQ(scan_open_device_ex(&record, sink_.Hwnd(), 0), uint32_t(SCAN_E_OPEN_TIMEOUT));
    EXPECT_EQ(scan_device_count(), 0x0A00u);
    EXPECT_EQ(CallsOf(DRV_CLOSE).size(), 1u);
}

TEST_F(DevicesApi, ATimedOutOpenShowsTheDiagnosticsThroughTheFrameworksHook) {
    ScopedVirtualClock clock;
    ClockMover mover(clock);
    DialogRecorder recorder;
    std::vector<std::vector<DeviceDiagnosticsLine>> shown;
    std::vector<bool> cursor;
    DeviceWaitHooks hooks;
    hooks.diagnostics = [&shown](uint32_t, uint16_t handle) { shown.push_back(DeviceDiagnostics(handle)); };
    hooks.wait_cursor = [&cursor](uint32_t, bool waiting) { cursor.push_back(waiting); };
    const DeviceWaitHooks previous = SetDeviceWaitHooks(hooks);
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);

    scan_test_driver_script(DRV_OPEN, 0, SCAN_TEST_NEVER);
    mover.Advance(10000);
    mover.Advance(10000);
    device record = Record("Silent radio");
    EXPECT_EQ(scan_open_device_ex(&record, sink_.Hwnd(), 0), uint32_t(SCAN_E_OPEN_TIMEOUT));
    SetDeviceWaitHooks(previous);

    ASSERT_EQ(shown.size(), 1u) << "the open's wait asks for them, the close's does not";
    ASSERT_EQ(shown[0].size(), 12u);
    EXPECT_STREQ(shown[0][0].label, "Device type:");
    EXPECT_EQ(shown[0][0].value, "Silent radio");
    EXPECT_EQ(shown[0][1].value, "1") << "the command state of the unfinished open";
    EXPECT_EQ(recorder.MessageBeeps().size(), 1u);
    EXPECT_EQ(cursor, (std::vector<bool>{true, false, true, false}));
}

TEST_F(DevicesApi, ANetworkHostThatDoesNotResolveOpensNothing) {
    device record = Record();
    record.ConnectType = 2;
    record.IPPort = 5000;
    record.ipv4_address = 0xFFFFFFFFu;
    std::strcpy(record.host_name, "no-such-host.invalid");
    EXPECT_EQ(scan_open_device_ex(&record, sink_.Hwnd(), 0), uint32_t(SCAN_E_HOST_UNRESOLVED));
    EXPECT_EQ(scan_device_count(), 0x0A00u);
    EXPECT_TRUE(CallsOf(DRV_OPEN).empty());
}

TEST_F(DevicesApi, WaitingExportsEndOnTheirDeviceDoneAndReportATimeOutAsAFailure) {
    ScopedVirtualClock clock;
    ClockMover mover(clock);
    const uint16_t handle = OpenDevice(Record());
    for (int op : {DRV_VFO_WRITE, DRV_VFO_READ, DRV_BREAK})
        scan_test_driver_script(op, 0, SCAN_TEST_NEVER);

    scan_vfo_record vfo{};
    vfo.frequency = 145500000;
    PostDone(handle);
    EXPECT_EQ(scan_device_vfo_write(handle, &vfo), 0u);
    mover.Advance(10000);
    EXPECT_EQ(scan_device_vfo_write(handle, &vfo), uint32_t(SCAN_E_NOT_IDLE))
        << "a command that did not finish is no success";

    std::memset(&vfo, 0x5A, sizeof vfo);
    PostDone(handle);
    EXPECT_EQ(scan_device_vfo_read(handle, &vfo), 0u);
    EXPECT_EQ(value_of(vfo.frequency), 0u) << "the device's current tuning record was copied back";
    mover.Advance(10000);
    EXPECT_EQ(scan_device_vfo_read(handle, &vfo), uint32_t(SCAN_E_NOT_IDLE));

    mover.Advance(10000);
    EXPECT_EQ(scan_device_break(handle), uint32_t(SCAN_E_NOT_IDLE));
    scan_test_driver_finish(handle);
    EXPECT_EQ(scan_device_wait(handle), 0u) << "an idle device is not waited for";
}

TEST_F(DevicesApi, AFastWriteToABusyDeviceBreaksItsCommandInstead) {
    const uint16_t handle = OpenDevice(Record());
    scan_vfo_record vfo{};
    EXPECT_EQ(scan_device_vfo_fast_write(handle, &vfo), 0u);
    EXPECT_EQ(CallsOf(DRV_VFO_WRITE).size(), 1u);

    scan_test_driver_script(DRV_SPECTRUM, 0, SCAN_TEST_NEVER);
    ASSERT_EQ(scan_spectrum(handle, nullptr), 0u);
    EXPECT_EQ(scan_device_vfo_fast_write(handle, &vfo), uint32_t(SCAN_E_ALREADY));
    EXPECT_EQ(CallsOf(DRV_VFO_WRITE).size(), 1u);
    EXPECT_EQ(CallsOf(DRV_BREAK).size(), 1u);
}

TEST_F(DevicesApi, AQuitDuringAWaitEndsItAndStillReachesTheApplication) {
    const uint16_t handle = OpenDevice(Record());
    scan_test_driver_script(DRV_STOP, 0, SCAN_TEST_NEVER);
    ASSERT_EQ(scan_device_stop(handle), 0u);
    PostQuitMessage(0);
    EXPECT_EQ(scan_device_wait(handle), 0xFFFFu);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(DevicesApi, APassThroughDeviceRunsThroughItsHost) {
    const uint16_t host = OpenDevice(Record("Host"));
    device record = Record("Through");
    record.PassThru = 1;
    record.host_handle = host;
    const uint16_t through = OpenDevice(record);
    ASSERT_EQ(through, 2);
    device status;
    ASSERT_EQ(scan_device_status(through, &status), 0u);
    EXPECT_EQ(value_of(status.Port), 32767);
    EXPECT_EQ(value_of(status.host_device), host);
    ASSERT_EQ(scan_device_status(host, &status), 0u);
    EXPECT_EQ(value_of(status.dependent_device), through);
    ASSERT_EQ(CallsOf(DRV_HOST_ATTACH).size(), 1u);
    EXPECT_EQ(CallsOf(DRV_HOST_ATTACH)[0].device, host);
    EXPECT_EQ(CallsOf(DRV_HOST_ATTACH)[0].pointer, through);

    EXPECT_EQ(scan_close_device(through), 0u);
    ASSERT_EQ(CallsOf(DRV_HOST_DETACH).size(), 1u);
    EXPECT_EQ(CallsOf(DRV_HOST_DETACH)[0].pointer, through);
}

TEST_F(DevicesApi, EventsAndBearingsAreDrainedOldestFirst) {
    const uint16_t handle = OpenDevice(Record());
    for (uint32_t frequency : {100u, 200u, 300u}) {
        scan_event_record event{};
        event.frequency = frequency;
        ASSERT_EQ(scan_test_driver_event(handle, &event), 0u);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sink_.WaitFor(WM_SCAN_DEVICE_EVENT, 1000)) << i;
    scan_event_record out{};
    for (uint32_t frequency : {100u, 200u}) {
        ASSERT_EQ(scan_trunk_data(handle, &out), 0u);
        EXPECT_EQ(value_of(out.frequency), frequency);
    }
    ASSERT_EQ(span_get_data(handle, &out), 0u);
    EXPECT_EQ(value_of(out.frequency), 300u);
    EXPECT_EQ(span_get_data(handle, &out), uint32_t(SCAN_E_EMPTY));

    scan_bearing_record bearing{};
    bearing.bearing = 271.5f;
    EXPECT_EQ(scan_test_driver_bearing(handle, &bearing), uint32_t(SCAN_E_FULL))
        << "a receiver has no bearings";

    ASSERT_EQ(scan_test_driver_bind(kTestType, SCAN_TEST_POOLS_BEARINGS), 0u);
    const uint16_t finder = OpenDevice(Record("Finder"));
    ASSERT_EQ(scan_test_driver_bearing(finder, &bearing), 0u);
    EXPECT_TRUE(sink_.WaitFor(WM_SCAN_BEARING, 1000));
    scan_bearing_record drained{};
    ASSERT_EQ(bearing_get_data(finder, &drained), 0u);
    EXPECT_EQ(value_of(drained.bearing), 271.5f);
    EXPECT_EQ(bearing_get_data(finder, &drained), uint32_t(SCAN_E_EMPTY));
    EXPECT_EQ(scan_test_driver_event(finder, &out), uint32_t(SCAN_E_FULL)) << "a finder has no events";
}

struct wave_capture {
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
};

void capture_wave(void* context, const uint8_t* data, uint32_t length, uint32_t, uint32_t bits, uint32_t) {
    auto* capture = static_cast<wave_capture*>(context);
    capture->bytes.assign(data, data + length);
    capture->bits = bits;
}

TEST_F(DevicesApi, TheWaveSinkIsHandedToTheDriverAndTakenBack) {
    const uint16_t handle = OpenDevice(Record());
    wave_capture capture;
    ASSERT_EQ(scan_device_wave_interface(handle, &capture_wave, &capture), 0u);
    const uint8_t audio[] = {1, 2, 3, 4};
    ASSERT_EQ(scan_test_driver_wave(handle, audio, sizeof audio), 0u);
    EXPECT_EQ(capture.bytes, std::vector<uint8_t>(audio, audio + sizeof audio));
    EXPECT_EQ(capture.bits, 16u);

    ASSERT_EQ(scan_device_wave_interface(handle, nullptr, nullptr), 0u);
    EXPECT_EQ(scan_test_driver_wave(handle, audio, sizeof audio), uint32_t(SCAN_E_EMPTY));
    const std::vector<scan_test_driver_call> controls = CallsOf(DRV_CONTROL);
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].pointer, uint32_t(CONTROL_WAVE_ATTACH));
    EXPECT_EQ(controls[1].pointer, uint32_t(CONTROL_WAVE_DETACH));
    EXPECT_EQ(scan_device_wave_interface(9, &capture_wave, &capture), uint32_t(SCAN_E_BAD_HANDLE));
}

TEST_F(DevicesApi, TheWideBandStreamCarriesTheDriversSamples) {
    const uint16_t handle = OpenDevice(Record());
    EXPECT_EQ(scan_wide_event(handle, 0), uint32_t(SCAN_E_BAD_HANDLE)) << "not open yet";
    ASSERT_EQ(scan_wide_open(handle, 1000, 4), 0u);
    std::vector<uint8_t> samples(2500);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t(i * 7);
    ASSERT_EQ(scan_test_driver_stream(handle, samples.data(), uint32_t(samples.size()), 0), 0u);

    std::vector<uint8_t> out(1500);
    uint32_t length = uint32_t(out.size());
    ASSERT_EQ(scan_wide_next(handle, out.data(), &length), 0u);
    ASSERT_EQ(length, 1500u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), samples.begin()));
    length = uint32_t(out.size());
    ASSERT_EQ(scan_wide_next(handle, out.data(), &length), 0u);
    EXPECT_EQ(length, 500u) << "the half-filled third buffer is not done yet";
    EXPECT_EQ(scan_wide_close(handle), 0u);
    EXPECT_EQ(scan_wide_close(handle), uint32_t(SCAN_E_BAD_HANDLE));
}

// A sweeping receiver's two forms of a whole sweep: a span block the client copies, announced
// by WM_SCAN_FILTER_STATS, and a level array posted with WM_SCAN_DEVICE_DATA with its count.
TEST_F(DevicesApi, TheDriverFillsSpanBlocksAndPostsLevelArrays) {
    const uint16_t handle = OpenDevice(Record());
    const uint8_t levels[] = {10, 30, 30, 20};
    ASSERT_EQ(scan_test_driver_span_block(handle, 0, 145000000, 12500, levels, 4, 0), 0u);
    EXPECT_TRUE(sink_.WaitFor(WM_SCAN_FILTER_STATS, 1000));
    EXPECT_EQ(span_get_block_size(handle, 0), 256u) << "header and levels in whole 256-byte units";
    std::vector<uint8_t> copy(256);
    reinterpret_cast<span_block*>(copy.data())->block_length = 256;
    ASSERT_EQ(span_get_block(handle, reinterpret_cast<span_block*>(copy.data()), 0), 0u);
    const auto* block = reinterpret_cast<const span_block*>(copy.data());
    EXPECT_EQ(value_of(block->first_position), 145000000u);
    EXPECT_EQ(value_of(block->position_step), 12500u);
    EXPECT_EQ(value_of(block->expected_samples), 4u);
    EXPECT_EQ(value_of(block->end_position), 145050000u);
    EXPECT_TRUE(std::equal(levels, levels + 4, copy.begin() + SPAN_BLOCK_HEADER_SIZE));
    EXPECT_EQ(span_get_block(handle, reinterpret_cast<span_block*>(copy.data()), 0), 1u) << "read once";
    const struct {
        uint32_t span, step, count, length, answer;
    } refused[] = {{11, 12500, 4, 0, SCAN_E_BAD_ARGUMENT},
                   {0, 0, 4, 0, SCAN_E_BAD_ARGUMENT},
                   {0, 12500, 4, SPAN_BLOCK_HEADER_SIZE + 3, SCAN_E_BAD_ARGUMENT}};
    for (const auto& r : refused)
        EXPECT_EQ(scan_test_driver_span_block(handle, r.span, 145000000, r.step, levels, r.count, r.length),
                  r.answer)
            << r.span << " " << r.step << " " << r.length;
    EXPECT_EQ(scan_test_driver_span_block(9, 0, 145000000, 12500, levels, 4, 0), uint32_t(SCAN_E_BAD_HANDLE));

    // The posted count may say more than the copy holds: what the client trusts is its own.
    ASSERT_EQ(scan_test_driver_levels(handle, levels, 4, 3), 0u);
    const auto posted = sink_.WaitFor(WM_SCAN_DEVICE_DATA, 1000);
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->wParam, 3u);
    ASSERT_NE(posted->lParam, 0);
    EXPECT_TRUE(std::equal(levels, levels + 4, reinterpret_cast<const uint8_t*>(posted->lParam)));
    EXPECT_EQ(scan_test_driver_levels(handle, levels, 65537, 1), uint32_t(SCAN_E_BAD_ARGUMENT));
    EXPECT_EQ(scan_test_driver_levels(9, levels, 4, 4), uint32_t(SCAN_E_BAD_HANDLE));
}

TEST_F(DevicesApi, MessageBoxesComeFromTheTableAndHonourQuietMode) {
    DialogRecorder recorder;
    scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
    recorder.ScriptAnswer(IDOK);
    EXPECT_EQ(scan_message(sink_.Hwnd(), 10), IDOK);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "Radio Capability");
    EXPECT_EQ(recorder.Boxes()[0].text,
              "The selected radio does not support the function you have attempted.");
    EXPECT_EQ(recorder.Boxes()[0].type, 0x30u);
    EXPECT_EQ(recorder.Boxes()[0].owner, sink_.Hwnd());
    EXPECT_EQ(recorder.MessageBeeps().size(), 1u) << "a warning icon beeps first";

    EXPECT_EQ(scan_message(0, 42), IDOK);
    EXPECT_EQ(recorder.MessageBeeps().size(), 1u) << "no icon, no beep";

    EXPECT_EQ(scan_message(0, 7), -1);
    ASSERT_EQ(recorder.Boxes().size(), 3u);
    EXPECT_EQ(recorder.Boxes()[2].text, "Invalid message number or out of memory.");
    EXPECT_EQ(recorder.Boxes()[2].caption, "Orvane Internal Error");
    EXPECT_EQ(recorder.Boxes()[2].type & MB_ICONMASK, MB_ICONSTOP);

    scan_set_product_info(0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(scan_message(0, 17), IDYES) << "quiet: the default button, nothing shown";
    EXPECT_EQ(scan_message(0, 7), -1);
    EXPECT_EQ(recorder.Boxes().size(), 3u);
}

TEST_F(DevicesApi, SetupBlocksCarryTheStoredSettings) {
    device record = Record("Block radio");
    record.ipv4_address = 0x0A01A8C0;
    record.Flags = 0x80;
    record.Port = 24;
    record.Baud = 9600;
    record.CmdDelay = 40;
    record.ToneWait = 2500;
    record.control_byte_0 = 0xFF;
    record.ConnectType = 1;
    record.Signal = 6;
    record.Option4 = 9;
    record.ModemConnectLimit = 60;
    std::strcpy(record.ModemLocation, "Head office");
    std::strcpy(record.host_name, "receiver.example");
    record.RemotePort = 0x12345678;
    std::strcpy(record.Password, "secret");
    record.driver_state = 3; // run-time fields do not travel
    record.current_vfo.frequency = 1;

    device_setup_block block;
    std::memset(&block, 0xEE, sizeof block);
    ASSERT_EQ(scan_block_device(&block, &record), 0u);
    EXPECT_EQ(value_of(block.RemotePort), 0x5678);
    for (uint8_t reserved : block.reserved)
        ASSERT_EQ(reserved, 0);

    device rebuilt;
    std::memset(&rebuilt, 0xEE, sizeof rebuilt);
    ASSERT_EQ(scan_build_device(&rebuilt, &block), 0u);
    EXPECT_EQ(value_of(rebuilt.ipv4_address), value_of(record.ipv4_address));
    EXPECT_EQ(value_of(rebuilt.Flags), value_of(record.Flags));
    EXPECT_EQ(value_of(rebuilt.Port), 24);
    EXPECT_EQ(value_of(rebuilt.CmdDelay), 40);
    EXPECT_EQ(value_of(rebuilt.ToneWait), 2500);
    EXPECT_EQ(value_of(rebuilt.control_byte_0), 0xFF);
    EXPECT_EQ(value_of(rebuilt.Signal), 6);
    EXPECT_EQ(value_of(rebuilt.Option4), 9);
    EXPECT_EQ(value_of(rebuilt.ModemConnectLimit), 60);
    EXPECT_STREQ(rebuilt.ModemLocation, "Head office");
    EXPECT_STREQ(rebuilt.host_name, "receiver.example");
    EXPECT_STREQ(rebuilt.radio_name, "Block radio");
    EXPECT_EQ(value_of(rebuilt.RemotePort), 0x5678u);
    EXPECT_STREQ(rebuilt.Password, "secret");
    EXPECT_EQ(value_of(rebuilt.driver_state), 0);
    EXPECT_EQ(value_of(rebuilt.current_vfo.frequency), 0u);
}

TEST_F(DevicesApi, FixedAnswersAndInstructionsThatDoNothing) {
    EXPECT_EQ(scan_register_status_window(5), uint32_t(SCAN_E_NOT_AVAILABLE));
    EXPECT_EQ(scan_remove_status_window(5), 0u);
    EXPECT_EQ(scan_register_dtmf_window(5), uint32_t(SCAN_E_ALREADY));
    EXPECT_EQ(scan_register_history_window(5), uint32_t(SCAN_E_ALREADY));
    EXPECT_EQ(scan_remove_dtmf_window(5), uint32_t(SCAN_E_EMPTY));
    EXPECT_EQ(scan_remove_history_window(5), uint32_t(SCAN_E_EMPTY));
    EXPECT_EQ(scan_system_flags(), 0u);
    EXPECT_EQ(scan_sio_read(1), 0u);
    EXPECT_EQ(scan_status_count(), 0u);
    EXPECT_EQ(scan_modan_close(), 0u);
    EXPECT_EQ(scan_delay(0), 0u);
}

TEST_F(DevicesApi, SingleRadioEnginesOwnTheirDevices) {
    ScanProgramBuilder builder;
    builder.AddSingle(145500000);
    const ScanProgramImage image = builder.Build();

    device radio = Record("Scanner");
    const uint32_t engine = scan_create_single_engine_ex(&radio, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(is_error(engine)) << std::hex << engine;
    EXPECT_EQ(scan_validate_engine_handle(uint16_t(engine)), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A01u);
    scan_engine status;
    ASSERT_EQ(scan_engine_status(uint16_t(engine), &status), 0u);
    EXPECT_EQ(value_of(status.main_handle), 1);
    EXPECT_EQ(value_of(status.notify_window), sink_.Hwnd());
    EXPECT_STREQ(status.radio_name, "Scanner");
    // Its program copies out through the export: the size first, then the image.
    uint32_t needed = 0;
    EXPECT_EQ(scan_copy_engine_program(uint16_t(engine), nullptr, 0, &needed), uint32_t(SCAN_E_NULL_BUFFER));
    EXPECT_EQ(needed, image.Length());
    std::vector<uint8_t> program(needed);
    EXPECT_EQ(scan_copy_engine_program(uint16_t(engine), program.data(), needed, &needed), 0u);
    EXPECT_EQ(value_of(reinterpret_cast<const scan_channel*>(program.data() + SCAN_PROGRAM_HEADER_SIZE)
                           ->template_record.frequency),
              145500000u);
    EXPECT_EQ(scan_copy_engine_program(0x77, program.data(), needed, nullptr), uint32_t(SCAN_E_BAD_HANDLE));

    // A radio that reads its own tones is opened once and closed once.
    device tone_radio = Record("Tone radio");
    device reader = Record("Tone radio");
    const uint32_t tone_engine =
        scan_create_single_tone_ex(&tone_radio, &reader, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(is_error(tone_engine)) << std::hex << tone_engine;
    ASSERT_EQ(scan_engine_status(uint16_t(tone_engine), &status), 0u);
    EXPECT_EQ(value_of(status.second_handle), value_of(status.main_handle));
    EXPECT_EQ(scan_device_count(), 0x0A02u);

    EXPECT_EQ(scan_destroy_engine(uint16_t(tone_engine)), 0u);
    EXPECT_EQ(CallsOf(DRV_CLOSE).size(), 1u);
    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
    EXPECT_EQ(scan_validate_engine_handle(uint16_t(engine)), uint32_t(SCAN_E_BAD_HANDLE));
    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u) << "an engine that is gone: nothing to do";
}

TEST_F(DevicesApi, AFailedCreationUndoesWhatItDid) {
    device radio = Record();
    EXPECT_TRUE(is_error(scan_create_single_engine_ex(&radio, nullptr, sink_.Hwnd(), 0)));
    EXPECT_EQ(scan_device_count(), 0x0A00u) << "the radio was closed again";
    EXPECT_EQ(CallsOf(DRV_CLOSE).size(), 1u);

    // An engine the export layer did not create is not served by the engine-scoped exports.
    const uint32_t direct = scan_api_call(API_ENGINE_ALLOC, 4, 0, nullptr);
    ASSERT_FALSE(is_error(direct));
    scan_history_record history;
    EXPECT_EQ(scan_get_history(uint16_t(direct), &history), uint32_t(SCAN_E_BAD_HANDLE));
    EXPECT_EQ(scan_destroy_engine(uint16_t(direct)), 0u);
    EXPECT_EQ(scan_api_call(API_ENGINE_FREE, int32_t(direct), 0, nullptr), 0u);
}

// Devices and engines opened from the configuration file's device sections.
class DevicesFromConfiguration : public DevicesApi {
protected:
    void SetUp() override {
        DevicesApi::SetUp();
        previous_file_ = CScanApp::GetScanApp()->ConfigurationFile();
        const std::string file = home_.ConfigPath("Veltrim.ini");
        std::ofstream(file) << "[Radios]\nRadio#1=TEST-3\nFriendly=TEST-3\n"
                               "[TEST-3]\nType=3\nConnectType=0\nSignal=4\nMinLockup=25\n"
                               "[NOT-A-RADIO]\nType=0\n";
        CScanApp::GetScanApp()->SetConfigurationFile(file);
    }
    void TearDown() override {
        DevicesApi::TearDown();
        CScanApp::GetScanApp()->SetConfigurationFile(previous_file_);
    }

    TemporaryVeltrimHome home_;
    std::string previous_file_;
};

TEST_F(DevicesFromConfiguration, ASectionOpensAsItsRecordWouldAndBadSectionsOpenNothing) {
    const uint32_t handle = scan_open_device("TEST-3", sink_.Hwnd(), 0);
    ASSERT_EQ(handle, 1u);
    device status;
    ASSERT_EQ(scan_device_status(1, &status), 0u);
    EXPECT_STREQ(status.radio_name, "TEST-3");
    EXPECT_EQ(value_of(status.MinLockup), 25);
    EXPECT_EQ(value_of(status.squelch_line_mask), 0x10) << "Signal 4: clear to send";
    EXPECT_EQ(scan_close_device(1), 0u);

    EXPECT_TRUE(is_error(scan_open_device("NOT-A-RADIO", sink_.Hwnd(), 0)));
    EXPECT_TRUE(is_error(scan_open_device("MISSING", sink_.Hwnd(), 0)));
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(DevicesFromConfiguration, EnginesAreCreatedForConfiguredRadiosOnly) {
    ScanProgramBuilder builder;
    builder.AddSingle(145500000);
    const ScanProgramImage image = builder.Build();
    EXPECT_EQ(scan_create_single_engine("MISSING", image.Program(), sink_.Hwnd(), 0),
              uint32_t(SCAN_E_RADIO_NOT_CONFIGURED));
    EXPECT_EQ(scan_create_single_tone("MISSING", image.Program(), sink_.Hwnd(), 0),
              uint32_t(SCAN_E_TONE_RADIO_NOT_CONFIGURED));

    const uint32_t engine = scan_create_single_engine("Friendly", image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(is_error(engine)) << std::hex << engine;
    scan_engine status;
    ASSERT_EQ(scan_engine_status(uint16_t(engine), &status), 0u);
    EXPECT_STREQ(status.radio_name, "TEST-3");

    // Without a tone reader configured the radio reads its own tones.
    const uint32_t tone = scan_create_single_tone("TEST-3", image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(is_error(tone)) << std::hex << tone;
    ASSERT_EQ(scan_engine_status(uint16_t(tone), &status), 0u);
    EXPECT_EQ(value_of(status.second_handle), value_of(status.main_handle));
    EXPECT_EQ(scan_system_reset(), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
    EXPECT_EQ(scan_validate_engine_handle(uint16_t(tone)), uint32_t(SCAN_E_BAD_HANDLE));
}

} // namespace
