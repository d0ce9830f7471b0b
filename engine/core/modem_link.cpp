// The dial-up modem link: the Hayes AT dialogue and the wrapper entry in front of the radio's
// driver.
#include "core/modem_link.h"
#include "core/driver_step.h"

#include "core/device_queues.h"
#include "core/dispatcher.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_slot.h"
#include "core/port_thread.h"
#include "core/trace.h"
#include "engine/scan_config.h"
#include "win/clock.h"

#include <atomic>
#include <cstring>
#include <string.h>
#include <string_view>

namespace {

// What the wrapper keeps outside the record: callables (the record holds 32-bit handles only)
// and the watch of an established link, which must survive the radio driver's use of the
// record's driver fields.
struct modem_link_state {
    device* dev; // the device the wrapper stands in front of; null when none
    driver_entry_proc radio_entry;
    port_byte_callback radio_byte_callback; // what the radio's DRV_OPEN installed in the slot
    port_block_callback radio_block_callback;
    DWORD last_activity; // engine tick of the last data received while up; 0 = none yet
    bool carrier_seen;   // the carrier was on while up: its drop ends the call
};

modem_link_state links[SCAN_MAX_DEVICES];

constexpr const char* kTraceTag = "MODEM";

modem_link_state* link_of(const device* dev) {
    if (!dev || dev->device_number < 1 || dev->device_number > SCAN_MAX_DEVICES) return nullptr;
    return &links[dev->device_number - 1];
}

// The link of a device whose entry the wrapper is.
modem_link_state* installed_link(const device* dev) {
    modem_link_state* link = link_of(dev);
    return link && link->dev == dev ? link : nullptr;
}

void forget_link(modem_link_state* link) {
    *link = modem_link_state{};
}

DWORD result_flags(const device* dev) {
    return dev->link_control_1;
}
void set_result_flags(device* dev, DWORD flags) {
    dev->link_control_1 = flags;
}

void modem_link_schedule_step(device* dev, DWORD delay_ms) {
    device_step_arm(dev, delay_ms, modem_state_step);
}

void next_state(device* dev, BYTE state, DWORD delay_ms) {
    dev->driver_state = state;
    modem_link_schedule_step(dev, delay_ms);
}

// The stored setting fields are fixed-size and need not end in a NUL.
std::string_view modem_link_field_text(const char* field, std::size_t size) {
    return {field, strnlen(field, size)};
}

// Line ends inside a setting would end the command early: they become spaces.
void blank_line_ends(char* field, std::size_t size) {
    for (std::size_t i = 0; i < size && field[i]; ++i)
        if (field[i] == '\r' || field[i] == '\n') field[i] = ' ';
}

bool has_echo_off(std::string_view text) {
    return text.find("E0") != std::string_view::npos;
}

// Echo off keeps our own commands out of the result lines. "E0" goes into the setting when it
// fits; a full field gets it when it is sent (modem_send_setting).
void add_echo_off(char* field, std::size_t size) {
    const std::string_view text = modem_link_field_text(field, size);
    if (has_echo_off(text) || text.size() + 2 >= size) return;
    std::memcpy(field + text.size(), "E0", 3);
}

void send_text(device* dev, std::string_view text) {
    for (char c : text)
        modem_send_char(dev, c);
}

void send_setting(device* dev, const char* field, std::size_t size, bool echo_off) {
    const std::string_view text = modem_link_field_text(field, size);
    send_text(dev, text);
    if (echo_off && !has_echo_off(text)) send_text(dev, "E0");
}

void send_line_end(device* dev) {
    modem_send_char(dev, '\r');
}

void give_up(device* dev) {
    dev->driver_state = MODEM_STATE_IDLE;
    dev->driver_area[MODEM_AREA_FAILED] = MODEM_FAILED;
    trace_write(kTraceTag, "GIVE UP", modem_attempt_count(dev));
    device_notify(dev, WM_SCAN_DEVICE_DONE, dev->device_number, 0);
}

// Watches an established link: an idle line and a dropped carrier both tell the client that the
// call is gone, so that it can re-open (redial).
void watch_link(device* dev, modem_link_state* link) {
    const DWORD now = engine_tick_now();
    if (link->last_activity != 0) {
        if (TickBefore(now, link->last_activity)) link->last_activity = now;
        if (TickDifference(now, link->last_activity) > std::int32_t(MODEM_IDLE_LIMIT_MS)) {
            link->last_activity = now;
            trace_write(kTraceTag, "LINK IDLE", int(MODEM_IDLE_LIMIT_MS));
            device_notify(dev, WM_SCAN_LINK_LOST, 0, 0);
        }
    }
    const port_slot* slot = device_port_slot(dev);
    if (!slot || slot->modem_port != 0xFF) return;
    if (slot->snapshot.line_bits & PORT_LINE_DCD_ON) {
        link->carrier_seen = true;
    } else if (link->carrier_seen) {
        link->carrier_seen = false;
        trace_write(kTraceTag, "CARRIER LOST", dev->device_number);
        device_notify(dev, WM_SCAN_LINK_LOST, 0, 0);
    }
}

DWORD modem_activity_block(void* user_data, device* dev, const BYTE* data, DWORD length) {
    modem_link_state* link = installed_link(dev);
    if (!link) return 0;
    link->last_activity = engine_tick_now();
    return link->radio_block_callback ? link->radio_block_callback(user_data, dev, data, length) : 0;
}

// Puts the radio's receive callbacks back in place of the wrapper's.
void restore_radio_callbacks(device* dev, const modem_link_state* link) {
    port_slot* slot = device_port_slot(dev);
    if (!slot || slot->owner != dev) return;
    if (slot->byte_callback == modem_activity_receive || slot->block_callback == modem_activity_block)
        port_set_receive_callbacks(slot, link->radio_byte_callback, link->radio_block_callback,
                                   slot->user_data);
    else if (slot->byte_callback == modem_receive_result)
        port_set_receive_callbacks(slot, nullptr, nullptr, nullptr);
}

WORD open_step(device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (!slot) return ENGINE_ERROR(SCAN_E_NO_PORT);
    modem_link_state* link = link_of(dev);
    if (!link) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);

