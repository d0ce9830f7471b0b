// The DF Data Link driver.
#include "drivers/aor_uniden/dflink.h"

#include "drivers/aor_uniden/uniden_common.h"

#include "core/device_queues.h"
#include "core/engine_time.h"
#include "core/notify.h"
#include "core/port_layer.h"
#include "core/port_slot.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Links the scan engine to direction-finding software over a port. dflink_driver_proc routes each
// operation: opening registers dflink_receive, while VFO writes and the tracking steps put a
// frequency into dev->current_vfo and raise frame flags. dflink_send_frame then queues one
// complete tune frame, or leaves the flags raised for a later one when there is no room. In the
// other direction bytes gather in line_buffers until a result frame is complete; it is decoded,
// becomes the current frequency and is posted to the client's window. The byte count, flags, hold
// and window live in the driver area between calls.
static_assert(DFLINK_AREA_SIZE <= sizeof(device{}.driver_area));
// dflink_receive fills line_buffers up to this size, and this is what proves that the frame fits.
// The two checks after it do the same for the last bytes of fields that are written or read
// without a bounds test.
static_assert(DFLINK_RESULT_FRAME_SIZE <= sizeof(device{}.line_buffers));
static_assert(DFLINK_TUNE_FLAGS.offset + DFLINK_TUNE_FLAGS.width <= DFLINK_TUNE_FRAME_SIZE);
static_assert(DFLINK_RESULT_VALUE.offset + DFLINK_RESULT_VALUE.width <= DFLINK_RESULT_FRAME_SIZE);

// The capability bits the link announces at open.
constexpr DWORD capability_bits = 0x04 | 0x08 | 0x10 | 0x20;
constexpr WORD tone_wait_ms = 1000;

// ---- Little-endian fields --------------------------------------------------------------------

std::uint64_t dflink_read_le(const BYTE* frame, dflink_field field) {
    // Starts at the highest byte and shifts down: the bytes 34 12 give 0x12, then 0x1234. Counting
    // with i-- > 0 lets the unsigned index stop after 0.
    std::uint64_t value = 0;
    for (std::size_t i = field.width; i-- > 0;)
        value = (value << 8) | frame[field.offset + i];
    return value;
}

// Lowest byte first, whatever the host's own order: 0x1234 in a field two wide becomes 34 12. Bits
// beyond the width are dropped.
void dflink_write_le(BYTE* frame, dflink_field field, std::uint64_t value) {
    for (std::size_t i = 0; i < field.width; ++i, value >>= 8)
        frame[field.offset + i] = BYTE(value & 0xFF);
}

// The width of the field must not exceed the size of DFLINK_HEADER, since that many bytes of it
// are compared.
bool has_header(const BYTE* frame, dflink_field field) {
    return std::memcmp(frame + field.offset, DFLINK_HEADER, field.width) == 0;
}

// ---- Device fields ---------------------------------------------------------------------------

WORD receive_count(const device* dev) {
    // Kept with the device because a frame may arrive over several calls of dflink_receive.
    return driver_area_word(dev, DFLINK_AREA_RECEIVE_COUNT);
}

void set_receive_count(device* dev, WORD count) {
    driver_area_set_word(dev, DFLINK_AREA_RECEIVE_COUNT, count);
}

void dflink_count_up(device* dev, std::size_t at) {
    driver_area_set_dword(dev, at, driver_area_dword(dev, at) + 1);
}

BYTE* receive_frame(device* dev) {
    return dev->line_buffers;
}

bool hold_running(const device* dev) {
    return driver_area_dword(dev, DFLINK_AREA_HOLD_START) != 0;
}

void end_hold(device* dev) {
    driver_area_set_dword(dev, DFLINK_AREA_HOLD_START, 0);
}

void start_hold(device* dev) {
    // 0 means "no hold": a hold begun on tick 0 is noted as tick 1 and lasts a millisecond more.
    const DWORD now = engine_tick_now();
    driver_area_set_dword(dev, DFLINK_AREA_HOLD_START, now != 0 ? now : 1);
}

bool band_changes(DWORD from_hz, DWORD to_hz) {
    // The edge itself belongs to the lower band: going from the edge to 1 Hz above it is a change,
    // going from below up to the edge is not.
    return (from_hz <= DFLINK_BAND_EDGE_HZ) != (to_hz <= DFLINK_BAND_EDGE_HZ);
}

