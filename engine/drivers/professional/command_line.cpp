#include "drivers/professional/command_line.h"

#include "core/device_queues.h"
#include "core/engine_time.h"
#include "core/port_slot.h"
#include "core/trace.h"

#include <cstdio>
#include <cstring>

static_assert(2 * DEVICE_LINE_SIZE == sizeof(device{}.line_buffers));
static_assert(offsetof(device, line_buffers) == 371 &&
              offsetof(device, line_buffers) + DEVICE_LINE_SIZE == 883);

namespace {

// The bandwidth command is slow to answer; its reply may take this long whatever the limit.
constexpr DWORD bandwidth_reply_ms = 500;

bool command_line_is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

char* device_reply_line(device* dev) {
    return reinterpret_cast<char*>(dev->line_buffers);
}

char* device_cmd_line(device* dev) {
    return reinterpret_cast<char*>(dev->line_buffers) + DEVICE_LINE_SIZE;
}

WORD device_cmd_putc(device* dev, char c) {
    char* line = device_cmd_line(dev);
    WORD length = dev->transmit_index;
    if (length >= DEVICE_LINE_LIMIT) length = 0;
    line[length] = c;
    line[length + 1] = 0;
    dev->transmit_index = WORD(length + 1);
    return 0;
}

WORD device_cmd_puts(device* dev, const char* text) {
    if (text == nullptr) return 0;
    while (*text != 0)
        device_cmd_putc(dev, *text++);
    return 0;
}

WORD device_cmd_int(device* dev, const char* text, std::int32_t value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", int(value));
    device_cmd_puts(dev, text);
    return device_cmd_puts(dev, digits);
}

WORD device_line_transmit(device* dev, char terminator, BYTE end_kind) {
    const WORD index = dev->transmit_index; // a copy: the field is packed
    const WORD length = index < DEVICE_LINE_SIZE ? index : DEVICE_LINE_LIMIT;
    if (length == 0) return SCAN_OK;
    dev->transmit_index = 0;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    if (port_tx_room(&slot->snapshot) < DWORD(length) + 1) return SCAN_E_FULL;
    const char* line = device_cmd_line(dev);
    for (WORD i = 0; i < length; ++i)
        port_tx_put(&slot->snapshot, BYTE(line[i]));
    port_tx_put(&slot->snapshot, WORD((end_kind << 8) | BYTE(terminator)));
    return SCAN_OK;
}

WORD device_cmd_send(device* dev, reply_timer* timer) {
    const WORD length = dev->transmit_index;
    if (length == 0) return SCAN_OK;
    const char* line = device_cmd_line(dev);
    const bool query = std::memchr(line, '?', length) != nullptr;
    bool bandwidth = false;
    for (WORD i = 0; i + 2 < length; ++i)
        if (line[i] == '*' && line[i + 1] == 'C' && line[i + 2] == '3') bandwidth = true;
    const WORD status = device_line_transmit(dev, '\r', PORT_ITEM_KIND_END);
    if (status != SCAN_OK) return status;
    const DWORD now = engine_tick_now();
    dev->reply_flag = 0;
    timer->query_pending = query ? 255 : 0;
    if (bandwidth) timer->bandwidth_tick = now;
    dev->link_control_1 &= ~DWORD(0x20);
    timer->sent_tick = now;
    return SCAN_OK;
}

int device_reply_overdue(device*, reply_timer* timer) {
    const DWORD now = engine_tick_now();
    if (now < timer->sent_tick) timer->sent_tick = now;
    if (now < timer->bandwidth_tick) timer->bandwidth_tick = now;
    const DWORD age = now - timer->sent_tick;
    const bool in_time = timer->bandwidth_tick != 0 ? age <= bandwidth_reply_ms : age < timer->reply_limit_ms;
    if (in_time) return 0;
    trace_write("TenTec", "Too Long!", 1990);
    timer->sent_tick = now;
    timer->bandwidth_tick = now;
    timer->query_pending = 0;
    return 1;
}

DWORD wire_time_at_baud(DWORD us_at_9600, WORD baud) {
    const DWORD rate = baud != 0 ? baud : 9600;
    return rate > 9600 ? us_at_9600 / (rate / 9600) : us_at_9600 * (9600 / rate);
}

std::int32_t reply_parse_int(device*, const char** cursor) {
    const char* p = *cursor;
    if (*p == '+') ++p;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::uint32_t value = 0;
    for (; command_line_is_digit(*p); ++p)
        value = value * 10u + std::uint32_t(*p - '0');
    *cursor = p;
    return std::int32_t(negative ? 0u - value : value);
}

std::uint32_t reply_parse_uint(device*, const char** cursor) {
    const char* p = *cursor;
    std::uint32_t value = 0;
    for (; command_line_is_digit(*p); ++p)
        value = value * 10u + std::uint32_t(*p - '0');
    *cursor = p;
    return value;
}

WORD reply_parse_u16(device* dev, const char** cursor) {
    return WORD(reply_parse_uint(dev, cursor));
}
