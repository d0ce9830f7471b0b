// The engine exports: creating single-radio engines with their devices and destroying them,
// the export layer's table of the engines it created, and the engine-scoped wrappers that
// accept only those engines.
#include "engine/scan_api.h"
#include "engine/scan_config.h"

#include "core/config_hooks.h"
#include "core/device_queues.h"
#include "core/dispatcher.h"
#include "core/engine_mutex.h"
#include "core/engine_table.h"
#include "core/exports_internal.h"
#include "core/scan_program.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {

constexpr BYTE ENTRY_IN_USE = 0xFF;

// The table is kept for the client's threads; creation and destruction take it only to read
// or change entries, never while they wait for a device.
std::mutex exports_engines_table_mutex;
created_engine_entry created_engines[SCAN_MAX_ENGINES];

created_engine_entry* take_entry() {
    std::lock_guard hold(exports_engines_table_mutex);
    for (created_engine_entry& entry : created_engines) {
        if (entry.in_use == 0) {
            entry = created_engine_entry{0, 0, 0, ENTRY_IN_USE};
            return &entry;
        }
    }
    return nullptr;
}

void free_entry(created_engine_entry* entry) {
    std::lock_guard hold(exports_engines_table_mutex);
    *entry = created_engine_entry{};
}

bool is_created(uint16_t engine_handle) {
    if (engine_handle == 0) return false;
    std::lock_guard hold(exports_engines_table_mutex);
    for (const created_engine_entry& entry : created_engines)
        if (entry.in_use == ENTRY_IN_USE && entry.engine == engine_handle) return true;
    return false;
}

// Takes the created entry of an engine out of the table: the caller destroys what it notes.
bool release_entry(uint16_t engine_handle, created_engine_entry* noted) {
    std::lock_guard hold(exports_engines_table_mutex);
    for (created_engine_entry& entry : created_engines) {
        if (entry.in_use == ENTRY_IN_USE && entry.engine == engine_handle) {
            *noted = entry;
            entry = created_engine_entry{};
            return true;
        }
    }
    return false;
}

DWORD engine_call(std::int32_t instruction, uint16_t handle, std::int32_t value = 0,
                  void* pointer = nullptr) {
    return scan_api_dispatch(api_instruction{instruction, handle, value, pointer});
}

bool same_name(const device& a, const device& b) {
    return std::strncmp(a.radio_name, b.radio_name, sizeof a.radio_name) == 0;
}

// Steps 3 to 5 of a creation: the engine record, then allocation, set-up and program load
// under the engine's lock. Answers the engine handle or the first error; *engine_handle is
// the allocated engine (0 when none), which the caller frees on an error.
DWORD create_engine(const created_engine_entry& entry, const device& radio, const device* reader,
                    const scan_program* program, uint32_t window, uint32_t event, WORD* engine_handle) {
    *engine_handle = 0;
    std::unique_ptr<scan_engine> record(new (std::nothrow) scan_engine{});
    if (!record) return SCAN_E_FULL;
    record->notify_window = window;
    record->main_handle = entry.main_device;
    std::memcpy(record->radio_name, radio.radio_name, sizeof record->radio_name);
    if (reader != nullptr) {
        // A tone engine is woken through its window only.
        record->second_handle = entry.second_device;
        std::memcpy(record->reader_name, reader->radio_name, sizeof record->reader_name);
    } else {
        record->notify_event = event;
    }
    engine_config().read_queue_limits(record.get());

    EngineMutexLock lock;
    if (!lock.owns_lock()) return SCAN_E_ENGINE_BUSY;
    const WORD allocated = engine_alloc(engine_pages_for_program(program));
    if (scan_status_is_error(allocated)) return allocated;
    *engine_handle = allocated;
    const WORD set_up = engine_setup(allocated, record.get());
    if (set_up != SCAN_OK) return set_up;
    const WORD loaded = engine_load_program(allocated, program);
    if (loaded != SCAN_OK) return loaded;
    return allocated;
}

void free_engine(WORD engine_handle) {
    if (engine_handle == 0) return;
    EngineMutexLock lock;
    if (lock.owns_lock()) engine_free(engine_handle);
}