// The engine's current channel becomes the link's frequency.
void take_channel(device* dev, const scan_vfo_record& channel) {
    // The tracking steps compare against this frequency, so taking a channel also keeps the next
    // step from seeing it as new.
    dev->current_vfo.frequency = channel.frequency;
    std::memcpy(dev->current_vfo.info_text, channel.info_text, sizeof dev->current_vfo.info_text);
}

void send_change(device* dev) {
    // The flag is raised before sending and cleared only by a frame that was queued. If the ring
    // is full, the next frame still reports the change, with the frequency current by then.
    driver_area_byte(dev, DFLINK_AREA_FRAME_FLAGS) |= DFLINK_FRAME_FREQUENCY_CHANGED;
    dflink_send_frame(dev);
}

// A complete frame in the receive buffer: stored and posted when it reads as a result.
void take_frame(device* dev) {
    const BYTE* frame = receive_frame(dev);
    dflink_result result{};
    // A frame that does not decode changes nothing: no frequency, no count, no message.
    if (!dflink_decode_result(frame, DFLINK_RESULT_FRAME_SIZE, &result)) return;
    dev->current_vfo.frequency = result.frequency_hz;
    // Only the low 16 bits fit here, so 0x00012345 is kept as 0x2345; the message below carries
    // the whole value.
    dev->live_value_a = WORD(result.value & 0xFFFF);
    dflink_count_up(dev, DFLINK_AREA_FRAMES_RECEIVED);
    // The receive buffer is overwritten by the next frame, so the last good one is kept apart.
    std::memcpy(&dev->driver_area[DFLINK_AREA_FRAME_COPY], frame, DFLINK_RESULT_FRAME_SIZE);
    const DWORD window = driver_area_dword(dev, DFLINK_AREA_WINDOW);
    // The direction-finding software's client listens for the engine's mode-change number.
    if (window != 0)
        post_client_message(HWND(window), WM_SCAN_MODE_CHANGED, result.value, result.frequency_hz);
}

} // namespace

// ---- Frames ------------------------------------------------------------------------------------

bool dflink_hz_of_mhz(double mhz, DWORD* hz) {
    // The result is cut off, not rounded, and *hz is written only on success: 145.5 gives
    // 145500000, while 5000 is refused and leaves it alone.
    const double value = mhz * 1000000.0;
    // Anything from -1 (exclusive) truncates to 0; 2^32 and up does not fit.
    if (!std::isfinite(value) || value <= -1.0 || value >= 4294967296.0) return false;
    *hz = DWORD(value < 0.0 ? 0.0 : value);
    return true;
}

void dflink_encode_tune(DWORD frequency_hz, BYTE frame_flags, BYTE (&out)[DFLINK_TUNE_FRAME_SIZE]) {
    // Clearing first makes any byte outside the fields 0 rather than stack contents.
    std::memset(out, 0, sizeof out);
    std::memcpy(out + DFLINK_TUNE_HEADER.offset, DFLINK_HEADER, DFLINK_TUNE_HEADER.width);
    // The frame carries MHz as the bit pattern of a double: 145500000 Hz is written as 145.5.
    const double mhz = double(frequency_hz) / 1000000.0;
    dflink_write_le(out, DFLINK_TUNE_FREQUENCY, std::bit_cast<std::uint64_t>(mhz));
    dflink_write_le(out, DFLINK_TUNE_SECOND, std::bit_cast<std::uint64_t>(0.0));
    // Of the driver's flags only the frequency change reaches the frame. A frame sent for an
    // antenna change carries the frequency with this flag clear, unless an earlier change was
    // still pending.
    const BYTE flags =
        (frame_flags & DFLINK_FRAME_FREQUENCY_CHANGED) != 0 ? DFLINK_TUNE_FLAG_FREQUENCY_CHANGED : 0;
    dflink_write_le(out, DFLINK_TUNE_FLAGS, flags);
}

