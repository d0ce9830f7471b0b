// The audio matrix switcher's entry, messages and command state machine.
#include "drivers/professional/audio_matrix.h"

#include "core/device_queues.h"
#include "core/driver_step.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"
#include "drivers/professional/command_line.h"

#include <cstring>

namespace {

constexpr BYTE matrix_address = 1;
constexpr BYTE opcode_version = 0x3D;
constexpr BYTE opcode_query = 0x06;
constexpr BYTE opcode_12 = 0x12;
constexpr BYTE data_limit = 127; // a data byte carries 7 bits
constexpr DWORD resend_ms = 1000;
constexpr WORD line_error_bits = 0x0200 | 0x0400 | 0x0800;

BYTE& byte_at(device* dev, std::size_t at) {
    return reinterpret_cast<BYTE*>(dev)[at];
}

BYTE connect_opcode(const device* dev) {
    return dev->Type == AUDIO_MATRIX_B_TYPE ? 2 : 1;
}

void audio_matrix_send(device* dev, BYTE opcode, BYTE first, BYTE second) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    const BYTE message[4] = {opcode, BYTE(0x80 | first), BYTE(0x80 | second),
                             BYTE(0x80 | byte_at(dev, MATRIX_ADDRESS_AT))};
    for (BYTE b : message)
        port_tx_put(&slot->snapshot, port_item(b));
}

// A command is confirmed once: later answers that still meet its condition post nothing more.
long confirm(device* dev) {
    if (byte_at(dev, MATRIX_DONE_AT) == 0) {
        byte_at(dev, MATRIX_DONE_AT) = 255;
        device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
    }
    return -1;
}

long audio_matrix_run_state(device* dev, bool*) {
    BYTE& state = dev->driver_state;
    const BYTE input = byte_at(dev, MATRIX_INPUT_AT);
    const BYTE output = byte_at(dev, MATRIX_OUTPUT_AT);
    const bool answered = dev->reply_flag != 0;
    switch (state) {
    case 1:
    case 220:
        dev->reply_flag = 0;
        audio_matrix_send(dev, opcode_version, 1, 0);
        ++state;
        return resend_ms;
    case 100:
        dev->reply_flag = 0;
        audio_matrix_send(dev, connect_opcode(dev), input, output);
        state = 101;
        return resend_ms;
    case 140:
        dev->reply_flag = 0;
        audio_matrix_send(dev, connect_opcode(dev), 0, output);
        state = 141;
        return resend_ms;
    case 180:
        dev->reply_flag = 0;
        audio_matrix_send(dev, opcode_query, 0, output);
        state = 181;
        return resend_ms;
    case 240:
        dev->reply_flag = 0;
        audio_matrix_send(dev, opcode_12, 0, 0);
        state = 241;
        return resend_ms;
    case 2:
    case 181:
    case 221:
    case 241:
        if (answered) return confirm(dev);
        state = BYTE(state == 2 ? 1 : state - 1);
        return resend_ms;
    case 101:
    case 141: {
        const BYTE wanted = state == 101 ? input : 0;
        if (answered && audio_matrix_route(dev, output) == wanted) return confirm(dev);
        state = BYTE(state - 1);
        return resend_ms;
    }
    default:
        state = 0;
        return -1;
    }
}

void stop(device* dev) {
    device_step_stop(dev);
    dev->link_control_1 = 0;
}

} // namespace

BYTE audio_matrix_route(const device* dev, BYTE output) {
    if (output >= MATRIX_ROUTES) return 0;
    return reinterpret_cast<const BYTE*>(dev)[MATRIX_ROUTES_AT + output];
}

WORD audio_matrix_version(const device* dev) {
    WORD version = 0;
    std::memcpy(&version, reinterpret_cast<const BYTE*>(dev) + MATRIX_VERSION_AT, sizeof version);
    return version;
}

