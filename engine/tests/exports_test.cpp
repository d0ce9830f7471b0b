// The engine as a client sees it: libengine.so through its public C header only.
#include "engine/scan_api.h"

#include "testing/checkout_paths.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns the export's integer answer into a bool, so the tests below can hand it straight to
// EXPECT_TRUE and EXPECT_FALSE.
bool is_error(uint32_t status) {
    return scan_status_is_error(status) != 0;
}

TEST(Exports, VersionAndRecordSizes) {
    EXPECT_EQ(scan_api_call(API_VERSION, 0, 0, nullptr), 800u);
    const uint32_t device_size = scan_api_call(API_DEVICE_RECORD_SIZE, 0, 0, nullptr);
    const uint32_t engine_size = scan_api_call(API_ENGINE_RECORD_SIZE, 0, 0, nullptr);
    EXPECT_EQ(device_size, 4224u);
    EXPECT_EQ(engine_size, 14727u);
    // Sizes and error codes come back through the same return value, so a size as large as 14727
    // must not read as an error.
    EXPECT_FALSE(is_error(device_size));
    EXPECT_FALSE(is_error(engine_size));
    // A client allocates its records from the header's structs while the library fills them by its
    // own idea of their size; the two must agree to the byte or a status call would write past the
    // client's record.
    EXPECT_EQ(device_size, sizeof(device));
    EXPECT_EQ(engine_size, sizeof(scan_engine));
}

TEST(Exports, UnknownInstructionsAnswerAZeroExtendedError) {
    for (int32_t instruction : {-1, 49, 52, 113}) {
        const uint32_t answer = scan_api_call(instruction, 0, 0, nullptr);
        EXPECT_TRUE(is_error(answer)) << instruction;
        // The upper 16 bits must be clear: an error code sign-extended from 16 bits would arrive
        // as 0xFFFFxxxx and fail here.
        EXPECT_EQ(answer >> 16, 0u) << instruction;
        EXPECT_NE(scan_api_call(API_LAST_ERROR_LINE, 0, 0, nullptr), 0u);
    }
}

TEST(Exports, DeviceCallsWithoutAnOpenDeviceChangeNothing) {
    device record;
    // A recognisable fill, so that a failing call which still writes to the record shows up in the
    // two bytes sampled at the end.
    std::memset(&record, 0x5A, sizeof record);
    // Valid handles run from 1 to 10, so this takes both ends of the range and the values just
    // outside it. 1 and 10 are refused only while no device is open in this process.
    for (uint16_t handle : {0, 1, 10, 11}) {
        EXPECT_TRUE(is_error(scan_device_status(handle, &record))) << handle;
        EXPECT_TRUE(is_error(span_get_block_size(handle, 0))) << "an error is no length";
        scan_event_record event;
        EXPECT_TRUE(is_error(scan_trunk_data(handle, &event)));
    }
    EXPECT_EQ(record.Type, 0x5A);
    EXPECT_EQ(record.Password[16], 0x5A);
}

TEST(Exports, ShutdownIsRepeatableAndTheLibraryKeepsWorking) {
    EXPECT_EQ(scan_shutdown(), 0u);
    EXPECT_EQ(scan_shutdown(), 0u);
    EXPECT_EQ(scan_api_call(API_VERSION, 0, 0, nullptr), 800u);
    uint32_t tick = 0;
    // The tick itself comes back through the pointer; the return value is only the status.
    EXPECT_EQ(scan_api_call(API_TICK, 0, 0, &tick), 0u);
    EXPECT_EQ(scan_shutdown(), 0u);
}