bool dflink_decode_result(const BYTE* frame, std::size_t length, dflink_result* out) {
    if (frame == nullptr || out == nullptr || length < DFLINK_RESULT_FRAME_SIZE) return false;
    if (!has_header(frame, DFLINK_RESULT_HEADER)) return false;
    const double mhz = std::bit_cast<double>(dflink_read_le(frame, DFLINK_RESULT_FREQUENCY));
    // Converted into a local first, so *out stays untouched when the frequency is refused.
    DWORD hz = 0;
    if (!dflink_hz_of_mhz(mhz, &hz)) return false;
    out->frequency_hz = hz;
    out->value = DWORD(dflink_read_le(frame, DFLINK_RESULT_VALUE));
    return true;
}

// ---- Routines ----------------------------------------------------------------------------------

WORD dflink_open(device* dev) {
    std::memset(&dev->current_id, 0, sizeof dev->current_id);
    dev->capability_word |= capability_bits;
    dev->status_word = 1;
    dev->ToneWait = tone_wait_ms;
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return SCAN_E_NO_PORT;
    // A re-opened port starts a fresh byte stream.
    set_receive_count(dev, 0);
    // The device is handed over as user data, which dflink_receive falls back on when its device
    // argument is null.
    port_set_receive_callbacks(slot, dflink_receive, nullptr, dev);
    return SCAN_OK;
}

WORD dflink_vfo_write(device* dev, const scan_vfo_record* vfo) {
    if (vfo == nullptr) return SCAN_OK;
    const BYTE flags = vfo->lockout_counter; // the driver flags byte
    // The record's channel tag carries the window that results are posted to; 0 turns posting off.
    driver_area_set_dword(dev, DFLINK_AREA_WINDOW, DWORD(vfo->channel_tag));
    // Set afresh by each write, so one without the follow bit stops the following. It has a byte
    // of its own because the frame flags are cleared with each frame sent.
    driver_area_byte(dev, DFLINK_AREA_FOLLOW) = (flags & DFLINK_FRAME_FOLLOW) != 0 ? 0xFF : 0;
    if (flags & DFLINK_FRAME_FREQUENCY_CHANGED) {
        dev->current_vfo.frequency = vfo->frequency;
        std::memcpy(dev->current_vfo.info_text, vfo->info_text, sizeof dev->current_vfo.info_text);
    }
    if (flags & DFLINK_FRAME_ANTENNA) dev->current_vfo.antenna = vfo->antenna;
    dev->status_word = 1;
    if (flags & (DFLINK_FRAME_FREQUENCY_CHANGED | DFLINK_FRAME_ANTENNA)) {
        // ORed: a change that a full ring kept back still goes with this frame.
        driver_area_byte(dev, DFLINK_AREA_FRAME_FLAGS) |= flags;
        dflink_send_frame(dev);
    }
    // Also returned when the frame found no room; its flags then wait for the next one.
    return SCAN_OK;
}

WORD dflink_track_step(device* dev, const scan_engine* engine) {
    WORD result = 0;
    if (hold_running(dev)) {
        // The unsigned difference stays right across a wrap of the tick counter. A running hold
        // only sets the answer to busy: a new channel is still taken below.
        if (engine_tick_now() - driver_area_dword(dev, DFLINK_AREA_HOLD_START) < DFLINK_HOLD_MS)
            result = DFLINK_TUNE_BUSY;
        else
            end_hold(dev);
    }
    if (engine == nullptr) return result;
    const scan_vfo_record& channel = engine->current;
    const DWORD from = dev->current_vfo.frequency;
    if (channel.frequency == from) return result;
    // Applies only with Option1 set, and tells the link even when following is off. A second
    // crossing during a hold starts the time again.
    if (dev->Option1 != 0 && band_changes(from, channel.frequency)) {
        // The direction finder needs time to change bands: tell it at once and hold the scan.
        start_hold(dev);
        take_channel(dev, channel);
        send_change(dev);
        result = DFLINK_TUNE_BUSY;
    }
    take_channel(dev, channel);
    if (driver_area_byte(dev, DFLINK_AREA_FOLLOW) != 0) send_change(dev);
    return result;
}

// Used where the engine stays on a channel: a hold is dropped at once, and crossing the band edge
// starts no new one.
WORD dflink_track_step_nohold(device* dev, const scan_engine* engine) {
    end_hold(dev);
    if (engine == nullptr) return 0;
    const scan_vfo_record& channel = engine->current;
    if (channel.frequency == dev->current_vfo.frequency) return 0;
    take_channel(dev, channel);
    if (driver_area_byte(dev, DFLINK_AREA_FOLLOW) != 0) send_change(dev);
    return 0;
}

