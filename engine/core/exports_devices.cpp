// The device exports: one instruction each for the plain wrappers; the composite ones open a
// device and wait until it is ready, close it after its last command, wait for commands, and
// convert device records to and from their setup blocks. Also the engine's message boxes and
// the client's quiet mode.
#include "engine/port_refusal.h"
#include "engine/scan_api.h"
#include "engine/scan_config.h"

#include "core/device_wait.h"
#include "core/dispatcher.h"
#include "core/engine_messages.h"
#include "core/exports_internal.h"
#include "core/port_layer.h"
#include "core/port_slot.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace {

void* value_pointer(std::uint32_t value) {
    return reinterpret_cast<void*>(std::uintptr_t(value));
}

DWORD device_call(std::int32_t instruction, uint16_t device_handle, std::int32_t value = 0,
                  void* pointer = nullptr) {
    return scan_api_dispatch(api_instruction{instruction, device_handle, value, pointer});
}

// The device's port failed under the port thread (its connection-lost flag).
bool port_failed(uint16_t device_handle) {
    device status;
    return device_call(API_DEVICE_STATUS, device_handle, 0, &status) == SCAN_OK &&
           (status.Flags & DEVICE_FLAG_CONNECTION_LOST) != 0;
}

// A waiting export whose command started: its answer once the wait is over.
DWORD after_wait(uint16_t device_handle, BYTE show) {
    return export_wait_status(device_wait_idle(device_handle, 0, show));
}

// The reading exports: the command, the wait, then the current tuning record.
DWORD read_after_wait(std::int32_t instruction, uint16_t device_handle, scan_vfo_record* buffer) {
    const DWORD status = device_call(instruction, device_handle, 0, buffer);
    if (status != SCAN_OK) return status;
    if (device_wait_idle(device_handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS) != DEVICE_WAIT_IDLE)
        return SCAN_E_NOT_IDLE;
    device status_copy;
    const DWORD copied = device_call(API_DEVICE_STATUS, device_handle, 0, &status_copy);
    if (copied != SCAN_OK) return copied;
    if (buffer == nullptr) return SCAN_E_NULL_BUFFER;
    std::memcpy(buffer, &status_copy.current_vfo, sizeof status_copy.current_vfo);
    return SCAN_OK;
}

// A writing export: the command, then (when it started) the wait.
DWORD write_then_wait(std::int32_t instruction, uint16_t device_handle, void* pointer, BYTE show) {
    const DWORD status = device_call(instruction, device_handle, 0, pointer);
    if (status != SCAN_OK) return status;
    return after_wait(device_handle, show);
}

// Where each setting sits in the setup block and in the device record. Widths are the block's:
// RemotePort is 16 bits there and 32 in the record, whose upper half a build leaves zero.
struct setup_field {
    std::size_t block_offset;
    std::size_t record_offset;
    std::size_t width;
};

#define SETUP_FIELD(name)                                                                                    \
    { offsetof(device_setup_block, name), offsetof(device, name), sizeof(device_setup_block::name) }
constexpr setup_field setup_fields[] = {
    SETUP_FIELD(ipv4_address),
    SETUP_FIELD(Slew),
    SETUP_FIELD(Flags),
    SETUP_FIELD(ControlPort),
    SETUP_FIELD(stored_word),
    SETUP_FIELD(Port),
    SETUP_FIELD(IRQ),
    SETUP_FIELD(IPPort),
    SETUP_FIELD(Baud),
    SETUP_FIELD(MinLockup),
    SETUP_FIELD(MaxLockup),
    SETUP_FIELD(AmAddLock),
    SETUP_FIELD(CmdDelay),
    SETUP_FIELD(MinDwell),
    SETUP_FIELD(FalseAlarm),
    SETUP_FIELD(ObsReqd),
    SETUP_FIELD(ToneWait),
    SETUP_FIELD(Type),
    SETUP_FIELD(control_byte_0),
    SETUP_FIELD(ControlEnableSet),
    SETUP_FIELD(ControlEnableReset),
    SETUP_FIELD(ControlDisableSet),
    SETUP_FIELD(ControlDisableReset),
    SETUP_FIELD(Share),
    SETUP_FIELD(ConnectType),
    SETUP_FIELD(Dbits),
    SETUP_FIELD(Sbits),
    SETUP_FIELD(Parity),
    SETUP_FIELD(Signal),
    SETUP_FIELD(SwitchInput),
    SETUP_FIELD(Address),
    SETUP_FIELD(Locale),
    SETUP_FIELD(Option1),
    SETUP_FIELD(Option2),
    SETUP_FIELD(Option3),
    SETUP_FIELD(Option4),
    SETUP_FIELD(ModemRetry),
    SETUP_FIELD(ModemDelay),
    SETUP_FIELD(ModemAutoRedial),
    SETUP_FIELD(ModemConnectLimit),
    SETUP_FIELD(ModemDial),
    SETUP_FIELD(ModemInit),
    SETUP_FIELD(ModemReset),
    SETUP_FIELD(ModemLocation),
    SETUP_FIELD(host_name),
    SETUP_FIELD(radio_name),
    SETUP_FIELD(RemoteAddr),
    SETUP_FIELD(RemotePort),
    SETUP_FIELD(UserName),
    SETUP_FIELD(Password),
};
#undef SETUP_FIELD