// Deltas damaged on their way, fed to both decoding exports in buffers of exactly their size
// (the sanitizer build sees any read past them): the plain export in its 182 bytes, the
// length-taking one in the string's own length. Damage is refused or applied, never more.
TEST(Exports, DamagedStatusDeltasAreReadOnlyWithinTheirBuffers) {
    auto current = std::make_unique<device>();
    auto previous = std::make_unique<device>();
    auto mirror = std::make_unique<device>();
    std::memset(current.get(), 0, sizeof(device));
    std::memset(previous.get(), 0, sizeof(device));
    // Three fields of different kinds differ from the zeroed previous record, so the delta holds
    // several entries for the damage to hit.
    current->signal = 77;
    current->status_words[3] = 0x4123;
    std::memcpy(current->text_1, "MIRRORED", 8);
    uint8_t encoded[182];
    const uint32_t length = scan_encode_status(encoded, current.get(), previous.get());
    // One changed signal alone encodes to 3 bytes, so a longer delta shows that more than the
    // signal went in. It also keeps the modulo by length below from dividing by zero.
    ASSERT_GT(length, 3u);

    // The fixed seed gives the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(19);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> damaged(encoded, encoded + length);
        // The new byte may happen to equal the old one, leaving the delta intact; that is one
        // reason why a status of 0 is accepted below.
        damaged[random() % length] = uint8_t(random());        // one byte corrupted
        // The remainder is at most length - 1, so a cut delta loses at least its last byte and may
        // become empty.
        if (round % 3 == 0) damaged.resize(random() % length); // or cut short
        // Setting the lowest bit keeps each noise byte from being zero, the value that ends a
        // delta. The kinds of damage combine: round 7 is noise at full length, round 21 is first
        // cut short and then overwritten with noise.
        if (round % 7 == 0)
            for (auto& byte : damaged)
                byte = uint8_t(random() | 1); // or noise without an end
        std::memset(mirror.get(), 0, sizeof(device));
        auto exact = std::make_unique<uint8_t[]>(damaged.size() + 1);
        std::memcpy(exact.get(), damaged.data(), damaged.size());
        const uint32_t status = scan_decode_status_ex(exact.get(), uint32_t(damaged.size()), mirror.get());
        EXPECT_TRUE(status == 0u || status == uint32_t(SCAN_E_BAD_ARGUMENT)) << std::hex << status;

        auto minimum = std::make_unique<uint8_t[]>(182);
        // The plain export is given no length, so it may look at all 182 bytes. The nonzero filler
        // means a delta that lost its end byte does not find one by luck right behind the data.
        std::memset(minimum.get(), 0xA5, 182);
        std::memcpy(minimum.get(), damaged.data(), damaged.size());
        // The mirror is not cleared between the two calls, so this one decodes on top of whatever
        // the first applied; only the status is checked here.
        const uint32_t plain = scan_decode_status(minimum.get(), mirror.get());
        EXPECT_TRUE(plain == 0u || plain == uint32_t(SCAN_E_BAD_ARGUMENT)) << std::hex << plain;
    }

    // Undamaged, both make the mirror equal where the fields changed.
    std::memset(mirror.get(), 0, sizeof(device));
    ASSERT_EQ(scan_decode_status_ex(encoded, length, mirror.get()), 0u);
    EXPECT_EQ(uint8_t(mirror->signal), 77);
    EXPECT_EQ(uint16_t(mirror->status_words[3]), 0x4123);
    EXPECT_EQ(scan_decode_status_ex(encoded, length - 1, mirror.get()), uint32_t(SCAN_E_BAD_ARGUMENT))
        << "the end byte lies past the length given";
}

// Adds nothing to its base; the test needs home_ for a data path where the trace file can be
// written.
class ExportsTraceTest : public TemporaryHomeTest {};

TEST_F(ExportsTraceTest, TraceOpensWritesAndShutdownClosesIt) {
    const std::string path = home_.DataPath("Engine.dmp");
    // Instruction 1 only asks whether a trace is open and answers 0 or 1, whereas 255 with a path
    // opens one.
    EXPECT_EQ(scan_trace_control(1, nullptr), 0) << "asking opens nothing";
    ASSERT_EQ(scan_trace_control(255, path.c_str()), 1);
    scan_trace_write("OPEN", "line one", 5);
    EXPECT_EQ(scan_trace_control(1, nullptr), 1);
    EXPECT_EQ(scan_shutdown(), 0u);
    EXPECT_EQ(scan_trace_control(1, nullptr), 0) << "shutdown closes the trace";

    // The file is read only after shutdown has closed the trace, so the line must have reached it
    // by then.
    const std::string contents = FileContents(path);
    EXPECT_NE(contents.find("OPEN line one 5."), std::string::npos) << contents;
}