// The creation shared by single engines and tone engines: with a reader record the engine
// gets a second device, which is the radio itself when both records name the same radio.
DWORD create_single(device* radio, device* reader, const scan_program* program, uint32_t window,
                    uint32_t event) {
    created_engine_entry* entry = take_entry();
    if (entry == nullptr) return SCAN_E_NO_ENGINE_SLOT;
    WORD engine_handle = 0;
    DWORD status = scan_open_device_ex(radio, window, event);
    if (!scan_status_is_error(status)) {
        entry->main_device = WORD(status);
        if (reader != nullptr) entry->second_device = entry->main_device; // the radio reads its own tones
        if (reader != nullptr && !same_name(*radio, *reader)) {
            status = scan_open_device_ex(reader, window, event);
            if (status == SCAN_E_OPEN_TIMEOUT)
                status = SCAN_E_SECOND_OPEN_TIMEOUT;
            else if (!scan_status_is_error(status))
                entry->second_device = WORD(status);
        }
    }
    if (!scan_status_is_error(status))
        status = create_engine(*entry, *radio, reader, program, window, event, &engine_handle);
    if (!scan_status_is_error(status)) {
        std::lock_guard hold(exports_engines_table_mutex);
        entry->engine = engine_handle;
        return engine_handle;
    }

    const created_engine_entry opened = *entry;
    free_entry(entry);
    free_engine(engine_handle);
    if (opened.second_device != 0 && opened.second_device != opened.main_device)
        scan_close_device(opened.second_device);
    if (opened.main_device != 0) scan_close_device(opened.main_device);
    return status;
}

} // namespace

const created_engine_entry* created_engine_find(WORD engine_handle) {
    if (engine_handle == 0) return nullptr;
    std::lock_guard hold(exports_engines_table_mutex);
    for (const created_engine_entry& entry : created_engines)
        if (entry.in_use == ENTRY_IN_USE && entry.engine == engine_handle) return &entry;
    return nullptr;
}