constexpr std::size_t setup_bytes() {
    std::size_t total = 0;
    for (const setup_field& field : setup_fields)
        total += field.width;
    return total;
}
static_assert(setup_bytes() == offsetof(device_setup_block, reserved),
              "every setting of the block is carried");

} // namespace

WORD export_wait_status(WORD wait_answer) {
    if (wait_answer == DEVICE_WAIT_IDLE || scan_status_is_error(wait_answer)) return wait_answer;
    return SCAN_E_NOT_IDLE;
}

extern "C" {

// ---- Plain wrappers ---------------------------------------------------------------------------

uint32_t scan_reopen_device(uint16_t d) {
    return device_call(API_REOPEN_DEVICE, d);
}
uint32_t scan_device_stop(uint16_t d) {
    return device_call(API_STOP, d);
}
uint32_t scan_device_monitor(uint16_t d, void* p) {
    return device_call(API_MONITOR, d, 0, p);
}
uint32_t scan_device_mem_read(uint16_t d, void* p) {
    return device_call(API_MEM_READ, d, 0, p);
}
uint32_t scan_device_mem_write(uint16_t d, void* p) {
    return device_call(API_MEM_WRITE, d, 0, p);
}
uint32_t scan_spectrum(uint16_t d, void* p) {
    return device_call(API_SPECTRUM, d, 0, p);
}
uint32_t scan_scope_control(uint16_t d, void* p) {
    return device_call(API_SCOPE_CONTROL, d, 0, p);
}
uint32_t scan_trunk_watch(uint16_t d, void* p) {
    return device_call(API_TRUNK_WATCH, d, 0, p);
}
uint32_t scan_device_raw_command(uint16_t d, void* p) {
    return device_call(API_RAW_COMMAND, d, 0, p);
}
uint32_t scan_device_ext_command(uint16_t d, void* p) {
    return device_call(API_EXT_COMMAND, d, 0, p);
}
uint32_t scan_device_ext_data(uint16_t d, void* p) {
    return device_call(API_EXT_DATA, d, 0, p);
}
uint32_t scan_device_pre_upload(uint16_t d, void* p) {
    return device_call(API_PRE_UPLOAD, d, 0, p);
}
uint32_t scan_device_post_upload(uint16_t d, void* p) {
    return device_call(API_POST_UPLOAD, d, 0, p);
}
uint32_t scan_device_pre_download(uint16_t d, void* p) {
    return device_call(API_PRE_DOWNLOAD, d, 0, p);
}
uint32_t scan_device_post_download(uint16_t d, void* p) {
    return device_call(API_POST_DOWNLOAD, d, 0, p);
}
uint32_t scan_clone_image_read(uint16_t d, void* p) {
    return device_call(API_CLONE_IMAGE_READ, d, 0, p);
}
uint32_t scan_clone_image_write(uint16_t d, void* p) {
    return device_call(API_CLONE_IMAGE_WRITE, d, 0, p);
}

uint32_t scan_device_get_volume(uint16_t d) {
    return device_call(API_GET_VOLUME, d);
}
uint32_t scan_device_get_squelch(uint16_t d) {
    return device_call(API_GET_SQUELCH, d);
}
uint32_t scan_device_get_mute(uint16_t d) {
    return device_call(API_GET_MUTE, d);
}
uint32_t scan_device_get_tape(uint16_t d) {
    return device_call(API_GET_TAPE, d);
}
uint32_t scan_device_get_dsp(uint16_t d) {
    return device_call(API_GET_DSP, d);
}
uint32_t scan_device_get_vsc(uint16_t d) {
    return device_call(API_GET_VSC, d);
}
uint32_t scan_device_set_volume(uint16_t d, uint32_t v) {
    return device_call(API_SET_VOLUME, d, 0, value_pointer(v));
}
uint32_t scan_device_set_squelch(uint16_t d, uint32_t v) {
    return device_call(API_SET_SQUELCH, d, 0, value_pointer(v));
}
uint32_t scan_device_set_mute(uint16_t d, uint32_t v) {
    return device_call(API_SET_MUTE, d, 0, value_pointer(v));
}
uint32_t scan_device_set_tape(uint16_t d, uint32_t v) {
    return device_call(API_SET_TAPE, d, 0, value_pointer(v));
}
uint32_t scan_device_set_dsp(uint16_t d, uint32_t v) {
    return device_call(API_SET_DSP, d, 0, value_pointer(v));
}
uint32_t scan_device_set_vsc(uint16_t d, uint32_t v) {
    return device_call(API_SET_VSC, d, 0, value_pointer(v));
}

uint32_t scan_device_control(uint16_t d, uint32_t value) {
    return device_call(API_CONTROL, d, value & 0xFF);
}
uint32_t scan_device_exec_bite(uint16_t d) {
    return device_call(API_EXEC_BITE, d);
}
uint32_t scan_device_clear_bite(uint16_t d) {
    return device_call(API_CLEAR_BITE, d);
}
uint32_t scan_device_get_bite(uint16_t d, void* buffer, uint32_t length) {
    return device_call(API_GET_BITE, d, std::int32_t(length), buffer);
}
uint32_t scan_device_get_pan_block(uint16_t d, uint32_t value, void* p) {
    return device_call(API_PAN_BLOCK, d, std::int32_t(value), p);
}

uint32_t scan_device_wave_interface(uint16_t d, scan_wave_callback callback, void* context) {
    scan_wave_interface_request request{callback, context};
    return device_call(API_WAVE_INTERFACE, d, callback != nullptr, &request);
}

uint32_t scan_device_count(void) {
    return device_call(API_DEVICE_COUNT, 0);
}

uint32_t scan_port_refusal(const char* port_name, char* out, uint32_t size) {
    const std::string text = port_refusal(port_name);
    if (out && size > 0) {
        const std::size_t copied = std::min<std::size_t>(text.size(), size - 1);
        std::memcpy(out, text.data(), copied);
        out[copied] = '\0';
    }
    return uint32_t(text.size());
}

uint32_t scan_audio_grab(uint32_t window, dal* buffer) {
    (void)window;
    return device_call(API_DAL_GET, 0, 0, buffer);
}

uint32_t scan_wide_open(uint16_t d, uint32_t length, uint32_t count) {
    return device_call(API_WIDE_OPEN, d, std::int32_t(length), value_pointer(count));
}
uint32_t scan_wide_close(uint16_t d) {
    return device_call(API_WIDE_CLOSE, d);
}
uint32_t scan_wide_event(uint16_t d, uint32_t event) {
    return device_call(API_WIDE_EVENT, d, 0, value_pointer(event));
}
uint32_t scan_wide_next(uint16_t d, void* destination, uint32_t* length) {
    if (length == nullptr) return SCAN_E_NULL_BUFFER;
    scan_wide_next_request request{destination, *length};
    const DWORD status = device_call(API_WIDE_NEXT, d, 0, &request);
    *length = status == SCAN_OK ? request.length : 0;
    return status;
}

// Instructions that do nothing and answer 0.
uint32_t scan_system_flags(void) {
    return device_call(API_SYSTEM_FLAGS, 0);
}
uint32_t scan_sio_read(uint16_t d) {
    return device_call(API_SIO_READ, d);
}
uint32_t scan_sio_write(uint16_t d, uint32_t word) {
    return device_call(API_SIO_WRITE, d, std::int32_t(word));
}
uint32_t scan_modan_open(uint32_t n) {
    return device_call(API_MODAN_OPEN, 0, std::int32_t(n));
}
uint32_t scan_modan_close(void) {
    return device_call(API_MODAN_CLOSE, 0);
}
uint32_t scan_modan_dump(void* p) {
    return device_call(API_MODAN_DUMP, 0, 0, p);
}
uint32_t scan_audio_register(uint32_t window) {
    return device_call(API_AUDIO_REGISTER, 0, std::int32_t(window));
}
uint32_t scan_status_open(void* p) {
    return device_call(API_STATUS_OPEN, 0, 0, p);
}
uint32_t scan_status_close(uint32_t n) {
    return device_call(API_STATUS_CLOSE, 0, std::int32_t(n));
}
uint32_t scan_status_count(void) {
    return device_call(API_STATUS_COUNT, 0);
}
uint32_t scan_status_read(uint32_t n, void* p) {
    return device_call(API_STATUS_READ, 0, std::int32_t(n), p);
}
uint32_t scan_status_write(uint32_t n, void* p) {
    return device_call(API_STATUS_WRITE, 0, std::int32_t(n), p);
}

// Fixed answers: these registrations no longer exist.
uint32_t scan_register_status_window(uint32_t) {
    return SCAN_E_NOT_AVAILABLE;
}
uint32_t scan_remove_status_window(uint32_t) {
    return SCAN_OK;
}
uint32_t scan_register_dtmf_window(uint32_t) {
    return SCAN_E_ALREADY;
}
uint32_t scan_register_history_window(uint32_t window) {
    return scan_register_dtmf_window(window);
}
uint32_t scan_remove_dtmf_window(uint32_t) {
    return SCAN_E_EMPTY;
}
uint32_t scan_remove_history_window(uint32_t window) {
    return scan_remove_dtmf_window(window);
}

// ---- Exports that wait ------------------------------------------------------------------------

uint32_t scan_device_vfo_write(uint16_t d, scan_vfo_record* vfo) {
    return write_then_wait(API_VFO_WRITE, d, vfo, DEVICE_WAIT_SHOW_DIAGNOSTICS);
}
uint32_t scan_device_vfo_to_mem(uint16_t d, void* p) {
    return write_then_wait(API_VFO_TO_MEM, d, p, DEVICE_WAIT_SHOW_DIAGNOSTICS);
}
uint32_t scan_device_set_bank_name(uint16_t d, void* p) {
    return write_then_wait(API_SET_BANK_NAME, d, p, DEVICE_WAIT_SHOW_DIAGNOSTICS);
}
uint32_t scan_device_vfo_read(uint16_t d, scan_vfo_record* vfo) {
    return read_after_wait(API_VFO_READ, d, vfo);
}
uint32_t scan_device_mem_to_vfo(uint16_t d, scan_vfo_record* vfo) {
    return read_after_wait(API_MEM_TO_VFO, d, vfo);
}
uint32_t scan_device_get_bank_name(uint16_t d, scan_vfo_record* p) {
    return read_after_wait(API_GET_BANK_NAME, d, p);
}
uint32_t scan_device_epilog(uint16_t d) {
    return write_then_wait(API_EPILOG, d, nullptr, 0);
}

uint32_t scan_device_break(uint16_t d) {
    device_call(API_BREAK, d);
    return after_wait(d, 0);
}

uint32_t scan_device_wait(uint16_t d) {
    return after_wait(d, 0);
}

uint32_t scan_device_vfo_fast_write(uint16_t d, scan_vfo_record* vfo) {
    device status;
    const DWORD copied = device_call(API_DEVICE_STATUS, d, 0, &status);
    if (copied != SCAN_OK) return copied;
    if (status.driver_state == 0) return device_call(API_VFO_WRITE, d, 0, vfo);
    // A busy radio drops the request and stops what it is doing.
    device_call(API_BREAK, d, 0, vfo);
    return SCAN_E_ALREADY;
}

// ---- Opening and closing ----------------------------------------------------------------------

uint32_t scan_open_device(const char* section, uint32_t window, uint32_t event) {
    device record;
    const WORD status = scan_setup_device(&record, section);
    if (status != SCAN_OK) return status;
    return scan_open_device_ex(&record, window, event);
}

uint32_t scan_open_device_ex(device* record, uint32_t window, uint32_t event) {
    if (record == nullptr) return SCAN_E_NULL_BUFFER;
    record->notify_window = window;
    record->notify_event = event;
    const DWORD opened = device_call(API_OPEN_DEVICE, 0, 0, record);
    if (scan_status_is_error(opened)) return opened;
    const uint16_t handle = uint16_t(opened);
    const WORD waited = device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS);
    if (waited == DEVICE_WAIT_IDLE) return handle;
    scan_close_device(handle);
    return scan_status_is_error(waited) ? waited : WORD(SCAN_E_OPEN_TIMEOUT);
}

