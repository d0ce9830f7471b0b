/*
 * Sends numbered instructions through scan_api_call, each with a handle, a value and a pointer,
 * and checks the status or answer that comes back. The early cases cover routing, fixed answers
 * and refused arguments. The device cases bind a recording driver to a test radio type, open a
 * device through the API and compare what the driver received with what the caller passed. The
 * mutex cases hold engine_mutex on another thread to see which calls wait, answer busy or finish
 * before the lock. Engine state is shared by the whole process, so the device fixture shuts the
 * engine down and unbinds its types after each case.
 */
#include "core/dispatcher.h"

#include "core/alarm_thread.h"
#include "core/device_queues.h"
#include "core/device_table.h"
#include "core/driver_table.h"
#include "core/engine_mutex.h"
#include "core/engine_table.h"
#include "core/engine_time.h"
#include "core/library.h"
#include "core/port_layer.h"
#include "core/port_thread.h"
#include "core/streams.h"
#include "core/timer_thread.h"
#include "core/trace.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"
#include "testing/virtual_clock_fixture.h"
#include "win/dialogs.h"
#include "win/sync.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Lets a case name only the arguments its instruction uses. The handle left at 0 is not a valid
// device handle, so device instructions must pass one.
DWORD call(std::int32_t instruction, std::int32_t handle = 0, std::int32_t value = 0,
           void* pointer = nullptr) {
    return scan_api_call(instruction, handle, value, pointer);
}

// Statuses share the return value with plain answers such as a version or a new handle, so a
// result that may be either goes through this test before it is used.
bool is_error(DWORD status) {
    return scan_status_is_error(status) != 0;
}

// Checks the routes in both directions. Each row must be forwarded with its op and flags, and then
// a sweep from 0 to API_INSTRUCTION_LAST counts the forwarded instructions. Only the count notices
// an instruction that is forwarded but has no row, so a new forwarded instruction needs a row
// here.
TEST(DispatcherRoutes, ForwardedInstructionsMapToTheirDriverOps) {
    const struct {
        int instruction;
        int op;
        // The flags decide where the caller's value goes. API_CONTROL hands it to the driver as
        // the pointer, while API_GET_BITE hands it over in the engine argument and refuses a
        // length of 0.
        std::uint8_t flags;
    } table[] = {
        {17, DRV_RAW_COMMAND, 0},
        {26, DRV_EPILOG, 0},
        {27, DRV_MEM_READ, 0},
        {28, DRV_MEM_WRITE, 0},
        {29, DRV_VFO_READ, 0},
        {30, DRV_VFO_WRITE, 0},
        {31, DRV_SPECTRUM, 0},
        {32, DRV_OP_8, 0},
        {33, DRV_CHECK_FREQ, 0},
        {34, DRV_TRUNK_WATCH, 0},
        {36, DRV_STOP, 0},
        {42, DRV_MONITOR, 0},
        {45, DRV_BREAK, 0},
        {46, DRV_VFO_TO_MEM, 0},
        {47, DRV_MEM_TO_VFO, 0},
        {48, DRV_CONTROL, API_FORWARD_VALUE_AS_POINTER},
        {56, DRV_SET_BANK_NAME, 0},
        {57, DRV_GET_BANK_NAME, 0},
        {58, DRV_PRE_UPLOAD, 0},
        {59, DRV_POST_UPLOAD, 0},
        {60, DRV_PRE_DOWNLOAD, 0},
        {61, DRV_POST_DOWNLOAD, 0},
        {62, DRV_CLONE_IMAGE_READ, 0},
        {63, DRV_CLONE_IMAGE_WRITE, 0},
        {72, DRV_GET_VOLUME, API_FORWARD_GETTER},
        {73, DRV_SET_VOLUME, 0},
        {74, DRV_GET_SQUELCH, API_FORWARD_GETTER},
        {75, DRV_SET_SQUELCH, 0},
        {76, DRV_GET_MUTE, API_FORWARD_GETTER},
        {77, DRV_SET_MUTE, 0},
        {78, DRV_GET_TAPE, API_FORWARD_GETTER},
        {79, DRV_SET_TAPE, 0},
        {80, DRV_GET_DSP, API_FORWARD_GETTER},
        {81, DRV_SET_DSP, 0},
        {87, DRV_GET_VSC, API_FORWARD_GETTER},
        {88, DRV_SET_VSC, 0},
        {89, DRV_CLEAR_BITE, 0},
        {90, DRV_EXT_COMMAND, 0},
        {91, DRV_EXT_DATA, 0},
        {92, DRV_SCOPE_CONTROL, 0},
        {103, DRV_EXEC_BITE, 0},
        {104, DRV_GET_BITE, API_FORWARD_VALUE_AS_ENGINE | API_FORWARD_NEEDS_LENGTH},
        {107, DRV_GET_PAN_BLOCK, API_FORWARD_VALUE_AS_ENGINE},
    };
    int forwarded = 0;
    for (const auto& row : table) {
        const api_route_info route = api_route_of(row.instruction);
        EXPECT_EQ(route.route, api_route::forward) << row.instruction;
        EXPECT_EQ(route.driver_op, row.op) << row.instruction;
        EXPECT_EQ(route.flags, row.flags) << row.instruction;
    }
    for (int instruction = 0; instruction <= API_INSTRUCTION_LAST; ++instruction)
        forwarded += api_route_of(instruction).route == api_route::forward;
    EXPECT_EQ(forwarded, int(std::size(table))) << "an instruction is forwarded that should not be";
}