    // A re-open finds the wrapper already in place: it keeps the radio's entry it saved.
    driver_entry_proc radio = port_driver_entry(dev);
    if (radio == modem_link_proc) radio = link->dev == dev ? link->radio_entry : nullptr;
    if (!radio) return ENGINE_ERROR(SCAN_E_NO_DRIVER);

    blank_line_ends(dev->ModemReset, sizeof dev->ModemReset);
    blank_line_ends(dev->ModemInit, sizeof dev->ModemInit);
    blank_line_ends(dev->ModemDial, sizeof dev->ModemDial);
    add_echo_off(dev->ModemInit, sizeof dev->ModemInit);
    add_echo_off(dev->ModemReset, sizeof dev->ModemReset);

    forget_link(link);
    link->dev = dev;
    link->radio_entry = radio;
    dev->Flags &= ~DEVICE_FLAG_LINK_UP;

    port_configure_serial(slot, dev, dev->Baud, dev->Parity, dev->Dbits, dev->Sbits);
    port_set_receive_callbacks(slot, modem_receive_result, nullptr, dev);

    dev->Flags |= DEVICE_FLAG_DIAL_DIALOG;
    dev->driver_state = MODEM_STATE_ESCAPE;
    set_result_flags(dev, 0);
    dev->reply_flag = 0;
    dev->receive_index = 0;
    dev->driver_area[MODEM_AREA_ATTEMPTS] = 0;
    // A failed flag left from an earlier dialogue would end a re-open's dial-up dialog at once.
    dev->driver_area[MODEM_AREA_FAILED] = 0;
    modem_set_counter(dev, 0);
    if (dev->ModemConnectLimit == 0) dev->ModemConnectLimit = MODEM_DEFAULT_CONNECT_LIMIT;

    modem_link_schedule_step(dev, MODEM_OPEN_DELAY_MS);
    port_thread_wake();
    return SCAN_OK;
}

WORD link_down_op(int op, device* dev) {
    switch (op) {
    case DRV_CLOSE:
    case DRV_EPILOG:
    case DRV_STOP:
        dev->driver_state = MODEM_STATE_IDLE;
        device_step_cancel(dev);
        set_result_flags(dev, 0);
        dev->Flags &= ~DWORD(DEVICE_FLAG_DIAL_DIALOG);
        if (op == DRV_CLOSE) {
            if (modem_link_state* link = installed_link(dev)) {
                restore_radio_callbacks(dev, link);
                forget_link(link);
            }
        }
        return SCAN_OK;
    case DRV_BREAK:
        if (dev->driver_state == MODEM_STATE_WAIT_CONNECT || dev->driver_state == MODEM_STATE_REDIAL_PAUSE)
            modem_set_counter(dev, MODEM_COUNTER_BREAK);
        return SCAN_OK;
    default:
        return SCAN_OK;
    }
}

