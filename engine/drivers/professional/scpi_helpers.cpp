#include "drivers/professional/scpi_helpers.h"

#include "core/device_queues.h"
#include "core/engine_time.h"
#include "core/port_slot.h"
#include "drivers/aor_uniden/aor_common.h"
#include "win/clock.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// "%u.%0*u" with the fraction's trailing zeros and then a bare point dropped.
void put_trimmed(device* dev, bool negative, std::uint32_t whole, std::uint32_t fraction, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%u.%0*u", negative ? "-" : "", whole, digits, fraction);
    std::size_t length = std::strlen(text);
    while (text[length - 1] == '0')
        text[--length] = 0;
    if (text[length - 1] == '.') text[--length] = 0;
    device_cmd_puts(dev, text);
}

} // namespace

DWORD wj_detector_mask(const device* dev) {
    DWORD mask;
    std::memcpy(&mask, reinterpret_cast<const BYTE*>(dev) + WJ_DETECTOR_MASK_AT, sizeof mask);
    return mask;
}

void wj_set_detector_mask(device* dev, DWORD mask) {
    std::memcpy(reinterpret_cast<BYTE*>(dev) + WJ_DETECTOR_MASK_AT, &mask, sizeof mask);
}

DWORD wj_device_word(const device* dev, std::size_t at) {
    DWORD value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(dev) + at, sizeof value);
    return value;
}

void wj_set_device_word(device* dev, std::size_t at, DWORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(dev) + at, &value, sizeof value);
}

std::int32_t wj_vfo_get(const scan_vfo_record& vfo, std::size_t at, int width, bool is_signed) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&vfo) + at;
    switch (width) {
    case 1:
        return is_signed ? std::int8_t(bytes[0]) : bytes[0];
    case 2: {
        std::uint16_t value;
        std::memcpy(&value, bytes, 2);
        return is_signed ? std::int16_t(value) : value;
    }
    default: {
        std::int32_t value;
        std::memcpy(&value, bytes, 4);
        return value;
    }
    }
}

void wj_vfo_set(scan_vfo_record* vfo, std::size_t at, int width, std::int32_t value) {
    BYTE* bytes = reinterpret_cast<BYTE*>(vfo) + at;
    if (width == 1)
        bytes[0] = BYTE(value);
    else if (width == 2) {
        const std::uint16_t word = std::uint16_t(value);
        std::memcpy(bytes, &word, 2);
    } else {
        std::memcpy(bytes, &value, 4);
    }
}

WORD scpi_cmd_begin(device* dev, const char* text) {
    if (dev->transmit_index >= DEVICE_LINE_LIMIT) dev->transmit_index = 0;
    if (dev->transmit_index != 0) device_cmd_putc(dev, ';');
    return device_cmd_puts(dev, text);
}

WORD scpi_cmd_int(device* dev, const char* text, std::int32_t value) {
    scpi_cmd_begin(dev, text);
    return device_cmd_int(dev, "", value);
}

WORD scpi_cmd_mhz(device* dev, const char* text, DWORD hz) {
    scpi_cmd_begin(dev, text);
    put_trimmed(dev, false, hz / 1000000u, hz % 1000000u, 6);
    return 0;
}

WORD scpi_cmd_seconds(device* dev, const char* text, std::int32_t ms) {
    scpi_cmd_begin(dev, text);
    const std::uint32_t magnitude = ms < 0 ? 0u - std::uint32_t(ms) : std::uint32_t(ms);
    put_trimmed(dev, ms < 0, magnitude / 1000u, magnitude % 1000u, 3);
    return 0;
}

WORD scpi_cmd_send(device* dev) {
    const WORD length = dev->transmit_index;
    if (length == 0) return SCAN_OK;
    const bool query = std::memchr(device_cmd_line(dev), '?', length) != nullptr;
    const WORD status = device_line_transmit(dev, '\n', PORT_ITEM_KIND_END);
    if (status != SCAN_OK) return status;
    if (query) wj_fields(dev).reply_pending = 255;
    dev->link_control_1 &= ~DWORD(SCPI_REPLY_ANY);
    return SCAN_OK;
}

void scpi_receive_lines(device* dev, void (*service_request)(device* dev, BYTE status),
                        void (*parse)(device* dev, const char* line)) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    wj_area& wj = wj_fields(dev);
    char* line = device_reply_line(dev);
    for (;;) {
        const WORD received = port_rx_get(&slot->snapshot);
        if (received == PORT_RX_EMPTY) return;
        if ((received & PORT_ITEM_LINE_ERROR_BITS) != 0) {
            dev->receive_index = 0; // a damaged line is dropped
            continue;
        }
        const BYTE byte = BYTE(received);
        if (wj.esc_pending != 0) {
            wj.esc_pending = 0;
            service_request(dev, byte);
            continue;
        }
        if (byte == 0x06 || byte == 0x15) continue; // ACK, NAK
        if (byte == 0x1B) {                         // ESC: a service request follows
            wj.esc_pending = 255;
            continue;
        }
        const WORD index = dev->receive_index; // a copy: the field is packed
        WORD length = index < DEVICE_LINE_LIMIT ? index : 0;
        if (byte == '\n') {
            dev->receive_index = 0;
            if (length == 0) continue;
            line[length] = 0;
            parse(dev, line);
            continue;
        }
        line[length++] = char(byte);
        // A line that reaches the limit is noise or a lost LF: dropped.
        dev->receive_index = length >= DEVICE_LINE_LIMIT ? 0 : length;
    }
}

BYTE scpi_signal_sample(device* dev, scan_engine* engine) {
    wj_area& wj = wj_fields(dev);
    if ((dev->link_control_1 & SCPI_REPLY_SIGNAL) != 0 && engine != nullptr) {
        dev->link_control_1 &= ~DWORD(SCPI_REPLY_SIGNAL);
        wj.open_signal = dev->signal;
        dev->sample_counter = aor_counted_up(dev->sample_counter);
        if (dev->squelch_open == 0) {
            wj.open_signal = 0;
            aor_measure_closed(dev, engine);
            return 0;
        }
        dev->squelch_sample_counter = aor_counted_up(dev->squelch_sample_counter);
        const BYTE reading = dev->signal != 0 ? dev->signal : 1;
        aor_measure_reading(engine, reading);
        if (engine->signal_obs >= dev->ObsReqd) return reading;
    }
    if (dev->driver_state == 0) {
        const DWORD now = engine_tick_now();
        if (TickBefore(now, wj.last_poll_tick)) wj.last_poll_tick = now;
        if (dev->sample_counter < dev->ObsReqd) {
            scpi_cmd_begin(dev, "SGV?");
            scpi_cmd_send(dev);
            wj.last_poll_tick = now;
        }
    }
    return wj.open_signal;
}

WORD wj_control_mode(device* dev, scan_engine*, DWORD value) {
    const char* command = value == 9 ? "CTL2" : value == 10 ? "CTL1" : nullptr;
    if (command == nullptr) return 0;
    scpi_cmd_begin(dev, command);
    scpi_cmd_send(dev);
    return 0;
}

std::int64_t scpi_scaled(double value, double scale) {
    // The decimal fraction is not exact in binary: nudge away from zero before truncating.
    const double scaled = value * scale;
    return std::int64_t(std::trunc(scaled + (scaled < 0 ? -1e-6 : 1e-6)));
}