// Separates two kinds of number that reach no driver: an unknown one is answered with an error
// when called, a nop with 0. The values -1 and 0x7FFFFFFF check that the lookup holds at both ends
// of the int range.
TEST(DispatcherRoutes, NumbersWithoutACaseAreUnknown) {
    for (int instruction : {-1, 49, 50, 51, 52, 113, 255, 0x7FFFFFFF})
        EXPECT_EQ(api_route_of(instruction).route, api_route::unknown) << instruction;
    for (int instruction : {1, 19, 20, 22, 23, 39, 53, 54, 55, 64, 65, 66, 67, 68, 71, 82, 86})
        EXPECT_EQ(api_route_of(instruction).route, api_route::nop) << instruction;
}

// The sizes are written as numbers and not as sizeof, so a changed answer fails here instead of
// following the change. The nops get a non-zero handle and value to show that neither matters to
// them.
TEST(Dispatcher, FixedAnswers) {
    EXPECT_EQ(call(API_VERSION), 800u);
    EXPECT_EQ(call(API_DEVICE_RECORD_SIZE), 4224u);
    EXPECT_EQ(call(API_ENGINE_RECORD_SIZE), 14727u);
    EXPECT_EQ(call(API_CAPS), 68u);
    for (int nop : {1, 19, 20, 22, 23, 39, 53, 54, 55, 64, 65, 66, 67, 68, 71, 82, 86})
        EXPECT_EQ(call(nop, 3, 4, nullptr), 0u) << nop;
}