TEST(Exports, GpsFixRoundTripsAndCorrectsTheSecondsClock) {
    gps_fix fix{};
    // A negative value, so the round trip covers the sign as well.
    fix.latitude = -123456;
    fix.clock_offset = 3;
    fix.satellites = 7;
    fix.valid = 255;
    EXPECT_EQ(scan_gps_set_data(&fix), 0u);
    gps_fix stored;
    EXPECT_EQ(scan_gps_get_data(&stored), 0u);
    EXPECT_EQ(std::memcmp(&fix, &stored, sizeof fix), 0);

    // The engine reads the precise real-time clock; std::time may read a coarse one that lags
    // it across a second's edge, so the bounds come from the engine's own clock.
    const auto realtime_seconds = [] {
        const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
        return uint32_t(std::chrono::duration_cast<std::chrono::seconds>(since_1970).count());
    };
    const uint32_t before = realtime_seconds();
    uint32_t written = 0;
    const uint32_t seconds = scan_get_time(&written);
    const uint32_t after = realtime_seconds();
    EXPECT_EQ(written, seconds);
    // The offset of 3 is subtracted from the clock: at real second 1000 the engine answers 997.
    // Reading the clock before and after the call allows for a second passing in between.
    EXPECT_GE(seconds, before - 3);
    EXPECT_LE(seconds, after - 3);

    // A null fix clears the stored one. The fix outlives the call that set it, so this also keeps
    // the offset of 3 from reaching tests that run later in the same process.
    scan_gps_set_data(nullptr);
    EXPECT_EQ(scan_gps_get_data(&stored), 0u);
    const gps_fix zero{};
    EXPECT_EQ(std::memcmp(&zero, &stored, sizeof zero), 0);
}