uint32_t scan_close_device(uint16_t d) {
    // A radio whose port failed hears nothing: its farewell is not waited for, or a window
    // closing on a pulled cable would stand for the wait's whole time-out.
    if (device_call(API_EPILOG, d) == SCAN_OK && !port_failed(d)) device_wait_idle(d, 0, 0);
    return device_call(API_CLOSE_DEVICE, d);
}

uint32_t scan_audio_switch(uint32_t a, uint32_t b, uint32_t c, uint32_t window, uint32_t event) {
    device record;
    const WORD status = scan_setup_device(&record, "AudioSwitcher");
    if (status != SCAN_OK) return status;
    return scan_audio_switch_ex(&record, a, b, c, window, event);
}

uint32_t scan_audio_switch_ex(device* record, uint32_t a, uint32_t b, uint32_t c, uint32_t window,
                              uint32_t event) {
    const DWORD opened = scan_open_device_ex(record, window, event);
    if (scan_status_is_error(opened)) return opened;
    const uint16_t handle = uint16_t(opened);
    uint32_t inputs[3] = {a, b, c};
    DWORD status = device_call(API_RAW_COMMAND, handle, 0, inputs);
    const WORD waited = export_wait_status(device_wait_idle(handle, 0, DEVICE_WAIT_SHOW_DIAGNOSTICS));
    if (status == SCAN_OK) status = waited;
    scan_close_device(handle);
    return status;
}

