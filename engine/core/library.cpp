#include "core/library.h"

#include "core/alarm_thread.h"
#include "core/device_table.h"
#include "core/driver_table.h"
#include "core/engine_mutex.h"
#include "core/engine_table.h"
#include "core/gpib_link.h"
#include "core/modem_link.h"
#include "core/port_thread.h"
#include "core/timer_queue.h"
#include "core/timer_thread.h"
#include "core/trace.h"

#include "engine/scan_records.h"

#include <cstdlib>
#include <mutex>

namespace {

std::once_flag library_started;
std::once_flag release_armed;

constexpr DWORD RELEASE_WAIT_MS = 2000;

void stop_engine_threads() {
    // The last device close stops the port thread, which stops the timer thread; whatever is
    // left running without an open device is stopped here, so that nothing keeps running.
    port_thread_stop();
    engine_timer_thread_stop();
}

void library_release_at_exit() {
    engine_release();
}

void start_once() {
    std::call_once(library_started, [] { engine_init(); });
}

} // namespace

DWORD engine_build_code() {
    return ENGINE_BUILD_CODE;
}

void engine_init() {
    engine_mutex();
    engine_timer_pool_init();
}

void engine_install_port_hooks() {
    // Ports are connected only by device open and reopen, which call this first; installing
    // then rather than at load leaves tests that drive the port layer alone their own links.
    static std::once_flag installed;
    std::call_once(installed, [] {
        driver_table_install();
        modem_link_install();
        gpib_link_install();
    });
}

void engine_library_start() {
    start_once();
    // Armed at the first call rather than at load: exit handlers run in reverse order, so the
    // release then runs before the engine's own objects (made at load) are torn down, and
    // stops its threads while what they use still exists.
    std::call_once(release_armed, [] { std::atexit(library_release_at_exit); });
}

void engine_shutdown() {
    engine_free_all();
    device_close_all(); // the last close ends the port thread
    stop_engine_threads();
    alarm_set_level(0); // the alarm thread ends by itself once its tone is over
    gpib_link_unload_server();
    // Last: the engines' and devices' own closing lines belong in the trace too.
    trace_close();
    // engine_mutex stays: closing it would let later calls run alongside the port thread.
}

void engine_release() {
    // A thread that keeps the mutex this long is stuck inside the engine; tearing the engine
    // down under it would pull the timer nodes from under its feet, so leave everything.
    EngineMutexLock lock(RELEASE_WAIT_MS);
    if (!lock.owns_lock()) return;
    engine_shutdown();
    alarm_release();
    engine_timer_pool_release();
}

// Load time: the shared library starts here; a static link starts on first dispatch.
__attribute__((constructor)) static void engine_library_load() {
    start_once();
}