TEST(Exports, TimeStampWithoutGpsIsTheLocalClock) {
    const auto now_100ns = [] {
        const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
        // Whole seconds since 1970 are moved to the 1601 epoch of Windows file times and scaled to
        // units of 100 ns. No time-zone shift is applied.
        return uint64_t(std::chrono::duration_cast<std::chrono::seconds>(since_1970).count() +
                        11644473600LL) *
               10000000u;
    };
    const uint64_t before = now_100ns();
    uint64_t stamp = 0;
    EXPECT_EQ(scan_time_stamp(&stamp), 0);
    // Both readings drop the fraction of a second, so the upper bound gets one second more. A
    // stamp taken at 10.7 s lies between 10 and 11; without the addition it would exceed an upper
    // bound of 10.
    const uint64_t after = now_100ns() + 10000000u;
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

TEST(Exports, StatusDeltaOfOneChangedSignal) {
    auto previous = std::make_unique<device>();
    auto current = std::make_unique<device>();
    *previous = device{};
    *current = device{};
    previous->signal = 10;
    current->signal = 10;
    // Without a buffer the encoder only answers the length it would need, which is 0 for equal
    // records.
    EXPECT_EQ(scan_encode_status(nullptr, current.get(), previous.get()), 0u);

    current->signal = 12;
    uint8_t delta[182];
    // The fill differs from all three expected bytes, so the closing zero must really have been
    // written.
    std::memset(delta, 0xEE, sizeof delta);
    ASSERT_EQ(scan_encode_status(nullptr, current.get(), previous.get()), 3u);
    ASSERT_EQ(scan_encode_status(delta, current.get(), previous.get()), 3u);
    EXPECT_EQ(delta[0], 0x01);
    // The delta carries the new value, 12, and not the difference of 2; the zero after it is the
    // end byte.
    EXPECT_EQ(delta[1], 0x0C);
    EXPECT_EQ(delta[2], 0x00);

    EXPECT_EQ(scan_decode_status(delta, previous.get()), 0u);
    EXPECT_EQ(previous->signal, 12);
}

// The dynamic symbols of libengine.so: the C exports, and nothing of the engine's insides.
// The tests run on engine_test_seams; the shipped library is the one checked.
std::string library_path() {
#ifdef SHIPPED_ENGINE_LIBRARY_IN_BUILD
    return BuildPath(SHIPPED_ENGINE_LIBRARY_IN_BUILD);
#else
    Dl_info info{};
    // Looks up which loaded object contains the address of an exported function, which gives the
    // path of the library in use. On failure the empty answer is caught by the caller's assertion.
    if (dladdr(reinterpret_cast<void*>(&scan_api_call), &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
#endif
}

std::string demangle(const std::string& name) {
    int status = 0;
    // The demangler allocates its result with malloc, so it has to be released with free and not
    // delete. A name it cannot read is returned unchanged.
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? std::string(text.get()) : name;
}

// The engine's internal functions, as they read demangled: none of them may be visible.
bool engine_internal(const std::string& readable) {
    for (const char* prefix :
         {"scan_api_dispatch", "api_route_of", "engine_", "trace_", "alarm_", "status_delta_", "device_",
          "span_block_", "port_", "CTimerThread", "CAlarmThread", "EngineMutexLock"})
        if (readable.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(Exports, LibraryExportsTheCInterfaceAndNoInternals) {
    const std::string path = library_path();
    ASSERT_FALSE(path.empty());
    // The quotes keep a path with spaces in one piece. Error output is discarded, so a missing nm
    // simply yields no lines and leads to the skip below.
    const std::string command = "nm -D --defined-only '" + path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // Only lines with all three columns count; the set holds the names still mangled.
        if (fields >> address >> kind >> name) symbols.insert(name);
    }
    if (symbols.empty()) GTEST_SKIP() << "nm is not available";

    for (const char* name : {"scan_api_call",          "scan_shutdown",          "scan_timer_read",
                             "scan_trace_control",     "scan_trace_write",       "scan_start_trace_server",
                             "scan_stop_trace_server", "scan_time_stamp",        "scan_get_time",
                             "scan_gps_set_data",      "scan_gps_get_data",      "scan_encode_status",
                             "scan_decode_status",     "scan_device_status",     "scan_device_hwnd",
                             "scan_device_event",      "scan_device_set_status", "scan_device_clear_status",
                             "scan_trunk_data",        "span_get_data",          "span_get_block",
                             "span_get_block_size",    "bearing_get_data",       "scan_engine_hwnd",
                             "scan_engine_event"})
        EXPECT_TRUE(symbols.count(name)) << name << " is not exported";

    // C-linkage symbols are the C interface only; C++ symbols are the classes and functions
    // exported as such (CSmartPipe among them) and standard-library template artefacts, never
    // the engine's internal functions.
    for (const std::string& name : symbols) {
        // The address sanitizer's one-definition markers of exported globals; each global
        // is checked under its own name.
        if (name.rfind("__odr_asan", 0) == 0) continue;
        // C++ symbols carry the _Z prefix of the Itanium ABI; anything else has C linkage and is
        // judged by its plain name.
        if (name.rfind("_Z", 0) != 0) {
            // Needs its own check, because such a name also begins with scan_ and would pass the
            // next one.
            EXPECT_NE(name.rfind("scan_test_driver_", 0), 0u) << "a test seam is shipped: " << name;
            EXPECT_TRUE(name.rfind("scan_", 0) == 0 || name.rfind("span_", 0) == 0 ||
                        name.rfind("bearing_", 0) == 0)
                << "internal C symbol leaks: " << name;
            continue;
        }
        const std::string readable = demangle(name);
        EXPECT_FALSE(engine_internal(readable)) << "internal symbol leaks: " << readable;
    }
    // The set holds mangled names, so the virtual table is looked up in that form: _ZTV marks a
    // virtual table and 10 is the length of the class name.
    EXPECT_TRUE(symbols.count("_ZTV10CSmartPipe")) << "CSmartPipe is exported with its virtual table";
}

} // namespace
