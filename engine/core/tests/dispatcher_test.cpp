#include "core/dispatcher.h"

#include "core/alarm_thread.h"
#include "core/device_queues.h"
#include "core/engine_mutex.h"
#include "core/engine_time.h"
#include "core/library.h"
#include "core/port_layer.h"
#include "core/port_thread.h"
#include "core/timer_thread.h"
#include "core/trace.h"
#include "testing/temporary_home.h"
#include "testing/virtual_clock_fixture.h"
#include "win/dialogs.h"
#include "win/sync.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <thread>

namespace {

DWORD call(std::int32_t instruction, std::int32_t handle = 0, std::int32_t value = 0,
           void* pointer = nullptr) {
    return scan_api_call(instruction, handle, value, pointer);
}

bool is_error(DWORD status) {
    return scan_status_is_error(status) != 0;
}

TEST(DispatcherRoutes, ForwardedInstructionsMapToTheirDriverOps) {
    const struct {
        int instruction;
        int op;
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

TEST(DispatcherRoutes, NumbersWithoutACaseAreUnknown) {
    for (int instruction : {-1, 49, 50, 51, 52, 113, 255, 0x7FFFFFFF})
        EXPECT_EQ(api_route_of(instruction).route, api_route::unknown) << instruction;
    for (int instruction : {1, 19, 20, 22, 23, 39, 53, 54, 55, 64, 65, 66, 67, 68, 71, 82, 86})
        EXPECT_EQ(api_route_of(instruction).route, api_route::nop) << instruction;
}

TEST(Dispatcher, FixedAnswers) {
    EXPECT_EQ(call(API_VERSION), 800u);
    EXPECT_EQ(call(API_DEVICE_RECORD_SIZE), 4224u);
    EXPECT_EQ(call(API_ENGINE_RECORD_SIZE), 14727u);
    EXPECT_EQ(call(API_CAPS), 68u);
    for (int nop : {1, 19, 20, 22, 23, 39, 53, 54, 55, 64, 65, 66, 67, 68, 71, 82, 86})
        EXPECT_EQ(call(nop, 3, 4, nullptr), 0u) << nop;
}

TEST(Dispatcher, EngineHandleOfAnIndex) {
    EXPECT_EQ(call(API_ENGINE_HANDLE, 0), 1u);
    EXPECT_EQ(call(API_ENGINE_HANDLE, 9), 10u);
    EXPECT_EQ(call(API_ENGINE_HANDLE, 10), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(call(API_ENGINE_HANDLE, -1), SCAN_E_BAD_HANDLE);
}

TEST(Dispatcher, UnknownInstructionsAnswerAnErrorAndChangeNothing) {
    dal before;
    ASSERT_EQ(call(API_DAL_GET, 0, 0, &before), 0u);
    for (int instruction : {-5, 49, 52, 113, 1000}) {
        const DWORD answer = call(instruction, 1, 1, &before);
        EXPECT_TRUE(is_error(answer)) << instruction;
        EXPECT_EQ(answer >> 16, 0u) << "the status is zero-extended";
    }
    dal after;
    ASSERT_EQ(call(API_DAL_GET, 0, 0, &after), 0u);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST(Dispatcher, ForwardedInstructionsCheckTheHandleFirst) {
    BYTE buffer[16] = {};
    for (int handle : {0, 11, 0x10000}) {
        EXPECT_EQ(call(API_VFO_READ, handle, 0, buffer), SCAN_E_BAD_HANDLE) << handle;
        EXPECT_EQ(call(API_GET_VOLUME, handle), SCAN_E_BAD_HANDLE) << handle;
    }
}

TEST(Dispatcher, WorkNotOfferedYetIsRefused) {
    auto record = std::make_unique<device>();
    // Devices and engines cannot be opened yet, so nothing claims success for them.
    for (int instruction : {API_OPEN_DEVICE, API_CLOSE_DEVICE, API_ENGINE_ALLOC, API_ENGINE_COUNT,
                            API_ENGINE_STATUS, API_WIDE_OPEN, API_WAVE_INTERFACE})
        EXPECT_TRUE(is_error(call(instruction, 1, 1, record.get()))) << instruction;
}

TEST(Dispatcher, BufferInstructionsRefuseANullBuffer) {
    for (int instruction : {API_TICK, API_TIMING_STATS, API_DAL_SET, API_DAL_GET})
        EXPECT_EQ(call(instruction, 0, 0, nullptr), SCAN_E_NULL_BUFFER) << instruction;
}

TEST(Dispatcher, AudioLoggerBlockRoundTrips) {
    dal in;
    for (std::size_t i = 0; i < sizeof in.bytes; ++i)
        in.bytes[i] = BYTE(i * 7);
    ASSERT_EQ(call(API_DAL_SET, 0, 0, &in), 0u);
    dal out{};
    ASSERT_EQ(call(API_DAL_GET, 0, 0, &out), 0u);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

// A device as device open leaves it: slot bound to its queues, driver entry bound. The driver
// entry records what reaches it.
struct driver_call {
    int calls = 0;
    int op = -1;
    device* dev = nullptr;
    void* engine = nullptr;
    void* pointer = nullptr;
    WORD answer = SCAN_OK;
};
driver_call last_driver_call;

WORD recording_driver(int op, device* dev, void* engine, void* pointer) {
    last_driver_call.calls++;
    last_driver_call.op = op;
    last_driver_call.dev = dev;
    last_driver_call.engine = engine;
    last_driver_call.pointer = pointer;
    return last_driver_call.answer;
}

driver_entry_proc resolve_recording_driver(const device* dev) {
    return dev->driver_entry != 0 ? &recording_driver : nullptr;
}

class DispatcherDeviceTest : public ::testing::Test {
protected:
    static constexpr int kSlot = 2;
    static constexpr int kHandle = kSlot + 1;

    void SetUp() override {
        last_driver_call = driver_call{};
        slot_ = std::make_unique<device_slot>();
        *slot_ = device_slot{};
        record().device_number = kHandle;
        record().Type = 1;
        record().driver_entry = 1;
        record().bound = 0xFF;
        record().active = 0xFF;
        slot_->in_use = 0xFF;
        ASSERT_EQ(device_queues_attach(kSlot, slot_.get(), true, true), SCAN_OK);
        port_set_driver_resolver(&resolve_recording_driver);
    }
    void TearDown() override {
        device_queues_detach(kSlot);
        port_set_driver_resolver(nullptr);
    }
    device& record() { return slot_->record; }

    std::unique_ptr<device_slot> slot_;
};

TEST_F(DispatcherDeviceTest, ForwardedInstructionsReachTheDriverWithTheirArguments) {
    scan_vfo_record vfo{};
    last_driver_call.answer = SCAN_OK;
    EXPECT_EQ(call(API_VFO_WRITE, kHandle, 0, &vfo), 0u);
    EXPECT_EQ(last_driver_call.op, DRV_VFO_WRITE);
    EXPECT_EQ(last_driver_call.dev, &record());
    EXPECT_EQ(last_driver_call.engine, nullptr);
    EXPECT_EQ(last_driver_call.pointer, &vfo) << "the caller's pointer goes through untouched";

    last_driver_call.answer = 77;
    EXPECT_EQ(call(API_GET_VOLUME, kHandle), 77u) << "a getter answers the value";
    EXPECT_EQ(last_driver_call.op, DRV_GET_VOLUME);

    last_driver_call.answer = SCAN_E_NOT_SUPPORTED;
    EXPECT_EQ(call(API_CONTROL, kHandle, CTRL_OUT1_ON), SCAN_E_NOT_SUPPORTED);
    EXPECT_EQ(last_driver_call.op, DRV_CONTROL);
    EXPECT_EQ(last_driver_call.pointer, reinterpret_cast<void*>(std::uintptr_t(CTRL_OUT1_ON)));

    BYTE bite[16];
    last_driver_call.answer = SCAN_OK;
    EXPECT_EQ(call(API_GET_BITE, kHandle, sizeof bite, bite), 0u);
    EXPECT_EQ(last_driver_call.op, DRV_GET_BITE);
    EXPECT_EQ(last_driver_call.engine, reinterpret_cast<void*>(std::uintptr_t(sizeof bite)));
    EXPECT_EQ(last_driver_call.pointer, bite);
}

TEST_F(DispatcherDeviceTest, OnlyAnOpenBoundDeviceReachesItsDriver) {
    BYTE buffer[16] = {};
    EXPECT_EQ(call(API_GET_BITE, kHandle, 0, buffer), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(call(API_GET_BITE, kHandle, 16, nullptr), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(call(API_VFO_READ, kHandle + 1, 0, buffer), SCAN_E_BAD_HANDLE) << "a free slot";
    record().driver_entry = 0;
    EXPECT_EQ(call(API_VFO_READ, kHandle, 0, buffer), SCAN_E_BAD_HANDLE) << "no driver entry bound";
    record().driver_entry = 1;
    device_queues_detach(kSlot);
    EXPECT_EQ(call(API_VFO_READ, kHandle, 0, buffer), SCAN_E_BAD_HANDLE) << "a closed device";
    EXPECT_EQ(last_driver_call.calls, 0);
}

TEST_F(DispatcherDeviceTest, StatusCopyAndCount) {
    record().signal = 42;
    record().snapshot.tx_total = 99; // a device without a port slot has no snapshot
    auto copy = std::make_unique<device>();
    EXPECT_EQ(call(API_DEVICE_STATUS, kHandle, 0, copy.get()), 0u);
    EXPECT_EQ(copy->signal, 42);
    EXPECT_EQ(+copy->snapshot.tx_total, 0u);
    EXPECT_EQ(call(API_DEVICE_STATUS, 0, 0, nullptr), SCAN_E_NULL_BUFFER) << "the buffer is checked first";
    EXPECT_EQ(call(API_DEVICE_STATUS, kHandle + 1, 0, copy.get()), SCAN_E_BAD_HANDLE);

    EXPECT_EQ(call(API_DEVICE_COUNT), SCAN_COUNT_BASE + 1u);
    device_queues_detach(kSlot);
    EXPECT_EQ(call(API_DEVICE_COUNT), SCAN_COUNT_BASE + 0u);
}

TEST_F(DispatcherDeviceTest, QueuePopsMoveTheOldestRecordOut) {
    scan_event_record event{};
    event.frequency = 145000000;
    ASSERT_EQ(device_event_push(&record(), &event), 0);
    scan_bearing_record bearing{};
    bearing.bearing = 123.5f;
    ASSERT_EQ(device_bearing_push(&record(), &bearing), 0);

    scan_event_record event_out{};
    EXPECT_EQ(call(API_GET_EVENT, kHandle, 0, &event_out), 0u);
    EXPECT_EQ(+event_out.frequency, 145000000u);
    std::memset(&event_out, 0xAB, sizeof event_out);
    EXPECT_EQ(call(API_GET_EVENT, kHandle, 0, &event_out), SCAN_E_EMPTY);
    EXPECT_EQ(+event_out.frequency, 0xABABABABu) << "an empty queue leaves the buffer alone";

    scan_bearing_record bearing_out{};
    EXPECT_EQ(call(API_GET_BEARING, kHandle, 0, &bearing_out), 0u);
    EXPECT_EQ(+bearing_out.bearing, 123.5f);
    EXPECT_EQ(call(API_GET_BEARING, kHandle, 0, &bearing_out), SCAN_E_EMPTY);
    EXPECT_EQ(call(API_GET_BEARING, kHandle, 0, nullptr), SCAN_E_NULL_BUFFER);
}

TEST_F(DispatcherDeviceTest, NotifyTargetsAndStatusBits) {
    EXPECT_EQ(call(API_DEVICE_HWND, kHandle, 0x1234), 0u);
    EXPECT_EQ(+record().notify_window, 0x1234u);
    EXPECT_EQ(call(API_DEVICE_EVENT, kHandle, 0x55), 0u);
    EXPECT_EQ(+record().notify_event, 0x55u);

    EXPECT_EQ(call(API_SET_STATUS, kHandle, 0x10006), 0u) << "only the low 16 bits count";
    EXPECT_EQ(+record().status_word, 0x0006);
    EXPECT_EQ(call(API_CLEAR_STATUS, kHandle, 0x0002), 0u);
    EXPECT_EQ(+record().status_word, 0x0004);
}

TEST_F(DispatcherDeviceTest, ReopenWithoutAPortSlotIsRefused) {
    EXPECT_EQ(call(API_REOPEN_DEVICE, kHandle), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(call(API_REOPEN_DEVICE, kHandle + 1), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(last_driver_call.calls, 0);
}

TEST_F(DispatcherDeviceTest, SpanBlockSizeIsInUnitsOf256) {
    ASSERT_NE(device_span_alloc(&record(), 0, 1000), nullptr);
    EXPECT_EQ(call(API_SPAN_BLOCK_SIZE, kHandle, 0), 3u);
    EXPECT_EQ(span_get_block_size(kHandle, 0), 768u);
    EXPECT_EQ(span_get_block_size(kHandle, 5), 0u) << "no block";
    EXPECT_EQ(span_get_block_size(0, 0), SCAN_E_BAD_HANDLE) << "an error is no length";
}

class DispatcherClockTest : public VirtualClockTest {};

TEST_F(DispatcherClockTest, TickInstructionWritesTheEngineTick) {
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
    EXPECT_EQ(engine_set_error(4321, SCAN_E_FULL), SCAN_E_FULL);
    EXPECT_EQ(call(API_LAST_ERROR_LINE), 4321u);
}

// A thread that holds engine_mutex until told to let go, as the port thread does while it
// runs callbacks.
class MutexHolder {
public:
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
    void Release() {
        release_.Set();
        if (thread_.joinable()) thread_.join();
    }

private:
    Event taken_{true, false};
    Event release_{true, false};
    std::thread thread_;
};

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

TEST(DispatcherMutex, AThreadHoldingTheMutexCanCallIn) {
    // Drivers run on the port thread under the mutex and may call exports.
    EngineMutexLock lock;
    ASSERT_TRUE(lock.owns_lock());
    EXPECT_EQ(call(API_VERSION), 800u);
    EXPECT_EQ(call(API_CAPS), 68u);
}

TEST(DispatcherMutex, TheMutexIsFreeAgainAfterEveryCall) {
    call(API_VERSION);
    call(1000);                    // refused
    call(API_TICK, 0, 0, nullptr); // refused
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
    EXPECT_EQ(call(API_VERSION), SCAN_E_ENGINE_BUSY);
}

class LibraryShutdownTest : public TemporaryHomeTest {};

TEST_F(LibraryShutdownTest, ShutdownClosesTheTraceAndStopsEveryEngineThread) {
    const BeepHook previous_beep = SetBeepHook([](DWORD, DWORD) {});
    ASSERT_EQ(trace_control(255, home_.DataPath("Engine.dmp").c_str()), 1);
    {
        EngineMutexLock lock;
        ASSERT_TRUE(port_thread_start());
    }
    ASSERT_NE(engine_timer_thread_start(), nullptr);
    ASSERT_EQ(call(API_ALARM_LEVEL, 2), 0u) << "the alarm starts";
    ASSERT_EQ(call(API_ALARM_LEVEL, 2), 2u) << "and sounds";

    EXPECT_EQ(call(API_SHUTDOWN), 0u);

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