WORD link_up_op(int op, device* dev, void* engine, void* pointer) {
    modem_link_state* link = installed_link(dev);
    if (!link || !link->radio_entry) return ENGINE_ERROR(SCAN_E_NO_DRIVER);
    watch_link(dev, link);
    const WORD status = link->radio_entry(op, dev, engine, pointer);
    if (op == DRV_CLOSE) {
        restore_radio_callbacks(dev, link);
        forget_link(link);
        dev->Flags &= ~DEVICE_FLAG_LINK_UP;
    }
    return status;
}

} // namespace

// ---- The calling card -------------------------------------------------------------------------

namespace {
std::atomic<modem_card_reader> card_reader{nullptr};

// Each card mark in `field` with the profile byte after it, handed to `place(profile)`; every
// other character to `keep`.
template <typename Keep, typename Place>
void walk_dial_field(const char* field, std::size_t size, Keep keep, Place place) {
    const std::size_t length = strnlen(field, size);
    for (std::size_t i = 0; i < length; ++i) {
        if (field[i] != SCAN_DIAL_CARD_MARK) {
            keep(field[i]);
        } else if (i + 1 < length) {
            place(int(static_cast<unsigned char>(field[++i])));
        }
    }
}
} // namespace

void modem_set_card_reader(modem_card_reader reader) {
    card_reader.store(reader);
}

std::string modem_dial_text(const char* field, std::size_t size) {
    std::string dial;
    const modem_card_reader reader = card_reader.load();
    walk_dial_field(
        field, size, [&](char c) { dial.push_back(c); },
        [&](int profile) {
            if (!reader) return;
            std::string card = reader(profile);
            dial += card;
            explicit_bzero(card.data(), card.size());
        });
    return dial;
}

std::string modem_masked_dial(const char* field, std::size_t size) {
    std::string shown;
    walk_dial_field(
        field, size, [&](char c) { shown.push_back(c); }, [&](int) { shown += "****"; });
    return shown;
}

void modem_scrub_status_copy(const device* dev, port_snapshot* snapshot) {
    if (!dev || !snapshot || !(dev->Flags & DEVICE_FLAG_DIAL_DIALOG)) return;
    if (dev->Flags & DEVICE_FLAG_LINK_UP) return;
    if (dev->driver_state != MODEM_STATE_DIAL && dev->driver_state != MODEM_STATE_WAIT_CONNECT) return;
    std::memset(snapshot->tx_ring, 0, sizeof snapshot->tx_ring);
}

BYTE modem_attempt_count(const device* dev) {
    return dev->driver_area[MODEM_AREA_ATTEMPTS];
}
BYTE modem_failed_flag(const device* dev) {
    return dev->driver_area[MODEM_AREA_FAILED];
}

WORD modem_counter(const device* dev) {
    WORD counter;
    std::memcpy(&counter, dev->driver_area + MODEM_AREA_COUNTER, sizeof counter);
    return counter;
}

void modem_set_counter(device* dev, WORD counter) {
    std::memcpy(dev->driver_area + MODEM_AREA_COUNTER, &counter, sizeof counter);
}

// ---- Entry and wiring ---------------------------------------------------------------------

WORD modem_link_proc(int op, device* dev, void* engine, void* pointer) {
    if (!dev) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    if (op == DRV_OPEN) return open_step(dev);
    if (dev->Flags & DEVICE_FLAG_LINK_UP) return link_up_op(op, dev, engine, pointer);
    return link_down_op(op, dev);
}

void modem_link_install() {
    port_set_modem_link(modem_link_proc);
}

driver_entry_proc modem_link_entry(const device* dev) {
    return installed_link(dev) ? modem_link_proc : nullptr;
}

driver_entry_proc modem_link_radio_entry(const device* dev) {
    const modem_link_state* link = installed_link(dev);
    return link ? link->radio_entry : nullptr;
}

// ---- The dialogue ----------------------------------------------------------------------------

void modem_send_char(device* dev, char character) {
    port_slot* slot = device_port_slot(dev);
    if (!slot) return;
    port_tx_put(&slot->snapshot, WORD(PORT_ITEM_KIND_CTS << 8 | BYTE(character)));
    if (character == '\r' || character == '\n') {
        dev->reply_flag = 0;
        set_result_flags(dev, result_flags(dev) & ~DWORD(MODEM_RESULT_OK));
    }
}

void modem_send_string(device* dev, const char* text) {
    if (text) send_text(dev, text);
}