extern "C" {

// ---- Creation and destruction ---------------------------------------------------------------

uint32_t scan_create_single_engine(const char* radio, const scan_program* program, uint32_t window,
                                   uint32_t event) {
    char section[64] = {};
    if (radio == nullptr || engine_config().find_radio_section(radio, section) != SCAN_OK)
        return SCAN_E_RADIO_NOT_CONFIGURED;
    device record;
    const WORD status = scan_setup_device(&record, section);
    if (status != SCAN_OK) return status;
    return scan_create_single_engine_ex(&record, program, window, event);
}

uint32_t scan_create_single_engine_ex(device* record, const scan_program* program, uint32_t window,
                                      uint32_t event) {
    if (record == nullptr) return SCAN_E_NULL_BUFFER;
    return create_single(record, nullptr, program, window, event);
}

uint32_t scan_create_single_tone(const char* radio, const scan_program* program, uint32_t window,
                                 uint32_t event) {
    char radio_section[64] = {};
    if (radio == nullptr || engine_config().find_radio_section(radio, radio_section) != SCAN_OK)
        return SCAN_E_TONE_RADIO_NOT_CONFIGURED;
    char reader_section[64] = {};
    if (engine_config().read_tone_readers(radio_section, reader_section) != SCAN_OK)
        std::memcpy(reader_section, radio_section, sizeof reader_section);
    device radio_record;
    WORD status = scan_setup_device(&radio_record, radio_section);
    if (status != SCAN_OK) return status;
    device reader_record;
    status = scan_setup_device(&reader_record, reader_section);
    if (status != SCAN_OK) return status;
    return scan_create_single_tone_ex(&radio_record, &reader_record, program, window, event);
}

uint32_t scan_create_single_tone_ex(device* radio, device* reader, const scan_program* program,
                                    uint32_t window, uint32_t event) {
    if (radio == nullptr || reader == nullptr) return SCAN_E_NULL_BUFFER;
    return create_single(radio, reader, program, window, event);
}

uint32_t scan_reload_engine(uint16_t engine_handle, const scan_program* program) {
    if (!is_created(engine_handle)) return SCAN_E_BAD_HANDLE;
    EngineMutexLock lock;
    if (!lock.owns_lock()) return SCAN_E_ENGINE_BUSY;
    return engine_reload(engine_handle, engine_pages_for_program(program), program);
}

uint32_t scan_destroy_engine(uint16_t engine_handle) {
    created_engine_entry noted;
    if (!release_entry(engine_handle, &noted)) return SCAN_OK;

    DWORD aux_devices[SCAN_AUX_DEVICES] = {};
    WORD status = SCAN_OK;
    {
        EngineMutexLock lock;
        if (!lock.owns_lock()) {
            status = SCAN_E_ENGINE_BUSY;
        } else {
            scan_engine* engine = engine_from_handle(engine_handle);
            if (engine != nullptr) {
                std::memcpy(aux_devices, engine->aux_devices, sizeof aux_devices);
                engine_clear_program(engine);
            }
            status = engine_free(engine_handle);
        }
    }
    // The devices are closed whatever became of the engine: nothing else would close them.
    for (DWORD aux : aux_devices)
        if (aux != 0 && aux != noted.main_device && aux != noted.second_device)
            scan_close_device(uint16_t(aux));
    if (noted.second_device != 0 && noted.second_device != noted.main_device)
        scan_close_device(noted.second_device);
    if (noted.main_device != 0) scan_close_device(noted.main_device);
    return status;
}

uint32_t scan_system_reset(void) {
    for (int i = 0; i < SCAN_MAX_ENGINES; ++i) {
        WORD engine_handle;
        {
            std::lock_guard hold(exports_engines_table_mutex);
            engine_handle = created_engines[i].in_use == ENTRY_IN_USE ? created_engines[i].engine : 0;
        }
        if (engine_handle != 0) scan_destroy_engine(engine_handle);
    }
    engine_call(API_SYSTEM_RESET, 0);
    return SCAN_OK;
}

// ---- Engine-scoped wrappers -------------------------------------------------------------------

uint32_t scan_validate_engine_handle(uint16_t e) {
    return is_created(e) ? SCAN_OK : SCAN_E_BAD_HANDLE;
}

uint32_t scan_get_history(uint16_t e, scan_history_record* buffer) {
    return is_created(e) ? engine_call(API_GET_HISTORY, e, 0, buffer) : WORD(SCAN_E_BAD_HANDLE);
}

uint32_t scan_get_dtmf(uint16_t e, scan_dtmf_record* buffer) {
    return is_created(e) ? engine_call(API_GET_DTMF, e, 0, buffer) : WORD(SCAN_E_BAD_HANDLE);
}

uint32_t scan_engine_command(uint16_t e, engine_command_block* block) {
    return is_created(e) ? engine_call(API_ENGINE_COMMAND, e, 0, block) : WORD(SCAN_E_BAD_HANDLE);
}

uint32_t scan_engine_join(uint16_t first, uint16_t second) {
    if (!is_created(first) || !is_created(second)) return SCAN_E_BAD_HANDLE;
    return engine_call(API_ENGINE_JOIN, first, second);
}

uint32_t scan_engine_sever(uint16_t first, uint16_t second) {
    if (!is_created(first) || !is_created(second)) return SCAN_E_BAD_HANDLE;
    return engine_call(API_ENGINE_SEVER, first, second);
}

// ---- Plain engine wrappers --------------------------------------------------------------------

uint32_t scan_engine_count(void) {
    return engine_call(API_ENGINE_COUNT, 0);
}
uint32_t scan_engine_status(uint16_t e, scan_engine* buffer) {
    return engine_call(API_ENGINE_STATUS, e, 0, buffer);
}
uint32_t scan_copy_engine_program(uint16_t e, void* buffer, uint32_t size, uint32_t* needed) {
    if (needed != nullptr) *needed = 0;
    EngineMutexLock lock;
    if (!lock.owns_lock()) return SCAN_E_ENGINE_BUSY;
    scan_engine* engine = engine_from_handle(e);
    if (engine == nullptr) return SCAN_E_BAD_HANDLE;
    DWORD length = 0;
    const WORD status = scan_program_copy(engine, buffer, size, &length);
    if (needed != nullptr) *needed = length;
    return status;
}

uint32_t scan_engine_handle(uint32_t index) {
    return engine_call(API_ENGINE_HANDLE, std::int32_t(index));
}

uint32_t scan_engine_status_index(uint32_t index, scan_engine* buffer) {
    // An index out of range answers an error, which as a handle names no engine.
    const DWORD handle = scan_engine_handle(index);
    return engine_call(API_ENGINE_STATUS, std::int32_t(handle), 0, buffer);
}

uint32_t scan_engine_attach_auxiliary_dev(uint16_t e, uint16_t d) {
    return engine_call(API_AUX_ATTACH, e, d);
}
uint32_t scan_engine_detach_auxiliary_dev(uint16_t e, uint16_t d) {
    return engine_call(API_AUX_DETACH, e, d);
}
uint32_t scan_event_stream_handle(uint16_t e, uint32_t* event) {
    return engine_call(API_EVENT_STREAM_HANDLE, e, 0, event);
}
uint32_t scan_event_stream_read(uint16_t e, uint32_t count, void* buffer) {
    return engine_call(API_EVENT_STREAM_READ, e, std::int32_t(count), buffer);
}
uint32_t scan_engine_message(uint16_t e, void* p) {
    return engine_call(API_ENGINE_MESSAGE, e, 0, p);
}

} // extern "C"
