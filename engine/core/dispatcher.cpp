/*
 * Serves one API call from start to answer. scan_api_dispatch takes the engine lock and passes the
 * instruction to execute, which looks its number up in a table built at compile time. By that
 * route the call is a no-op, goes to the driver entry of the device, or is offered to four
 * execute_* groups in turn until one owns it. The groups and the forwarder turn handles into
 * records, so execute must run with the lock held. Refusals raised with ENGINE_ERROR leave their
 * line number for instruction 16.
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
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/port_thread.h"
#include "core/scan_commands.h"
#include "core/scan_program.h"
#include "core/streams.h"
#include "core/timer_thread.h"
#include "engine/smart_pipe.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Written by whichever thread's check fails (the port thread's under the mutex, a busy call's
// without it), read by instruction 16.
std::atomic<DWORD> error_line{0};

// Copied whole in both directions by instructions 83 and 84. Those copies run under the engine
// lock, while engine_dal hands out the object itself.
dal audio_logger_block;

constexpr DWORD EVENT_STREAM_READ_MAX = 32000;

constexpr api_route_info unknown_route{api_route::unknown, 0, 0};
constexpr api_route_info nop_route{api_route::nop, 0, 0};
constexpr api_route_info core_route{api_route::core, 0, 0};

constexpr api_route_info forward(std::uint8_t op, std::uint8_t flags = 0) {
    return {api_route::forward, op, flags};
}

// Indexed directly by instruction number, hence the + 1: API_INSTRUCTION_LAST needs an entry of
// its own.
struct route_table {
    api_route_info routes[API_INSTRUCTION_LAST + 1];
};

// The table is filled in layers and a later layer overrides an earlier one: core for all numbers,
// then the gap, the no-ops and the driver instructions. A number that no layer names therefore
// stays core, and execute_core refuses it unless one of the groups has a case for it. A new driver
// instruction needs a row in forwards; a new core one needs only its case.
constexpr route_table build_route_table() {
    route_table table{};
    for (auto& route : table.routes)
        route = core_route;
    // Without this loop 49 to 52 would stay core. Marked unknown, they are refused by execute
    // before any group is asked.
    for (int unused = 49; unused <= 52; ++unused)
        table.routes[unused] = unknown_route;

    const int nops[] = {API_NOP_1,         API_SYSTEM_FLAGS, API_NOP_20,       API_SIO_READ,
                        API_SIO_WRITE,     API_NOP_39,       API_MODAN_OPEN,   API_MODAN_CLOSE,
                        API_MODAN_DUMP,    API_STATUS_OPEN,  API_STATUS_CLOSE, API_STATUS_COUNT,
                        API_STATUS_READ,   API_STATUS_WRITE, API_SYSTEM_RESET, API_AUDIO_REGISTER,
                        API_ENGINE_MESSAGE};
    for (int nop : nops)
        table.routes[nop] = nop_route;

    struct forwarded {
        int instruction;
        std::uint8_t op;
        std::uint8_t flags;
    };
    const forwarded forwards[] = {
        {API_RAW_COMMAND, DRV_RAW_COMMAND, 0},
        {API_EPILOG, DRV_EPILOG, 0},
        {API_MEM_READ, DRV_MEM_READ, 0},
        {API_MEM_WRITE, DRV_MEM_WRITE, 0},
        {API_VFO_READ, DRV_VFO_READ, 0},
        {API_VFO_WRITE, DRV_VFO_WRITE, 0},
        {API_SPECTRUM, DRV_SPECTRUM, 0},
        {API_OP_8, DRV_OP_8, 0},
        {API_CHECK_FREQ, DRV_CHECK_FREQ, 0},
        {API_TRUNK_WATCH, DRV_TRUNK_WATCH, 0},
        {API_STOP, DRV_STOP, 0},
        {API_MONITOR, DRV_MONITOR, 0},
        {API_BREAK, DRV_BREAK, 0},
        {API_VFO_TO_MEM, DRV_VFO_TO_MEM, 0},
        {API_MEM_TO_VFO, DRV_MEM_TO_VFO, 0},
        {API_CONTROL, DRV_CONTROL, API_FORWARD_VALUE_AS_POINTER},
        {API_SET_BANK_NAME, DRV_SET_BANK_NAME, 0},
        {API_GET_BANK_NAME, DRV_GET_BANK_NAME, 0},
        {API_PRE_UPLOAD, DRV_PRE_UPLOAD, 0},
        {API_POST_UPLOAD, DRV_POST_UPLOAD, 0},
        {API_PRE_DOWNLOAD, DRV_PRE_DOWNLOAD, 0},
        {API_POST_DOWNLOAD, DRV_POST_DOWNLOAD, 0},
        {API_CLONE_IMAGE_READ, DRV_CLONE_IMAGE_READ, 0},
        {API_CLONE_IMAGE_WRITE, DRV_CLONE_IMAGE_WRITE, 0},
        {API_GET_VOLUME, DRV_GET_VOLUME, API_FORWARD_GETTER},
        {API_SET_VOLUME, DRV_SET_VOLUME, 0},
        {API_GET_SQUELCH, DRV_GET_SQUELCH, API_FORWARD_GETTER},
        {API_SET_SQUELCH, DRV_SET_SQUELCH, 0},
        {API_GET_MUTE, DRV_GET_MUTE, API_FORWARD_GETTER},
        {API_SET_MUTE, DRV_SET_MUTE, 0},
        {API_GET_TAPE, DRV_GET_TAPE, API_FORWARD_GETTER},
        {API_SET_TAPE, DRV_SET_TAPE, 0},
        {API_GET_DSP, DRV_GET_DSP, API_FORWARD_GETTER},
        {API_SET_DSP, DRV_SET_DSP, 0},
        {API_GET_VSC, DRV_GET_VSC, API_FORWARD_GETTER},
        {API_SET_VSC, DRV_SET_VSC, 0},
        {API_CLEAR_BITE, DRV_CLEAR_BITE, 0},
        {API_EXT_COMMAND, DRV_EXT_COMMAND, 0},
        {API_EXT_DATA, DRV_EXT_DATA, 0},
        {API_SCOPE_CONTROL, DRV_SCOPE_CONTROL, 0},
        {API_EXEC_BITE, DRV_EXEC_BITE, 0},
        {API_GET_BITE, DRV_GET_BITE, API_FORWARD_VALUE_AS_ENGINE | API_FORWARD_NEEDS_LENGTH},
        {API_PAN_BLOCK, DRV_GET_PAN_BLOCK, API_FORWARD_VALUE_AS_ENGINE},
    };
    for (const forwarded& entry : forwards)
        table.routes[entry.instruction] = forward(entry.op, entry.flags);
    return table;
}

// Because the table is a constexpr object, a row whose instruction number lies past the end of the
// array stops the build instead of writing out of bounds at run time.
constexpr route_table routes = build_route_table();

static_assert(routes.routes[API_CONTROL].driver_op == DRV_CONTROL);
static_assert(routes.routes[API_PAN_BLOCK].driver_op == DRV_GET_PAN_BLOCK);
static_assert(routes.routes[API_VERSION].route == api_route::core);

// Only the low 16 bits are tested: 0x10001 passes as handle 1, while 0 and -1 (low half 0xFFFF)
// fail. Code that goes on to use the handle must mask it the same way.
bool handle_in_range(std::int32_t handle) {
    const DWORD low = DWORD(handle) & 0xFFFF;
    return low >= 1 && low <= SCAN_MAX_DEVICES;
}

// The device of a handle 1..10 whose slot is in use and whose driver entry is bound; the
// low 16 bits of the handle field count.
device* open_device(std::int32_t handle) {
    if (!handle_in_range(handle)) return nullptr;
    return device_open_from_handle(DWORD(handle) & 0xFFFF);
}

scan_engine* engine_of(std::int32_t handle) {
    if (!handle_in_range(handle)) return nullptr;
    return engine_from_handle(DWORD(handle) & 0xFFFF);
}

DWORD low_handle(std::int32_t handle) {
    return DWORD(handle) & 0xFFFF;
}

// The step through DWORD prevents sign extension: in a 64-bit build -1 becomes 0xFFFFFFFF, not a
// pointer with all 64 bits set.
void* as_pointer(std::int32_t value) {
    return reinterpret_cast<void*>(std::uintptr_t(DWORD(value)));
}

// For setters whose 32-bit value travels in the pointer field. A 64-bit build drops the upper
// half, so this suits values and not real addresses.
DWORD pointer_as_value(const void* pointer) {
    return DWORD(reinterpret_cast<std::uintptr_t>(pointer));
}

// Forwarded instructions reach the driver entry of an open device only; the caller's pointer
// goes through untouched, and a getter's answer is the value itself.
WORD forward_to_driver(const api_instruction& call, const api_route_info& route) {
    device* dev = open_device(call.handle);
    if (dev == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    // Tested after the handle, so a call that is wrong in both ways answers SCAN_E_BAD_HANDLE.
    // Among the forwarded rows API_GET_BITE alone carries this flag.
    if ((route.flags & API_FORWARD_NEEDS_LENGTH) && (call.value == 0 || call.pointer == nullptr))
        return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
    const driver_entry_proc entry = driver_entry_of(dev);
    if (entry == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    void* engine_position = (route.flags & API_FORWARD_VALUE_AS_ENGINE) ? as_pointer(call.value) : nullptr;
    // When the value takes this position, as for API_CONTROL, the caller's own pointer is dropped.
    // The engine position is chosen separately and stays null unless its flag is set.
    void* pointer_position =
        (route.flags & API_FORWARD_VALUE_AS_POINTER) ? as_pointer(call.value) : call.pointer;
    return entry(route.driver_op, dev, engine_position, pointer_position);
}

// The instruction carries no buffer size here, so the caller must provide room for the full length
// of the record it asks for.
WORD copy_out(void* buffer, const void* source, std::size_t length) {
    if (buffer == nullptr) return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
    std::memcpy(buffer, source, length);
    return SCAN_OK;
}

// Answered by an execute_* function for an instruction that is not its own.
constexpr DWORD NOT_MINE = 0x10000;

DWORD execute_general(const api_instruction& call) {
    switch (call.instruction) {
    case API_VERSION:
        return SCAN_API_VERSION;
    case API_SHUTDOWN:
        engine_shutdown();
        return SCAN_OK;
    case API_DEVICE_RECORD_SIZE:
        return DEVICE_RECORD_SIZE;
    case API_ENGINE_RECORD_SIZE:
        return SCAN_ENGINE_RECORD_SIZE;
    case API_TICK: {
        const DWORD tick = engine_tick_now();
        return copy_out(call.pointer, &tick, sizeof tick);
    }
    // Reading does not clear the number, and a successful call does not reset it either, so it is
    // meaningful only after a refusal.
    case API_LAST_ERROR_LINE:
        return WORD(error_line.load(std::memory_order_relaxed) & 0xFFFF);
    case API_TIMING_STATS:
        return copy_out(call.pointer, &engine_timing_stats(), sizeof(port_timing_stats));
    // The level travels in the handle field and only its low byte counts: 0x105 sets level 5.
    case API_ALARM_LEVEL:
        return alarm_set_level(BYTE(call.handle & 0xFF));
    case API_CAPS:
        return SCAN_API_CAPS;
    case API_DAL_SET:
        if (call.pointer == nullptr) return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
        std::memcpy(&audio_logger_block, call.pointer, sizeof audio_logger_block);
        return SCAN_OK;
    case API_DAL_GET:
        return copy_out(call.pointer, &audio_logger_block, sizeof audio_logger_block);
    case API_ENGINE_HANDLE:
        // The index is unsigned: a negative one is out of range, not a small handle.
        if (DWORD(call.handle) < SCAN_MAX_ENGINES) return WORD(call.handle + 1);
        return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    }
    return NOT_MINE;
}

// Instructions on one device. Those that take a buffer check it before the handle.
DWORD execute_device(const api_instruction& call) {
    // The work is split into three passes. This one settles the instructions that need no open
    // device and rejects null buffers, the second resolves the handle, and the third acts with dev
    // known to be non-null. A new instruction on an open device needs a case in both later passes;
    // left out of the second, it ends as NOT_MINE.
    switch (call.instruction) {
    case API_OPEN_DEVICE:
        if (call.pointer == nullptr) return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
        engine_install_port_hooks();
        return device_open(static_cast<device*>(call.pointer));
    // Looks the slot up with device_from_handle instead of open_device, so being open is no
    // precondition, and SCAN_OK does not prove that anything was closed.
    case API_CLOSE_DEVICE: {
        device* dev = handle_in_range(call.handle) ? device_from_handle(low_handle(call.handle)) : nullptr;
        if (dev == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
        device_close(dev); // a device that is not open is left alone
        return SCAN_OK;
    }
    // The count is offset: with two devices the answer is SCAN_COUNT_BASE + 2, and the caller
    // subtracts the base.
    case API_DEVICE_COUNT:
        return WORD(SCAN_COUNT_BASE + device_count());
    case API_DEVICE_STATUS:
    case API_GET_EVENT:
    case API_GET_BEARING:
    case API_WIDE_NEXT:
        if (call.pointer == nullptr) return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
        break;
    case API_WAVE_INTERFACE:
        // Attaching needs the request that carries the sink; detaching needs nothing.
        if (call.value != 0 && call.pointer == nullptr) return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
        break;
    }

    device* dev = nullptr;
    switch (call.instruction) {
    case API_DEVICE_STATUS:
    case API_GET_EVENT:
    case API_GET_BEARING:
    case API_DEVICE_EVENT:
    case API_DEVICE_HWND:
    case API_SPAN_BLOCK:
    case API_SPAN_BLOCK_SIZE:
    case API_SET_STATUS:
    case API_CLEAR_STATUS:
    case API_REOPEN_DEVICE:
    case API_WAVE_INTERFACE:
    case API_WIDE_OPEN:
    case API_WIDE_CLOSE:
    case API_WIDE_EVENT:
    case API_WIDE_NEXT:
        dev = open_device(call.handle);
        if (dev == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
        break;
    default:
        return NOT_MINE;
    }

    switch (call.instruction) {
    // A device without a port slot can still be asked for its status; the copy is then made with a
    // null snapshot.
    case API_DEVICE_STATUS: {
        const port_slot* slot = device_port_slot(dev);
        return device_status_copy(dev, slot != nullptr ? &slot->snapshot : nullptr,
                                  static_cast<device*>(call.pointer));
    }
    // An empty queue is a normal answer for a polling client, so SCAN_E_EMPTY is returned here
    // without ENGINE_ERROR and this line does not replace the last error number.
    case API_GET_EVENT:
        return device_event_pop(dev, static_cast<scan_event_record*>(call.pointer)) ? SCAN_OK : SCAN_E_EMPTY;
    case API_GET_BEARING:
        return device_bearing_pop(dev, static_cast<scan_bearing_record*>(call.pointer)) ? SCAN_OK
                                                                                        : SCAN_E_EMPTY;
    case API_DEVICE_EVENT:
        device_set_notify_event(dev, DWORD(call.value));
        return SCAN_OK;
    case API_DEVICE_HWND:
        device_set_notify_window(dev, DWORD(call.value));
        return SCAN_OK;
    case API_SPAN_BLOCK:
        return span_block_read(dev, DWORD(call.value), static_cast<span_block*>(call.pointer));
    case API_SPAN_BLOCK_SIZE:
        return span_block_size(dev, DWORD(call.value));
    // Bits are added, not assigned: with 0x0002 already set, value 0x0005 gives 0x0007, and
    // clearing 0x0005 afterwards brings back 0x0002. The upper 16 bits of value are ignored.
    case API_SET_STATUS:
        dev->status_word = WORD(dev->status_word | WORD(call.value & 0xFFFF));
        return SCAN_OK;
    case API_CLEAR_STATUS:
        dev->status_word = WORD(dev->status_word & ~WORD(call.value & 0xFFFF));
        return SCAN_OK;
    case API_REOPEN_DEVICE:
        // The reconnect's own answer: a port that could not be opened again is an error the
        // client must see, not a success.
        engine_install_port_hooks();
        return device_reopen(dev);
    case API_WIDE_OPEN:
        return wide_open(dev, DWORD(call.value), pointer_as_value(call.pointer));
    case API_WIDE_CLOSE:
        return wide_close(dev);
    case API_WIDE_EVENT:
        return wide_event(dev, pointer_as_value(call.pointer));
    case API_WAVE_INTERFACE: {
        // The sink and its context are native pointers, so they travel in a request.
        if (call.value == 0) return device_wave_interface(dev, nullptr, nullptr);
        const auto* request = static_cast<const scan_wave_interface_request*>(call.pointer);
        return device_wave_interface(dev, request->callback, request->context);
    }
    case API_WIDE_NEXT: {
        auto* request = static_cast<scan_wide_next_request*>(call.pointer);
        // length works in both directions. wide_next gets the address of a copy, and the result is
        // stored back even when the status is an error, so the caller should set the field again
        // before each call.
        DWORD length = request->length;
        const WORD status = wide_next(dev, request->destination, &length);
        request->length = length;
        return status;
    }
    }
    return NOT_MINE;
}

// Instructions on one engine. Those that take a buffer check it before the handle.
DWORD execute_engine(const api_instruction& call) {
    // Setup, load, reload, free and status pass the masked handle on without a range test here, so
    // those engine_* functions can receive any number from 0 to 0xFFFF and have to judge it
    // themselves.
    switch (call.instruction) {
    case API_ENGINE_ALLOC:
        return engine_alloc(DWORD(call.handle)); // the page count takes the whole field
    case API_ENGINE_SETUP:
        return engine_setup(low_handle(call.handle), static_cast<const scan_engine*>(call.pointer));
    case API_ENGINE_LOAD_PROGRAM:
        return engine_load_program(low_handle(call.handle), static_cast<const scan_program*>(call.pointer));
    case API_ENGINE_RELOAD:
        return engine_reload(low_handle(call.handle), DWORD(call.value),
                             static_cast<const scan_program*>(call.pointer));
    case API_ENGINE_FREE:
        return engine_free(low_handle(call.handle));
    case API_ENGINE_COUNT:
        return WORD(SCAN_COUNT_BASE + engine_count());
    case API_ENGINE_STATUS:
        return engine_status_copy(low_handle(call.handle), static_cast<scan_engine*>(call.pointer));
    case API_GET_HISTORY:
    case API_GET_DTMF:
    case API_EVENT_STREAM_HANDLE:
    case API_EVENT_STREAM_READ:
        if (call.pointer == nullptr) return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
        break;
    }

    scan_engine* engine = nullptr;
    switch (call.instruction) {
    case API_ENGINE_STOP:
    case API_GET_HISTORY:
    case API_GET_DTMF:
    case API_EVENT_STREAM_HANDLE:
    case API_EVENT_STREAM_READ:
    case API_ENGINE_EVENT:
    case API_ENGINE_HWND:
        engine = engine_of(call.handle);
        if (engine == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
        break;
    default:
        return NOT_MINE;
    }

    switch (call.instruction) {
    case API_ENGINE_STOP:
        engine_clear_program(engine);
        return SCAN_OK;
    case API_GET_HISTORY:
        return engine_history_pop(engine, static_cast<scan_history_record*>(call.pointer)) ? SCAN_OK
                                                                                           : SCAN_E_EMPTY;
    case API_GET_DTMF:
        return engine_dtmf_pop(engine, static_cast<scan_dtmf_record*>(call.pointer)) ? SCAN_OK : SCAN_E_EMPTY;
    case API_EVENT_STREAM_HANDLE:
    case API_EVENT_STREAM_READ: {
        CSmartPipe* stream = engine_event_stream(low_handle(call.handle));
        if (stream == nullptr) return ENGINE_ERROR(SCAN_E_EMPTY);
        if (call.instruction == API_EVENT_STREAM_HANDLE) {
            const DWORD event = stream->GetEventHandle();
            return copy_out(call.pointer, &event, sizeof event);
        }
        // The answer is a count in a 16-bit status, so one read drains at most 32000 bytes.
        const DWORD wanted = std::min<DWORD>(DWORD(call.value), EVENT_STREAM_READ_MAX);
        // With value 40000, wanted is 32000. A value of -1 turns into 0xFFFFFFFF as a DWORD and is
        // cut to 32000 as well, so the buffer needs room for 32000 bytes in both cases.
        return WORD(stream->Drain(call.pointer, wanted));
    }
    case API_ENGINE_EVENT:
        engine_set_notify_event(engine, DWORD(call.value));
        return SCAN_OK;
    case API_ENGINE_HWND:
        engine_set_notify_window(engine, DWORD(call.value));
        return SCAN_OK;
    }
    return NOT_MINE;
}

// Engine commands, joined engines and auxiliary devices.
DWORD execute_engine_commands(const api_instruction& call) {
    switch (call.instruction) {
    case API_ENGINE_COMMAND: {
        if (call.pointer == nullptr) return ENGINE_ERROR(SCAN_E_NULL_BUFFER);
        scan_engine* engine = engine_of(call.handle);
        if (engine == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
        return engine_execute_command(engine, static_cast<engine_command_block*>(call.pointer));
    }
    // The second engine's handle sits in the value field. Both handles must resolve before either
    // engine is touched, and a join also needs the masked numbers besides the records.
    case API_ENGINE_JOIN:
    case API_ENGINE_SEVER: {
        scan_engine* first = engine_of(call.handle);
        scan_engine* second = engine_of(call.value);
        if (first == nullptr || second == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
        if (call.instruction == API_ENGINE_SEVER) return engine_sever(first, second);
        return engine_join(first, second, low_handle(call.handle), low_handle(call.value));
    }
    case API_AUX_ATTACH:
    case API_AUX_DETACH: {
        scan_engine* engine = engine_of(call.handle);
        // The value field names the device. It is looked up through device_queues_device and not
        // open_device, so that function decides which devices can be auxiliary ones.
        device* dev = handle_in_range(call.value) ? device_queues_device(low_handle(call.value)) : nullptr;
        if (engine == nullptr || dev == nullptr) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
        return call.instruction == API_AUX_ATTACH ? engine_attach_aux_device(engine, dev)
                                                  : engine_detach_aux_device(engine, dev);
    }
    }
    return NOT_MINE;
}

WORD execute_core(const api_instruction& call) {
    for (auto* part : {&execute_general, &execute_device, &execute_engine, &execute_engine_commands}) {
        // The answer is compared at its full 32 bits before it is narrowed. Narrowed first,
        // NOT_MINE (0x10000) would become 0, which reads as SCAN_OK, and the search would stop at
        // the first group with a false success.
        const DWORD answer = part(call);
        if (answer != NOT_MINE) return WORD(answer);
    }
    return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
}

WORD execute(const api_instruction& call) {
    const api_route_info route = api_route_of(call.instruction);
    // There is no default case, so a compiler with enum warnings enabled can point out an
    // api_route value that was added without a case.
    switch (route.route) {
    case api_route::nop:
        return SCAN_OK;
    case api_route::core:
        return execute_core(call);
    case api_route::forward:
        return forward_to_driver(call, route);
    case api_route::unknown:
        break;
    }
    return ENGINE_ERROR(SCAN_E_BAD_ARGUMENT);
}

} // namespace

// The range test has to come before the index: -1 and API_INSTRUCTION_LAST + 1 both get the
// unknown route. The table is constant, so no lock is needed.
api_route_info api_route_of(std::int32_t instruction) {
    if (instruction < 0 || instruction > API_INSTRUCTION_LAST) return unknown_route;
    return routes.routes[instruction];
}

// Relaxed order is enough because the number stands alone and publishes no other data. The latest
// refusal wins whichever thread made it, so a client may read a number left by the port thread.
WORD engine_set_error(DWORD check, WORD code) {
    error_line.store(check, std::memory_order_relaxed);
    return code;
}

// Gives the full number, where instruction 16 cuts it to 16 bits.
DWORD engine_error_line() {
    return error_line.load(std::memory_order_relaxed);
}

// Answers a reference to the shared block, not a copy, and takes no lock itself.
dal& engine_dal() {
    return audio_logger_block;
}

// An open with a null record skips the host lookup and is refused later by execute_device with
// SCAN_E_NULL_BUFFER.
DWORD scan_api_dispatch(const api_instruction& instruction) {
    engine_library_start();
    // An open resolves its host name before it takes the lock, which the port thread needs.
    if (instruction.instruction == API_OPEN_DEVICE && instruction.pointer != nullptr &&
        port_resolve_record_host(static_cast<device*>(instruction.pointer)) != SCAN_OK)
        return ENGINE_ERROR(SCAN_E_HOST_UNRESOLVED);
    EngineMutexLock lock;
    // relock runs only when the first wait failed, so a free mutex costs no extra time. A busy
    // answer comes after both waits, about 1100 ms, and nothing has been executed by then, though
    // an open has already resolved its host.
    if (!lock.owns_lock() && !lock.relock(ENGINE_API_LONGER_WAIT_MS)) return ENGINE_ERROR(SCAN_E_ENGINE_BUSY);
    const DWORD answer = execute(instruction);
    // What the call queued for a radio goes on the line before the lock is let go.
    port_thread_write_queued();
    return answer;
}

extern "C" uint32_t scan_api_call(int32_t instruction, int32_t handle, int32_t value, void* pointer) {
    return scan_api_dispatch(api_instruction{instruction, handle, value, pointer});
}