void modem_state_step(timer_node*, void* device_record) {
    auto* dev = static_cast<device*>(device_record);
    dev->timer_node = 0;
    if (!installed_link(dev) || (dev->Flags & DEVICE_FLAG_LINK_UP)) return;

    const DWORD results = result_flags(dev);
    const WORD counter = modem_counter(dev);
    switch (dev->driver_state) {
    case MODEM_STATE_ESCAPE:
        modem_send_string(dev, "+++ATHE0");
        send_line_end(dev);
        next_state(dev, MODEM_STATE_RESET, 200);
        break;
    case MODEM_STATE_RESET:
        send_setting(dev, dev->ModemReset, sizeof dev->ModemReset, true);
        send_line_end(dev);
        next_state(dev, MODEM_STATE_INIT, 500);
        break;
    case MODEM_STATE_INIT:
        if (!(results & MODEM_RESULT_OK)) {
            next_state(dev, MODEM_STATE_ESCAPE, 100);
            break;
        }
        send_setting(dev, dev->ModemInit, sizeof dev->ModemInit, true);
        send_line_end(dev);
        next_state(dev, MODEM_STATE_INIT_DONE, 500);
        break;
    case MODEM_STATE_INIT_DONE:
        if (!(results & MODEM_RESULT_OK)) {
            next_state(dev, MODEM_STATE_ESCAPE, 100);
            break;
        }
        modem_set_counter(dev, 0);
        next_state(dev, MODEM_STATE_DIAL, 1);
        break;
    case MODEM_STATE_DIAL: {
        // The number may carry calling-card digits: only the attempt is traced.
        trace_write(kTraceTag, "DIAL", modem_attempt_count(dev));
        modem_send_string(dev, "ATDT");
        std::string dial = modem_dial_text(dev->ModemDial, sizeof dev->ModemDial);
        send_text(dev, dial);
        explicit_bzero(dial.data(), dial.size());
        send_line_end(dev);
        next_state(dev, MODEM_STATE_WAIT_CONNECT, MODEM_SECOND_MS);
        break;
    }
    case MODEM_STATE_WAIT_CONNECT:
        // The dial line went out within the second: it may hold the card, so it leaves no copy.
        if (port_slot* slot = device_port_slot(dev)) port_tx_scrub_sent(&slot->snapshot);
        modem_set_counter(dev, WORD(counter + 1));
        if (results & MODEM_RESULT_CONNECT) {
            next_state(dev, MODEM_STATE_CONNECTED, 500);
        } else if (results & MODEM_RESULT_FAILURES) {
            next_state(dev, MODEM_STATE_HANG_UP, 500);
        } else if (WORD(counter + 1) < dev->ModemConnectLimit) {
            next_state(dev, MODEM_STATE_WAIT_CONNECT, MODEM_SECOND_MS);
        } else {
            // Only a dial that nothing answered counts; a busy line is simply dialled again.
            modem_set_counter(dev, 0);
            const BYTE attempts = BYTE(modem_attempt_count(dev) + 1);
            dev->driver_area[MODEM_AREA_ATTEMPTS] = attempts;
            if (attempts > dev->ModemRetry)
                give_up(dev);
            else
                next_state(dev, MODEM_STATE_REDIAL_RESET, 500);
        }
        break;
    case MODEM_STATE_CONNECTED:
        // Idle first: the radio's DRV_OPEN may start its own command sequence in this byte.
        dev->driver_state = MODEM_STATE_IDLE;
        modem_link_up(dev);
        break;
    case MODEM_STATE_HANG_UP:
        modem_send_string(dev, "+++ATH");
        send_line_end(dev);
        next_state(dev, MODEM_STATE_REDIAL_RESET, 500);
        break;
    case MODEM_STATE_REDIAL_RESET:
        set_result_flags(dev, 0);
        send_setting(dev, dev->ModemReset, sizeof dev->ModemReset, true);
        send_line_end(dev);
        modem_set_counter(dev, 0);
        next_state(dev, MODEM_STATE_REDIAL_RESET_WAIT, MODEM_SECOND_MS);
        break;
    case MODEM_STATE_REDIAL_RESET_WAIT:
        if (results != 0) {
            modem_set_counter(dev, 0);
            next_state(dev, MODEM_STATE_REDIAL_PAUSE, MODEM_SECOND_MS);
        } else {
            modem_set_counter(dev, WORD(counter + 1));
            if (WORD(counter + 1) >= dev->ModemConnectLimit)
                give_up(dev);
            else
                next_state(dev, MODEM_STATE_REDIAL_RESET_WAIT, MODEM_SECOND_MS);
        }
        break;
    case MODEM_STATE_REDIAL_PAUSE:
        // At or above: DRV_BREAK leaves 255 in the counter, past any ModemDelay, and a
        // ModemDelay of 0 is passed at the first step; an equality test would pause for ever.
        modem_set_counter(dev, WORD(counter + 1));
        if (WORD(counter + 1) >= dev->ModemDelay) {
            modem_set_counter(dev, 0);
            next_state(dev, MODEM_STATE_DIAL, 500);
        } else {
            next_state(dev, MODEM_STATE_REDIAL_PAUSE, MODEM_SECOND_MS);
        }
        break;
    default:
        dev->driver_state = MODEM_STATE_IDLE;
        break;
    }
}