int dflink_send_frame(device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return 1;
    port_snapshot& ring = slot->snapshot;
    // Room for the whole frame is checked first, so a partial frame is never queued and the far
    // end does not lose its place.
    if (port_tx_room(&ring) < DFLINK_TUNE_FRAME_SIZE) return 1;
    BYTE frame[DFLINK_TUNE_FRAME_SIZE];
    dflink_encode_tune(dev->current_vfo.frequency, driver_area_byte(dev, DFLINK_AREA_FRAME_FLAGS), frame);
    for (BYTE byte : frame)
        port_tx_put(&ring, port_item((PORT_ITEM_KIND_DATA << 8) | byte));
    // Cleared only once the frame is queued; the early returns above keep the flags for another
    // try.
    driver_area_byte(dev, DFLINK_AREA_FRAME_FLAGS) = 0;
    dflink_count_up(dev, DFLINK_AREA_FRAMES_SENT);
    return 0;
}

void dflink_receive(void* user_data, device* dev) {
    if (dev == nullptr) dev = static_cast<device*>(user_data);
    port_slot* slot = device_port_slot(dev);
    if (slot == nullptr) return;
    BYTE* frame = receive_frame(dev);
    for (;;) {
        const WORD item = port_rx_get(&slot->snapshot);
        if (item == PORT_RX_EMPTY) return;
        WORD count = receive_count(dev);
        // The count stays at full size after a frame is complete, so the next byte starts a new
        // one here, whether or not the last frame decoded.
        if (count >= DFLINK_RESULT_FRAME_SIZE) count = 0;
        if (item & PORT_ITEM_LINE_ERROR_BITS) {
            // A line error discards this byte and the partial frame, since a lost byte would shift
            // all fields after it.
            set_receive_count(dev, 0);
            continue;
        }
        const BYTE byte = BYTE(item);
        // Only the header bytes are checked as they arrive. If the third one is wrong, the two
        // before it are given up and this byte is kept only if it equals the first header byte.
        // Past the header anything is accepted until the frame is full.
        if (count < sizeof DFLINK_HEADER && byte != DFLINK_HEADER[count]) {
            // The header broke: this byte may itself begin the next one.
            count = 0;
            if (byte != DFLINK_HEADER[0]) {
                set_receive_count(dev, 0);
                continue;
            }
        }
        frame[count++] = byte;
        // Stored for each byte because the loop reads it back at the top and may return whenever
        // the ring runs empty.
        set_receive_count(dev, count);
        if (count == DFLINK_RESULT_FRAME_SIZE) take_frame(dev);
    }
}

// ---- Entry ---------------------------------------------------------------------------------------

WORD dflink_driver_proc(int op, device* dev, void* engine_pointer, void* pointer) {
    if (dev == nullptr) return SCAN_E_BAD_HANDLE;
    // May be null; both tracking steps check for it.
    const scan_engine* engine = static_cast<const scan_engine*>(engine_pointer);
    switch (op) {
    case DRV_OPEN:
        return dflink_open(dev);
    case DRV_VFO_WRITE:
        return dflink_vfo_write(dev, static_cast<const scan_vfo_record*>(pointer));
    case DRV_SPECTRUM:
    case DRV_OP_8:
    case DRV_RAW_COMMAND:
        return SCAN_E_NOT_SUPPORTED;
    // In the tuning and settling modes the engine can be made to wait, so a band change may answer
    // busy.
    case DRV_SECOND_MODE_BASE + SCAN_MODE_NEXT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_SETTLE:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_VOICE_TUNE:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_VOICE_SETTLE:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_CC_RETURN:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_CC_RETURN_SETTLE:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_CC_TUNE:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_CC_SETTLE:
        return dflink_track_step(dev, engine);
    // These modes stay on a channel and get the step that never answers busy.
    case DRV_SECOND_MODE_BASE + SCAN_MODE_HIT:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_FOLLOW:
    case DRV_SECOND_MODE_BASE + SCAN_MODE_VOICE_HIT:
        return dflink_track_step_nohold(dev, engine);
    default:
        // DRV_CLOSE and DRV_STOP included: the link keeps nothing running.
        return SCAN_OK;
    }
}