bool audio_matrix_take_answer(device* dev, const BYTE message[4]) {
    if ((message[0] & 0xC0) != 0x40) return false;
    for (int i = 1; i < 4; ++i)
        if ((message[i] & 0x80) == 0) return false;
    if ((message[3] & 0x1F) != byte_at(dev, MATRIX_ADDRESS_AT)) return false;
    const BYTE opcode = message[0] & 0x3F;
    const BYTE first = message[1] & 0x7F;
    const BYTE second = message[2] & 0x7F;
    if (opcode == 1 || opcode == 2 || opcode == 5 || opcode == 6) {
        byte_at(dev, MATRIX_ROUTES_AT + second) = first;
    } else if (opcode == opcode_version) {
        const WORD version = WORD(first * 100 + second);
        std::memcpy(reinterpret_cast<BYTE*>(dev) + MATRIX_VERSION_AT, &version, sizeof version);
    }
    dev->reply_flag = 255;
    return true;
}

void audio_matrix_receive(void*, device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    BYTE* message = reinterpret_cast<BYTE*>(device_reply_line(dev));
    for (;;) {
        const WORD received = port_rx_get(&slot->snapshot);
        if (received == PORT_RX_EMPTY) return;
        if ((received & line_error_bits) != 0) {
            dev->receive_index = 0;
            continue;
        }
        WORD length = dev->receive_index;
        if (length >= DEVICE_LINE_LIMIT) length = 0;
        message[length] = BYTE(received);
        dev->receive_index = WORD(length + 1);
        if (length + 1 < 4) continue;
        audio_matrix_take_answer(dev, message);
        dev->receive_index = 0;
        if (dev->driver_state != 0) {
            device_step_cancel(dev);
            device_step_arm(dev, 1, audio_matrix_step);
        }
    }
}

void audio_matrix_step(timer_node*, void* user_data) {
    driver_step_run(static_cast<device*>(user_data), audio_matrix_step, audio_matrix_run_state);
}

WORD audio_matrix_open(device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    dev->Signal = 0;
    if (dev->Baud == 0) dev->Baud = 9600;
    if (dev->Dbits == 0) dev->Dbits = 3;
    port_configure_serial(slot, dev, dev->Baud, dev->Parity, dev->Dbits, dev->Sbits);
    port_set_receive_callbacks(slot, audio_matrix_receive, nullptr, dev);
    dev->receive_index = 0;
    byte_at(dev, MATRIX_ADDRESS_AT) = matrix_address;
    byte_at(dev, MATRIX_DONE_AT) = 0;
    dev->driver_state = 1;
    device_step_arm(dev, 10, audio_matrix_step);
    return SCAN_OK;
}

WORD audio_matrix_driver_proc(int op, device* dev, void*, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    switch (op) {
    case DRV_OPEN:
        return audio_matrix_open(dev);
    case DRV_CLOSE:
    case DRV_EPILOG:
    case DRV_STOP:
        stop(dev);
        return SCAN_OK;
    case DRV_RAW_COMMAND: {
        const BYTE* command = static_cast<const BYTE*>(pointer);
        if (command == nullptr) return SCAN_E_NULL_BUFFER;
        // Numbers above 127 do not fit a data byte, nor the route table.
        if (command[1] > data_limit || command[2] > data_limit) return SCAN_E_BAD_ARGUMENT;
        static constexpr BYTE states[] = {0, 100, 140, 180, 220, 240};
        aor_drain_receive(dev);
        std::memset(device_reply_line(dev), 0, DEVICE_LINE_SIZE);
        dev->receive_index = 0;
        dev->transmit_index = 0;
        dev->reply_flag = 0;
        dev->link_control_1 = 0;
        byte_at(dev, MATRIX_ACTION_AT) = command[0];
        byte_at(dev, MATRIX_INPUT_AT) = command[1];
        byte_at(dev, MATRIX_OUTPUT_AT) = command[2];
        byte_at(dev, MATRIX_DONE_AT) = 0;
        if (command[0] >= MATRIX_CONNECT && command[0] <= MATRIX_COMMAND_12)
            dev->driver_state = states[command[0]];
        device_step_cancel(dev);
        device_step_arm(dev, 2, audio_matrix_step);
        return SCAN_OK;
    }
    default:
        return SCAN_OK;
    }
}