void modem_receive_result(void* user_data, device*) {
    auto* dev = static_cast<device*>(user_data);
    port_slot* slot = device_port_slot(dev);
    if (!slot) return;
    for (WORD item = port_rx_get(&slot->snapshot); item != PORT_RX_EMPTY;
         item = port_rx_get(&slot->snapshot)) {
        WORD length = dev->receive_index < MODEM_LINE_SIZE ? dev->receive_index : 0;
        if (item & PORT_ITEM_LINE_ERROR_BITS) {
            dev->receive_index = 0;
            continue;
        }
        const BYTE byte = BYTE(item & 0xFF);
        dev->line_buffers[length] = byte;
        if (byte == 0 || byte == '\n') continue;
        if (byte == '\r') {
            if (length > 0) modem_parse_result(dev);
            dev->receive_index = 0;
            continue;
        }
        ++length;
        dev->receive_index = length >= MODEM_LINE_SIZE - 1 ? 0 : length;
    }
}

void modem_parse_result(device* dev) {
    struct result_word {
        std::string_view text;
        DWORD flag;
    };
    // In this order: "NO CARRIER" must not be taken for anything shorter it contains.
    static constexpr result_word words[] = {
        {"CONNECT", MODEM_RESULT_CONNECT},
        {"NO CARRIER", MODEM_RESULT_NO_CARRIER},
        {"NO DIALTONE", MODEM_RESULT_NO_DIALTONE},
        {"NO ANSWER", MODEM_RESULT_NO_ANSWER},
        {"ERROR", MODEM_RESULT_ERROR},
        {"BUSY", MODEM_RESULT_BUSY},
        {"OK", MODEM_RESULT_OK},
    };
    const WORD length = dev->receive_index < MODEM_LINE_SIZE ? dev->receive_index : 0;
    const std::string_view line(reinterpret_cast<const char*>(dev->line_buffers), length);
    for (const result_word& word : words) {
        if (line.find(word.text) == std::string_view::npos) continue;
        set_result_flags(dev, result_flags(dev) | word.flag);
        dev->reply_flag = 0xFF;
        // Only the word: a modem that echoes despite E0 would put the number in the line.
        trace_write(kTraceTag, word.text.data(), dev->driver_state);
        modem_link_schedule_step(dev, MODEM_RESULT_DELAY_MS);
        return;
    }
}

void modem_link_up(device* dev) {
    modem_link_state* link = installed_link(dev);
    port_slot* slot = device_port_slot(dev);
    if (!link || !slot) return;
    set_result_flags(dev, 0);
    std::memset(dev->driver_area, 0, sizeof dev->driver_area);
    dev->Flags &= ~DWORD(DEVICE_FLAG_DIAL_DIALOG);
    dev->Flags |= DEVICE_FLAG_LINK_UP;
    trace_write(kTraceTag, "LINK UP", dev->device_number);

    link->radio_entry(DRV_OPEN, dev, nullptr, nullptr);

    // The idle limit runs from the connect, so a radio that never answers is noticed too.
    link->last_activity = engine_tick_now();
    link->carrier_seen = (slot->snapshot.line_bits & PORT_LINE_DCD_ON) != 0;
    link->radio_byte_callback = slot->byte_callback;
    link->radio_block_callback = slot->block_callback;
    port_set_receive_callbacks(slot, modem_activity_receive,
                               slot->block_callback ? modem_activity_block : nullptr, slot->user_data);
}

void modem_activity_receive(void* user_data, device* dev) {
    modem_link_state* link = installed_link(dev);
    if (!link) return;
    link->last_activity = engine_tick_now();
    if (link->radio_byte_callback) link->radio_byte_callback(user_data, dev);
}
