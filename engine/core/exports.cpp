// The C exports. Each fills one instruction for the dispatcher, or calls the one engine
// function that serves it directly (trace, time, GPS and the status delta take no lock).
#include "engine/scan_api.h"

#include "core/dispatcher.h"
#include "core/engine_time.h"
#include "core/status_codec.h"
#include "core/trace.h"

namespace {

// The handle field carries the 16-bit handle zero-extended, the value field the value.
DWORD dispatch(std::int32_t instruction, uint16_t handle, std::int32_t value = 0, void* pointer = nullptr) {
    return scan_api_call(instruction, handle, value, pointer);
}

} // namespace

extern "C" {

uint32_t scan_shutdown(void) {
    return dispatch(API_SHUTDOWN, 0);
}

uint32_t scan_timer_read(void) {
    // The tick is answered whole: the 16-bit status word cannot carry it.
    DWORD tick = 0;
    const DWORD status = dispatch(API_TICK, 0, 0, &tick);
    return status == SCAN_OK ? tick : engine_tick_now();
}

int scan_trace_control(uint8_t command, const char* path) {
    return trace_control(command, path);
}

void scan_trace_write(const char* tag, const char* text, int number) {
    trace_write(tag, text, number);
}

void scan_start_trace_server(void) {}

void scan_stop_trace_server(void) {
    trace_close();
}

int scan_time_stamp(uint64_t* out) {
    return engine_precise_time(out);
}

uint32_t scan_get_time(uint32_t* out) {
    return engine_time_seconds(out);
}

uint32_t scan_gps_set_data(const gps_fix* fix) {
    engine_gps_set_data(fix);
    return SCAN_OK;
}

uint32_t scan_gps_get_data(gps_fix* buffer) {
    return engine_gps_get_data(buffer);
}

uint32_t scan_encode_status(uint8_t* out, const device* current, const device* previous) {
    return status_delta_encode(out, current, previous);
}

uint32_t scan_decode_status(const uint8_t* data, device* record) {
    // A delta never runs longer than every item once plus the end byte, so reading stops
    // there even when the end byte is missing.
    return status_delta_decode(data, STATUS_DELTA_MAX, record);
}

uint32_t scan_decode_status_ex(const uint8_t* data, uint32_t length, device* record) {
    return status_delta_decode(data, length, record);
}

uint32_t scan_device_status(uint16_t device_handle, device* buffer) {
    return dispatch(API_DEVICE_STATUS, device_handle, 0, buffer);
}

uint32_t scan_device_hwnd(uint16_t device_handle, uint32_t window) {
    return dispatch(API_DEVICE_HWND, device_handle, std::int32_t(window));
}

uint32_t scan_device_event(uint16_t device_handle, uint32_t event) {
    return dispatch(API_DEVICE_EVENT, device_handle, std::int32_t(event));
}

uint32_t scan_device_set_status(uint16_t device_handle, uint16_t bits) {
    return dispatch(API_SET_STATUS, device_handle, bits);
}

uint32_t scan_device_clear_status(uint16_t device_handle, uint16_t bits) {
    return dispatch(API_CLEAR_STATUS, device_handle, bits);
}

uint32_t scan_trunk_data(uint16_t device_handle, scan_event_record* buffer) {
    return dispatch(API_GET_EVENT, device_handle, 0, buffer);
}

uint32_t span_get_data(uint16_t device_handle, scan_event_record* buffer) {
    return scan_trunk_data(device_handle, buffer);
}

uint32_t span_get_block(uint16_t device_handle, span_block* buffer, uint32_t span) {
    return dispatch(API_SPAN_BLOCK, device_handle, std::int32_t(span), buffer);
}

uint32_t span_get_block_size(uint16_t device_handle, uint32_t span) {
    const DWORD answer = dispatch(API_SPAN_BLOCK_SIZE, device_handle, std::int32_t(span));
    // The dispatcher answers the length / 256 so that it fits 16 bits; an error is no length.
    if (scan_status_is_error(answer)) return answer;
    return (answer & 0xFFFF) * 256u;
}

uint32_t bearing_get_data(uint16_t device_handle, scan_bearing_record* buffer) {
    return dispatch(API_GET_BEARING, device_handle, 0, buffer);
}

uint32_t scan_engine_hwnd(uint16_t engine_handle, uint32_t window) {
    return dispatch(API_ENGINE_HWND, engine_handle, std::int32_t(window));
}

uint32_t scan_engine_event(uint16_t engine_handle, uint32_t event) {
    return dispatch(API_ENGINE_EVENT, engine_handle, std::int32_t(event));
}

} // extern "C"
