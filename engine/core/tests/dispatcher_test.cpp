#include "core/dispatcher.h"

#include "core/engine_mutex.h"
#include "core/engine_time.h"
#include "core/library.h"
#include "testing/virtual_clock_fixture.h"
#include "win/sync.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>

namespace {

DWORD call(std::int32_t instruction, std::int32_t handle = 0, std::int32_t value = 0, void* pointer = nullptr) {
    return scan_api_call(instruction, handle, value, pointer);
}

bool is_error(DWORD status) { return scan_status_is_error(status) != 0; }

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
    // A zero length is refused before anything reaches a driver.
    EXPECT_EQ(call(API_GET_BITE, 1, 0, buffer), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(call(API_GET_BITE, 1, 16, nullptr), SCAN_E_BAD_ARGUMENT);
}

TEST(Dispatcher, WorkNotOfferedYetIsRefused) {
    device record{};
    // Devices and engines cannot be opened yet, so nothing claims success for them.
    for (int instruction : {API_OPEN_DEVICE, API_DEVICE_STATUS, API_DEVICE_COUNT, API_ENGINE_ALLOC,
                            API_ENGINE_COUNT, API_ENGINE_STATUS, API_VFO_READ})
        EXPECT_TRUE(is_error(call(instruction, 1, 1, &record))) << instruction;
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
        if (thread_.joinable())
            thread_.join();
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
    call(1000); // refused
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

TEST(Library, BuildCode) { EXPECT_EQ(engine_build_code(), 0x09010516u); }

} // namespace