// The handle is the index plus one, so indexes 0 to 9 give handles 1 to 10 and 0 is never a
// handle. The indexes just outside that range are refused.
TEST(Dispatcher, EngineHandleOfAnIndex) {
    EXPECT_EQ(call(API_ENGINE_HANDLE, 0), 1u);
    EXPECT_EQ(call(API_ENGINE_HANDLE, 9), 10u);
    EXPECT_EQ(call(API_ENGINE_HANDLE, 10), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(call(API_ENGINE_HANDLE, -1), SCAN_E_BAD_HANDLE);
}

// The block read first is also the buffer handed to each refused call. A write through that
// pointer and a change to the stored block would therefore both show in the final comparison.
TEST(Dispatcher, UnknownInstructionsAnswerAnErrorAndChangeNothing) {
    dal before;
    ASSERT_EQ(call(API_DAL_GET, 0, 0, &before), 0u);
    for (int instruction : {-5, 49, 52, 113, 1000}) {
        const DWORD answer = call(instruction, 1, 1, &before);
        EXPECT_TRUE(is_error(answer)) << instruction;
        // A 16-bit status with its top bit set would come back as 0xFFFFxxxx if it were widened as
        // a signed number, and comparisons with the SCAN_E_ constants would then fail.
        EXPECT_EQ(answer >> 16, 0u) << "the status is zero-extended";
    }
    dal after;
    ASSERT_EQ(call(API_DAL_GET, 0, 0, &after), 0u);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// Handles 0 and 11 lie just outside the range 1 to 10. A getter normally answers with the driver's
// own number, so API_GET_VOLUME also shows that a bad handle is not turned into a volume.
TEST(Dispatcher, ForwardedInstructionsCheckTheHandleFirst) {
    BYTE buffer[16] = {};
    for (int handle : {0, 11, 0x10000}) {
        EXPECT_EQ(call(API_VFO_READ, handle, 0, buffer), SCAN_E_BAD_HANDLE) << handle;
        EXPECT_EQ(call(API_GET_VOLUME, handle), SCAN_E_BAD_HANDLE) << handle;
    }
}

// Handle 1 is in range, so the refusal comes from there being no engine behind it. The last call
// keeps that handle but passes null and gets SCAN_E_NULL_BUFFER, which shows that the buffer is
// checked before the engine is looked up.
TEST(Dispatcher, EngineCommandsWithoutAnEngineAreRefused) {
    auto record = std::make_unique<device>();
    for (int instruction :
         {API_ENGINE_COMMAND, API_ENGINE_JOIN, API_ENGINE_SEVER, API_AUX_ATTACH, API_AUX_DETACH})
        EXPECT_EQ(call(instruction, 1, 1, record.get()), SCAN_E_BAD_HANDLE) << instruction;
    EXPECT_EQ(call(API_ENGINE_COMMAND, 1, 0, nullptr), SCAN_E_NULL_BUFFER);
}

TEST(Dispatcher, BufferInstructionsRefuseANullBuffer) {
    for (int instruction : {API_TICK, API_TIMING_STATS, API_DAL_SET, API_DAL_GET})
        EXPECT_EQ(call(instruction, 0, 0, nullptr), SCAN_E_NULL_BUFFER) << instruction;
}

// The pattern i * 7 cut to a byte repeats only after 256 bytes: it runs 0, 7, 14, and byte 37 is
// 259 - 256 = 3. A copy that is shifted or cut short therefore does not compare equal by chance.
TEST(Dispatcher, AudioLoggerBlockRoundTrips) {
    dal in;
    for (std::size_t i = 0; i < sizeof in.bytes; ++i)
        in.bytes[i] = BYTE(i * 7);
    ASSERT_EQ(call(API_DAL_SET, 0, 0, &in), 0u);
    dal out{};
    ASSERT_EQ(call(API_DAL_GET, 0, 0, &out), 0u);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

// A device opened through instruction 3, of a radio type bound to a driver entry that notes
// every call.
struct driver_call {
    int op;
    device* dev;
    // Untyped because this argument and the pointer below may carry a plain number in place of an
    // address.
    void* engine;
    void* pointer;
};
// Global because the driver is a free function with no fixture to write to. SetUp empties it, so
// the DRV_OPEN of the fixture's own device is the first entry of each case.
std::vector<driver_call> driver_calls;
// What the driver answers to every op except open and close. A case sets it just before the call
// it wants answered.
WORD driver_answer = SCAN_OK;

// Open and close succeed whatever driver_answer holds, so a case that leaves it at 77 or at an
// error can still open and close devices.
WORD recording_driver(int op, device* dev, void* engine, void* pointer) {
    driver_calls.push_back({op, dev, engine, pointer});
    return op == DRV_OPEN || op == DRV_CLOSE ? WORD(SCAN_OK) : driver_answer;
}

// Gives each case one open device on the recording driver. The type must be bound before Open,
// because opening is what ties the device to its driver entry.
class DispatcherDeviceTest : public ::testing::Test {
protected:
    static constexpr BYTE kRadioType = 1;        // opened without a port
    static constexpr BYTE kBearingRadioType = 2; // the same, bound with a bearing pool when needed

    void SetUp() override {
        driver_calls.clear();
        driver_answer = SCAN_OK;
        // The queue case pushes events into this device, so the type is bound with the event pool.
        // Bearings need the second type.
        ASSERT_EQ(driver_table_bind_test_type(kRadioType, &recording_driver, DRIVER_POOLS_EVENTS), SCAN_OK);
        handle_ = Open(kRadioType);
        ASSERT_GE(handle_, 1);
        ASSERT_LE(handle_, 10);
    }
    void TearDown() override {
        // Shutdown runs before the types are unbound, so devices that a case left open are gone by
        // then. The count case depends on this: it expects exactly one open device after SetUp.
        EXPECT_EQ(call(API_SHUTDOWN), 0u);
        driver_table_bind_test_type(kRadioType, nullptr, DRIVER_POOLS_NONE);
        // Done for every case, although only the queue case binds this type.
        driver_table_bind_test_type(kBearingRadioType, nullptr, DRIVER_POOLS_NONE);
    }

    // Answers the new handle or an error status in the same int, so callers must check it before
    // use. The record is freed on return; afterwards the device is reached through its handle.
    static int Open(BYTE type) {
        auto record = std::make_unique<device>();
        *record = device{};
        record->Type = type;
        std::strcpy(record->radio_name, "Receiver");
        return int(call(API_OPEN_DEVICE, 0, 0, record.get()));
    }
    // The engine's own live record, not a copy, so writing to it changes what the next call sees.
    // Use it only while handle_ is open.
    device& record() { return *device_from_handle(DWORD(handle_)); }
    int ops_of(int op) const {
        int count = 0;
        for (const driver_call& c : driver_calls)
            count += c.op == op;
        return count;
    }

    int handle_ = 0;
};

TEST_F(DispatcherDeviceTest, ForwardedInstructionsReachTheDriverWithTheirArguments) {
    ASSERT_EQ(ops_of(DRV_OPEN), 1);
    scan_vfo_record vfo{};
    EXPECT_EQ(call(API_VFO_WRITE, handle_, 0, &vfo), 0u);
    ASSERT_FALSE(driver_calls.empty());
    EXPECT_EQ(driver_calls.back().op, DRV_VFO_WRITE);
    EXPECT_EQ(driver_calls.back().dev, &record());
    EXPECT_EQ(driver_calls.back().engine, nullptr);
    EXPECT_EQ(driver_calls.back().pointer, &vfo) << "the caller's pointer goes through untouched";

    // 77 is an ordinary number and not a status, so the driver's word must reach the caller
    // unchanged.
    driver_answer = 77;
    EXPECT_EQ(call(API_GET_VOLUME, handle_), 77u) << "a getter answers the value";
    EXPECT_EQ(driver_calls.back().op, DRV_GET_VOLUME);

    driver_answer = SCAN_E_NOT_SUPPORTED;
    EXPECT_EQ(call(API_CONTROL, handle_, CTRL_OUT1_ON), SCAN_E_NOT_SUPPORTED);
    EXPECT_EQ(driver_calls.back().op, DRV_CONTROL);
    EXPECT_EQ(driver_calls.back().pointer, reinterpret_cast<void*>(std::uintptr_t(CTRL_OUT1_ON)));

    BYTE bite[16];
    driver_answer = SCAN_OK;
    EXPECT_EQ(call(API_GET_BITE, handle_, sizeof bite, bite), 0u);
    EXPECT_EQ(driver_calls.back().op, DRV_GET_BITE);
    EXPECT_EQ(driver_calls.back().engine, reinterpret_cast<void*>(std::uintptr_t(sizeof bite)));
    EXPECT_EQ(driver_calls.back().pointer, bite);
}

TEST_F(DispatcherDeviceTest, OnlyAnOpenBoundDeviceReachesItsDriver) {
    BYTE buffer[16] = {};
    const std::size_t before = driver_calls.size();
    // This op needs both a length and a buffer. Leaving out either one is a bad argument, and the
    // driver is not called.
    EXPECT_EQ(call(API_GET_BITE, handle_, 0, buffer), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(call(API_GET_BITE, handle_, 16, nullptr), SCAN_E_BAD_ARGUMENT);
    // The expression names the neighbouring handle and wraps at the end: 1 gives 2, and 10 gives
    // 1. It is free because the fixture opened only one device.
    EXPECT_EQ(call(API_VFO_READ, handle_ % 10 + 1, 0, buffer), SCAN_E_BAD_HANDLE) << "a free slot";
    // Makes an open device look as if it had no driver. The entry is put back below so that
    // API_CLOSE_DEVICE can still deliver DRV_CLOSE.
    record().driver_entry = 0;
    EXPECT_EQ(call(API_VFO_READ, handle_, 0, buffer), SCAN_E_BAD_HANDLE) << "no driver entry bound";
    record().driver_entry = DRIVER_FAMILY_TEST;
    EXPECT_EQ(driver_calls.size(), before);

    EXPECT_EQ(call(API_CLOSE_DEVICE, handle_), 0u);
    EXPECT_EQ(ops_of(DRV_CLOSE), 1);
    EXPECT_EQ(call(API_VFO_READ, handle_, 0, buffer), SCAN_E_BAD_HANDLE) << "a closed device";
    EXPECT_EQ(call(API_CLOSE_DEVICE, handle_), 0u) << "closing again does nothing";
    EXPECT_EQ(ops_of(DRV_CLOSE), 1);
    EXPECT_EQ(ops_of(DRV_VFO_READ), 0);
    // A closed slot within 1 to 10 answers 0 to another close; a handle outside the range is still
    // an error.
    EXPECT_EQ(call(API_CLOSE_DEVICE, 11), SCAN_E_BAD_HANDLE);
}

TEST_F(DispatcherDeviceTest, StatusCopyAndCount) {
    record().signal = 42;
    auto copy = std::make_unique<device>();
    EXPECT_EQ(call(API_DEVICE_STATUS, handle_, 0, copy.get()), 0u);
    EXPECT_EQ(copy->signal, 42);
    // The unary plus hands EXPECT_EQ a copy of the value, where it would otherwise bind a
    // reference straight to the record's field.
    EXPECT_EQ(+copy->device_number, handle_);
    EXPECT_EQ(call(API_DEVICE_STATUS, 0, 0, nullptr), SCAN_E_NULL_BUFFER) << "the buffer is checked first";
    EXPECT_EQ(call(API_DEVICE_STATUS, handle_ % 10 + 1, 0, copy.get()), SCAN_E_BAD_HANDLE);

    // Counts are added to SCAN_COUNT_BASE, so a caller subtracts the base. With no device open the
    // answer is the base itself, not 0.
    EXPECT_EQ(call(API_DEVICE_COUNT), SCAN_COUNT_BASE + 1u);
    const int second = Open(kRadioType);
    ASSERT_FALSE(is_error(DWORD(second)));
    EXPECT_EQ(call(API_DEVICE_COUNT), SCAN_COUNT_BASE + 2u);
    EXPECT_EQ(call(API_CLOSE_DEVICE, handle_), 0u);
    EXPECT_EQ(call(API_CLOSE_DEVICE, second), 0u);
    EXPECT_EQ(call(API_DEVICE_COUNT), SCAN_COUNT_BASE + 0u);
}

TEST_F(DispatcherDeviceTest, QueuePopsMoveTheOldestRecordOut) {
    scan_event_record event{};
    event.frequency = 145000000;
    ASSERT_EQ(device_event_push(&record(), &event), 0);
    scan_event_record event_out{};
    EXPECT_EQ(call(API_GET_EVENT, handle_, 0, &event_out), 0u);
    EXPECT_EQ(+event_out.frequency, 145000000u);
    // Fills the buffer with a pattern that the queue never held, so any write by the refused call
    // would show.
    std::memset(&event_out, 0xAB, sizeof event_out);
    EXPECT_EQ(call(API_GET_EVENT, handle_, 0, &event_out), SCAN_E_EMPTY);
    EXPECT_EQ(+event_out.frequency, 0xABABABABu) << "an empty queue leaves the buffer alone";
    // The queue is already empty here, so this answer also shows that the buffer is checked before
    // the queue.
    EXPECT_EQ(call(API_GET_EVENT, handle_, 0, nullptr), SCAN_E_NULL_BUFFER);

    // One test type is bound at a time; devices already open keep their entry.
    ASSERT_EQ(driver_table_bind_test_type(kBearingRadioType, &recording_driver, DRIVER_POOLS_BEARINGS),
              SCAN_OK);
    const int finder = Open(kBearingRadioType);
    ASSERT_FALSE(is_error(DWORD(finder)));
    scan_bearing_record bearing{};
    // 123.5 has an exact binary form, so comparing for equality is sound after the trip through
    // the queue.
    bearing.bearing = 123.5f;
    ASSERT_EQ(device_bearing_push(device_from_handle(DWORD(finder)), &bearing), 0);
    scan_bearing_record bearing_out{};
    EXPECT_EQ(call(API_GET_BEARING, finder, 0, &bearing_out), 0u);
    EXPECT_EQ(+bearing_out.bearing, 123.5f);
    EXPECT_EQ(call(API_GET_BEARING, finder, 0, &bearing_out), SCAN_E_EMPTY);
}

TEST_F(DispatcherDeviceTest, NotifyTargetsAndStatusBits) {
    EXPECT_EQ(call(API_DEVICE_HWND, handle_, 0x1234), 0u);
    EXPECT_EQ(+record().notify_window, 0x1234u);
    EXPECT_EQ(call(API_DEVICE_EVENT, handle_, 0x55), 0u);
    EXPECT_EQ(+record().notify_event, 0x55u);

    // 0x10006 loses bit 16 and leaves 0x0006, which is bits 0x0004 and 0x0002. Clearing 0x0002
    // then leaves 0x0004, so setting and clearing touch only the bits they are given.
    EXPECT_EQ(call(API_SET_STATUS, handle_, 0x10006), 0u) << "only the low 16 bits count";
    EXPECT_EQ(+record().status_word, 0x0006);
    EXPECT_EQ(call(API_CLEAR_STATUS, handle_, 0x0002), 0u);
    EXPECT_EQ(+record().status_word, 0x0004);
}

TEST_F(DispatcherDeviceTest, ReopenAnswersTheReconnectsStatus) {
    driver_answer = SCAN_OK;
    // SetUp has already sent one DRV_OPEN, so the check is on the increase and not on a fixed
    // count.
    const int opens = ops_of(DRV_OPEN);
    const DWORD answer = call(API_REOPEN_DEVICE, handle_);
    EXPECT_EQ(ops_of(DRV_OPEN), opens + 1) << "reopening sends DRV_OPEN again";
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(call(API_REOPEN_DEVICE, handle_ % 10 + 1), SCAN_E_BAD_HANDLE);
}

// A sink that drops its samples; the case needs only a valid function to attach.
void ignore_samples(void*, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) {}

TEST_F(DispatcherDeviceTest, WaveSinkAndWideBandStreamTravelInRequests) {
    EXPECT_EQ(call(API_WAVE_INTERFACE, handle_, 1, nullptr), SCAN_E_NULL_BUFFER);
    scan_wave_interface_request wave{&ignore_samples, this};
    const DWORD attached = call(API_WAVE_INTERFACE, handle_, 1, &wave);
    // The device is opened without a port, so both answers are accepted. Detaching must then give
    // the same one.
    EXPECT_TRUE(attached == SCAN_OK || attached == SCAN_E_NO_PORT) << std::hex << attached;
    EXPECT_EQ(call(API_WAVE_INTERFACE, handle_, 0, nullptr), attached) << "detaching needs no request";

    // The buffer length 100 travels as the value, and the pointer argument carries the number 2,
    // not an address.
    ASSERT_EQ(call(API_WIDE_OPEN, handle_, 100, reinterpret_cast<void*>(std::uintptr_t(2))), 0u);
    const BYTE samples[150] = {1, 2, 3};
    // 150 bytes fill one buffer of 100 and leave 50 in the next. The read has room for 200 but
    // gets 100, so it is the filled buffer and not the caller's room that sets the length.
    device_stream_write(&record(), sizeof samples, samples, 0);
    BYTE out[200] = {};
    // The length works both ways: it goes in as the room in out, 200 bytes, and comes back as the
    // number of bytes delivered.
    scan_wide_next_request next{out, sizeof out};
    EXPECT_EQ(call(API_WIDE_NEXT, handle_, 0, &next), 0u);
    EXPECT_EQ(next.length, 100u) << "only the filled buffer comes out";
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(call(API_WIDE_NEXT, handle_, 0, nullptr), SCAN_E_NULL_BUFFER);
    EXPECT_EQ(call(API_WIDE_CLOSE, handle_), 0u);
    EXPECT_EQ(call(API_WIDE_NEXT, handle_, 0, &next), SCAN_E_BAD_HANDLE) << "the stream is closed";
}

// 1000 / 256 is 3 with 232 left over. The instruction answers the 3 whole units, and
// span_get_block_size turns them back into 3 * 256 = 768 bytes, so the remainder is not reported.
TEST_F(DispatcherDeviceTest, SpanBlockSizeIsInUnitsOf256) {
    ASSERT_NE(device_span_alloc(&record(), 0, 1000), nullptr);
    EXPECT_EQ(call(API_SPAN_BLOCK_SIZE, handle_, 0), 3u);
    EXPECT_EQ(span_get_block_size(WORD(handle_), 0), 768u);
    EXPECT_EQ(span_get_block_size(WORD(handle_), 5), 0u) << "no block";
    EXPECT_EQ(span_get_block_size(0, 0), SCAN_E_BAD_HANDLE) << "an error is no length";
}

TEST_F(DispatcherDeviceTest, EnginesThroughTheirInstructions) {
    // The handle argument is a page count for this instruction. The answer is the new engine's
    // handle or an error status.
    EXPECT_EQ(call(API_ENGINE_ALLOC, 3), SCAN_E_BAD_ARGUMENT) << "three pages cannot hold the record";
    const DWORD engine = call(API_ENGINE_ALLOC, 4);
    ASSERT_FALSE(is_error(engine));
    EXPECT_EQ(call(API_ENGINE_COUNT), SCAN_COUNT_BASE + 1u);

    auto setup = std::make_unique<scan_engine>();
    *setup = scan_engine{};
    // Ties the fixture's device to this engine. That link is why API_ENGINE_HWND further down
    // changes the device's notify_window.
    setup->main_handle = WORD(handle_);
    EXPECT_EQ(call(API_ENGINE_SETUP, int(engine), 0, setup.get()), 0u);
    auto status = std::make_unique<scan_engine>();
    EXPECT_EQ(call(API_ENGINE_STATUS, int(engine), 0, status.get()), 0u);
    EXPECT_EQ(+status->engine_handle, engine);
    // The setup record was zero apart from main_handle, so the 3000 is filled in by the engine.
    EXPECT_EQ(+status->id_hold_ms, 3000u);

    EXPECT_EQ(call(API_ENGINE_HWND, int(engine), 0x4321), 0u);
    EXPECT_EQ(+record().notify_window, 0x4321u) << "the engine's devices get the window";

    scan_history_record history{};
    // An allocated engine with nothing queued answers SCAN_E_EMPTY. After API_ENGINE_FREE the same
    // call answers SCAN_E_BAD_HANDLE, so callers can tell the two apart.
    EXPECT_EQ(call(API_GET_HISTORY, int(engine), 0, &history), SCAN_E_EMPTY);
    scan_dtmf_record dtmf{};
    EXPECT_EQ(call(API_GET_DTMF, int(engine), 0, &dtmf), SCAN_E_EMPTY);
    DWORD event = 0;
    EXPECT_EQ(call(API_EVENT_STREAM_HANDLE, int(engine), 0, &event), SCAN_E_EMPTY) << "no event stream";
    BYTE drained[16];
    EXPECT_EQ(call(API_EVENT_STREAM_READ, int(engine), 50000, drained), SCAN_E_EMPTY);
    EXPECT_EQ(call(API_ENGINE_STOP, int(engine)), 0u);

    EXPECT_EQ(call(API_ENGINE_FREE, int(engine)), 0u);
    EXPECT_EQ(call(API_GET_HISTORY, int(engine), 0, &history), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(call(API_ENGINE_STOP, int(engine)), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(call(API_ENGINE_COUNT), SCAN_COUNT_BASE + 0u);
}

class DispatcherClockTest : public VirtualClockTest {};

TEST_F(DispatcherClockTest, TickInstructionWritesTheEngineTick) {
    // This tick lies 0x100 before the 32-bit counter wraps and has its top bit set. It comes back
    // through the pointer while the return value stays a status, so a large tick cannot be read as
    // an error.
    clock_.SetTick(0xFFFFFF00u);
    DWORD tick = 0;
    ASSERT_EQ(call(API_TICK, 0, 0, &tick), 0u);
    EXPECT_EQ(tick, engine_tick_now());
    EXPECT_EQ(tick, 0xFFFFFF00u);
}

TEST(Dispatcher, AlarmLevelsAboveFiveAreIgnored) {
    // The level travels in the handle's low byte; higher bytes do not count.
    EXPECT_EQ(call(API_ALARM_LEVEL, 0x0107), 7u);
    EXPECT_EQ(call(API_ALARM_LEVEL, 0), 0u);
}

TEST(Dispatcher, RecordsTheLineOfEachFailingCheck) {
    ASSERT_TRUE(is_error(call(API_ENGINE_HANDLE, 10)));
    // Has to be read before the next failure, because one stored line serves all calls and the
    // latest failing check overwrites it.
    const DWORD handle_line = call(API_LAST_ERROR_LINE);
    ASSERT_TRUE(is_error(call(API_TICK, 0, 0, nullptr)));
    const DWORD buffer_line = call(API_LAST_ERROR_LINE);
    EXPECT_NE(handle_line, 0u);
    EXPECT_NE(buffer_line, 0u);
    EXPECT_NE(handle_line, buffer_line) << "each check site has its own number";

    // Success leaves the last failure in place.
    EXPECT_EQ(call(API_VERSION), 800u);
    EXPECT_EQ(call(API_LAST_ERROR_LINE), buffer_line);
    EXPECT_EQ(engine_error_line(), buffer_line);
    // Stores the line and hands the status back, so a check can record its place and return in one
    // expression.
    EXPECT_EQ(engine_set_error(4321, SCAN_E_FULL), SCAN_E_FULL);
    EXPECT_EQ(call(API_LAST_ERROR_LINE), 4321u);
}

// A thread that holds engine_mutex until told to let go, as the port thread does while it
// runs callbacks.
class MutexHolder {
public:
    // Uses a thread of its own because the thread that owns the mutex can enter it again, so a
    // lock taken by the test itself would not stop its calls. Waiting for taken_ means the mutex
    // is held once the object exists.
    MutexHolder()
        : thread_([this] {
              engine_mutex_lock(INFINITE);
              taken_.Set();
              release_.Wait();
              engine_mutex_unlock();
          }) {
        taken_.Wait();
    }
    ~MutexHolder() { Release(); }
    // Returns only after the thread has ended, so the mutex is free by then. The joinable test
    // lets the destructor call it again after an explicit release.
    void Release() {
        release_.Set();
        if (thread_.joinable()) thread_.join();
    }

private:
    Event taken_{true, false};
    Event release_{true, false};
    // Must stay the last member: members are built in the order they are declared, and the thread
    // uses both events as soon as it starts.
    std::thread thread_;
};

// Stores 1, then tries to store 2 while the mutex is held elsewhere. The block must still hold 1
// after the busy answer, and the same call goes through once the holder lets go.
TEST(DispatcherMutex, ACallThatCannotTakeTheMutexAnswersBusyAndDoesNothing) {
    dal original{};
    original.bytes[0] = 1;
    ASSERT_EQ(call(API_DAL_SET, 0, 0, &original), 0u);

    MutexHolder holder;
    dal replacement{};
    replacement.bytes[0] = 2;
    EXPECT_EQ(call(API_DAL_SET, 0, 0, &replacement), SCAN_E_ENGINE_BUSY);
    EXPECT_EQ(engine_dal().bytes[0], 1) << "the busy call must not run without the mutex";
    holder.Release();

    EXPECT_EQ(call(API_DAL_SET, 0, 0, &replacement), 0u);
    EXPECT_EQ(engine_dal().bytes[0], 2);
}

// A raw open resolves its host name before it takes the mutex: a slow name server holds up
// only the caller, and a name that does not resolve is answered while another holds the lock.
// A driver step starved on a loaded machine may hold the mutex past 100 ms: a call waits on
// for it rather than answer busy and have its caller give up on a healthy radio.
TEST(DispatcherMutex, ACallWaitsForAHolderThatLetsGoSoonAfterTheFirst100Ms) {
    dal original{};
    original.bytes[0] = 3;
    Event held{true, false};
    std::thread late([&held] {
        // The constructor returns with the mutex taken, so held is not set too early. The
        // destructor gives the mutex back after the 300 ms sleep.
        MutexHolder holder;
        held.Set();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    // The call meets the lock held, however late the holder's thread was to run.
    held.Wait();
    EXPECT_EQ(call(API_DAL_SET, 0, 0, &original), 0u);
    EXPECT_EQ(engine_dal().bytes[0], 3);
    // The thread uses held by reference, so it has to end before this scope does.
    late.join();
}

TEST(DispatcherMutex, ARawOpenResolvesItsHostBeforeItTakesTheMutex) {
    device record;
    std::memset(&record, 0, sizeof record);
    record.ConnectType = CONNECT_NETWORK;
    record.IPPort = 5000;
    // A starting value that differs from the expected result, so the last check shows that the
    // call itself wrote the address.
    record.ipv4_address = 0xFFFFFFFFu;
    std::strcpy(record.host_name, "no-such-host.invalid");
    // Stays in place for both calls. Had the lock come first, the unknown name would have been
    // answered with SCAN_E_ENGINE_BUSY.
    MutexHolder holder;
    EXPECT_EQ(call(API_OPEN_DEVICE, 0, 0, &record), SCAN_E_HOST_UNRESOLVED);

    std::strcpy(record.host_name, "127.0.0.1");
    EXPECT_EQ(call(API_OPEN_DEVICE, 0, 0, &record), SCAN_E_ENGINE_BUSY) << "only then the lock";
    // The bytes 127, 0, 0, 1 are stored in network order and read as a little-endian DWORD, which
    // gives 0x0100007F. The caller's record is filled in even though the open was refused.
    EXPECT_EQ(DWORD(record.ipv4_address), 0x0100007Fu) << "resolved into the record";
}

TEST(DispatcherMutex, AThreadHoldingTheMutexCanCallIn) {
    // Drivers run on the port thread under the mutex and may call exports.
    EngineMutexLock lock(INFINITE);
    ASSERT_TRUE(lock.owns_lock());
    EXPECT_EQ(call(API_VERSION), 800u);
    EXPECT_EQ(call(API_CAPS), 68u);
}

TEST(DispatcherMutex, TheMutexIsFreeAgainAfterEveryCall) {
    call(API_VERSION);
    call(1000);                    // refused
    call(API_TICK, 0, 0, nullptr); // refused
    // The check needs another thread, since this one could enter a mutex it had failed to give
    // back. The timeout of 0 makes a leaked lock fail at once instead of hanging the test.
    std::thread other([] {
        EXPECT_TRUE(engine_mutex_lock(0));
        engine_mutex_unlock();
    });
    other.join();
}

TEST(Library, ShutdownAnswersZeroAndTheLibraryStaysUsable) {
    EXPECT_EQ(call(API_SHUTDOWN), 0u);
    EXPECT_EQ(call(API_SHUTDOWN), 0u);
    EXPECT_EQ(call(API_VERSION), 800u);
    // The mutex survives the shutdown: a holder still makes other callers wait.
    MutexHolder holder;
    // Even an instruction with a fixed answer takes the mutex first, which is why API_VERSION can
    // show that the mutex still works.
    EXPECT_EQ(call(API_VERSION), SCAN_E_ENGINE_BUSY);
}

class LibraryShutdownTest : public TemporaryHomeTest {};

// Starts a trace, the port and timer threads, an alarm and an engine, then checks that one
// API_SHUTDOWN ends them all and that the trace is closed late enough to catch the engine's stop.
TEST_F(LibraryShutdownTest, ShutdownClosesTheTraceAndStopsEveryEngineThread) {
    // Keeps the alarm silent during the test. The previous hook goes back at the very end, after
    // the alarm has been released.
    const BeepHook previous_beep = SetBeepHook([](DWORD, DWORD) {});
    ASSERT_EQ(trace_control(255, home_.DataPath("Engine.dmp").c_str()), 1);
    {
        // Under the mutex, as the port thread starts its timer thread: one timer thread only.
        EngineMutexLock lock(INFINITE);
        ASSERT_TRUE(port_thread_start());
        ASSERT_NE(engine_timer_thread_start(), nullptr);
    }
    ASSERT_EQ(call(API_ALARM_LEVEL, 2), 0u) << "the alarm starts";
    // The first call starts the alarm and answers 0; a repeat while it sounds answers the level.
    // The call with level 3 after the shutdown relies on this, since its 0 means that no alarm was
    // left running.
    ASSERT_EQ(call(API_ALARM_LEVEL, 2), 2u) << "and sounds";

    // An engine whose stop step traces, as the scan core's does.
    ASSERT_FALSE(scan_status_is_error(engine_alloc(engine_pages_for_length(0))));
    // Writes a trace line only when the engine is stepped in its stop mode. Finding STOP in the
    // file then proves that engines are stopped while the trace is still open.
    const engine_step_proc previous_step = engine_set_step_proc([](scan_engine* engine, DWORD, int) -> DWORD {
        if (engine->mode == SCAN_MODE_STOP) trace_write("STOP", "engine", 7);
        return 50;
    });

    EXPECT_EQ(call(API_SHUTDOWN), 0u);
    engine_set_step_proc(previous_step);

    const std::string text = FileContents(home_.DataPath("Engine.dmp"));
    EXPECT_NE(text.find("STOP"), std::string::npos) << "the shutdown's own lines are kept";
    EXPECT_EQ(trace_control(1, nullptr), 0);
    EXPECT_EQ(engine_port_thread(), nullptr);
    EXPECT_EQ(engine_timer_thread(), nullptr);
    EXPECT_EQ(call(API_ALARM_LEVEL, 3), 0u) << "no alarm was sounding any more: a new one starts";
    EXPECT_EQ(call(API_ALARM_LEVEL, 0), 0u);
    alarm_release();
    SetBeepHook(previous_beep);
}

TEST(Library, BuildCode) {
    EXPECT_EQ(engine_build_code(), 0x09010516u);
}

} // namespace