// ---- Setup blocks -----------------------------------------------------------------------------

uint32_t scan_build_device(device* record, const device_setup_block* block) {
    if (record == nullptr || block == nullptr) return SCAN_E_NULL_BUFFER;
    std::memset(record, 0, sizeof *record);
    const auto* from = reinterpret_cast<const BYTE*>(block);
    auto* to = reinterpret_cast<BYTE*>(record);
    for (const setup_field& field : setup_fields)
        std::memcpy(to + field.record_offset, from + field.block_offset, field.width);
    return SCAN_OK;
}

uint32_t scan_block_device(device_setup_block* block, const device* record) {
    if (record == nullptr || block == nullptr) return SCAN_E_NULL_BUFFER;
    std::memset(block, 0, sizeof *block);
    const auto* from = reinterpret_cast<const BYTE*>(record);
    auto* to = reinterpret_cast<BYTE*>(block);
    for (const setup_field& field : setup_fields)
        std::memcpy(to + field.block_offset, from + field.record_offset, field.width);
    return SCAN_OK;
}

// ---- Time, messages, product settings ---------------------------------------------------------

uint32_t scan_delay(uint32_t ms) {
    const uint32_t start_tick = scan_timer_read();
    uint32_t start = start_tick;
    for (;;) {
        const uint32_t now = scan_timer_read();
        if (std::int32_t(now - start) < 0)
            start = now; // the tick went backwards: count again from here
        else if (now - start >= ms)
            break;
        // Each read takes the engine's lock; yielding keeps the port thread from starving.
        std::this_thread::yield();
    }
    return SCAN_OK;
}

int32_t scan_message(uint32_t window, int32_t number) {
    return engine_show_message(window, number);
}

uint32_t scan_set_product_info(uint32_t info_1, uint32_t info_2, uint32_t info_3, uint32_t info_4,
                               uint32_t info_5, uint32_t info_6, uint32_t quiet_mode) {
    (void)info_1, (void)info_2, (void)info_3, (void)info_4, (void)info_5, (void)info_6;
    engine_set_quiet_mode(quiet_mode);
    return SCAN_OK;
}

} // extern "C"
