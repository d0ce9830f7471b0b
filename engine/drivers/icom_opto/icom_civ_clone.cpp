// The R10's memory image transfer in the radio's clone mode: the radio's image read block by
// block (E2, then E4 blocks and E5 from the radio), and written back (E3, E4 blocks, E5).
#include "drivers/icom_opto/icom_civ.h"

#include "core/driver_step.h"
#include "core/port_slot.h"

#include <cstring>

namespace {

// One image per device slot: two R10 transfers never share a buffer.
BYTE images[SCAN_MAX_DEVICES][ICOM_CLONE_IMAGE_SIZE];

// Bodies for icom_clone_send, which puts the preamble and the two addresses in front and the end
// mark behind, so none of them appears here.
constexpr BYTE kCloneOut[] = {0xE2, 0x18, 0x91, 0x00, 0x01};
constexpr BYTE kCloneIn[] = {0xE3, 0x18, 0x91, 0x00, 0x01};
constexpr BYTE kCloneEnd[] = {0xE5, 'I', 'c', 'o', 'm', ' ', 'I', 'n', 'c', '.'};
constexpr int kBlockBytes = 16;
constexpr DWORD kIcomCivCloneReply = 500;
constexpr DWORD kBlockPeriod = 5;
constexpr char kHex[] = "0123456789ABCDEF";

// The array starts partway into the device record, so the record offset is turned into an index by
// taking off the array's own offset. A read sets this flag to 0xFF and a block with a wrong
// checksum clears it.
BYTE& valid(device* dev) {
    return dev->other_settings_2750[ICOM_CLONE_VALID_AT - offsetof(device, other_settings_2750)];
}

char* block_text(device* dev) {
    return reinterpret_cast<char*>(dev->other_settings_2750 + (ICOM_CLONE_TEXT_AT - ICOM_CLONE_VALID_AT));
}

// The field is reached by its byte offset in the record, and memcpy makes no demand on its
// alignment.
WORD position(const device* dev) {
    WORD value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(dev) + ICOM_CLONE_POSITION_AT, sizeof value);
    return value;
}

void set_position(device* dev, WORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(dev) + ICOM_CLONE_POSITION_AT, &value, sizeof value);
}

// -1 for a character that is not an upper-case hex digit.
int icom_civ_clone_hex_value(BYTE c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `digits` hex digits at `text`; -1 when one is not a hex digit.
long read_hex(const BYTE* text, int digits) {
    // Builds the value from the left: "01A0" goes 0, 1, 26, 416. Valid results are not negative,
    // so -1 cannot be mistaken for one.
    long value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = icom_civ_clone_hex_value(text[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The bus addressing and the clone_mode flag change together. icom_clone_run turns them on in the
// first step of a transfer and off in its last.
void clone_addressing(device* dev, bool on) {
    civ_bus_set_addressing(dev, on ? 1 : 0);
    civ(dev).clone_mode = on ? 0xFF : 0x00;
}

// Idle needs both a bus in state 0 and no bytes left to transmit in the port snapshot. With no
// port slot, the bus state alone decides.
bool line_idle(const device* dev) {
    const port_slot* slot = device_port_slot(dev);
    return civ_bus_state(dev) == 0 && (slot == nullptr || slot->snapshot.tx_count == 0);
}

// Sends the 16 image bytes at the stored position and moves the position on by 16, so repeated
// calls walk the image. The caller must have checked the position against ICOM_CLONE_USED first.
int send_block(device* dev) {
    const WORD at = position(dev);
    const BYTE* image = icom_clone_image(dev);
    char text[4 + 2 + 2 * kBlockBytes + 2 + 1];
    const int length = icom_clone_block_text(at, image + at, kBlockBytes, text);
    BYTE body[1 + sizeof text] = {0xE4};
    std::memcpy(body + 1, text, std::size_t(length));
    // What was sent last stays readable in the status: the block's header and first bytes.
    const int kept = kBlockBytes + 8;
    // The 24 characters kept are 4 of address, 2 of count and 18 of data, which is the first 9
    // data bytes.
    std::memcpy(block_text(dev), text, std::size_t(kept));
    block_text(dev)[kept] = 0;
    set_position(dev, WORD(at + kBlockBytes));
    return icom_clone_send(dev, body, 1 + length, 0);
}

} // namespace

// Device numbers count from 1, so device 1 owns images[0]. A null device or a number out of range
// gives a null pointer.
BYTE* icom_clone_image(const device* dev) {
    if (dev == nullptr || dev->device_number < 1 || dev->device_number > SCAN_MAX_DEVICES) return nullptr;
    return images[dev->device_number - 1];
}

// The checksum brings the sum of address bytes, length, data and checksum to 0 modulo 256. Address
// 0x0010 with the two bytes 01 02 sums to 0x15 and gives 0xEB. A sum whose low byte is 0 gives 0.
BYTE icom_clone_checksum(DWORD address, const BYTE* data, int length) {
    unsigned sum = (address >> 8) + (address & 0xFF) + unsigned(length);
    for (int i = 0; i < length; ++i)
        sum += data[i];
    return BYTE(0x100 - (sum & 0xFF));
}

// Writes address, count, data and checksum as hex text and returns its length without the closing
// zero. `out` needs 2 * length + 9 characters, 41 for a 16-byte block. Address 0x0010 with the
// single byte 0x41 becomes "00100141AE".
int icom_clone_block_text(DWORD address, const BYTE* data, int length, char* out) {
    int at = 0;
    auto put = [&](unsigned byte) {
        out[at++] = kHex[(byte >> 4) & 0x0F];
        out[at++] = kHex[byte & 0x0F];
    };
    put(address >> 8);
    put(address & 0xFF);
    put(unsigned(length));
    for (int i = 0; i < length; ++i)
        put(data[i]);
    put(icom_clone_checksum(address, data, length));
    out[at] = 0;
    return at;
}

void icom_clone_take_block(device* dev, const BYTE* text, int length) {
    // A block that comes in during a read arms the step with the full reply time again, even when
    // the block is then rejected below.
    if (dev->driver_state >= ICOM_STATE_CLONE_READ && dev->driver_state <= ICOM_STATE_CLONE_READ + 2)
        device_step_arm(dev, kIcomCivCloneReply, icom_civ_step);
    if (length < 6) return;
    const long address = read_hex(text, 4);
    const long count = read_hex(text + 4, 2);
    if (address < 0 || count < 0) return;
    // A block must hold the data and the checksum its length promises.
    if (length < 6 + 2 * count + 2 || address + count > long(ICOM_CLONE_USED)) return;
    // Two hex digits cannot count past 255, so the buffer holds the largest block. Decoding goes
    // here first, so a bad digit further on leaves the image untouched.
    BYTE data[256];
    for (long i = 0; i < count; ++i) {
        const long byte = read_hex(text + 6 + 2 * i, 2);
        if (byte < 0) return;
        data[i] = BYTE(byte);
    }
    const long sum = read_hex(text + 6 + 2 * count, 2);
    BYTE* image = icom_clone_image(dev);
    if (sum < 0 || image == nullptr) return;
    std::memcpy(image + address, data, std::size_t(count));
    if (BYTE(sum) != icom_clone_checksum(DWORD(address), data, int(count))) valid(dev) = 0;
}

// `body` starts at the command byte. An `awaited` of 0 means that no particular reply is expected,
// as for the data blocks.
int icom_clone_send(device* dev, const BYTE* body, int count, BYTE awaited) {
    BYTE* area = civ_transmit_area(dev);
    int at = 0;
    area[at++] = CIV_AREA_PAUSE;
    area[at++] = BYTE(dev->CmdDelay);
    area[at++] = CIV_PREAMBLE;
    area[at++] = CIV_PREAMBLE;
    area[at++] = CIV_SPECIAL_RADIO_ADDRESS;
    area[at++] = CIV_SPECIAL_CONTROLLER_ADDRESS;
    std::memcpy(area + at, body, std::size_t(count));
    at += count;
    area[at] = CIV_END;
    return icom_civ_send(dev, nullptr, awaited);
}

// Runs one step of a transfer, stores the next state through `state` and returns the delay before
// the next call, or -1 when nothing more is to run.
long icom_clone_run(device* dev, BYTE& state) {
    switch (state) {
    case ICOM_STATE_CLONE_READ:
        clone_addressing(dev, true);
        icom_clone_send(dev, kCloneOut, sizeof kCloneOut, 0);
        valid(dev) = 0xFF;
        state = ICOM_STATE_CLONE_READ + 1;
        return kIcomCivCloneReply;
    case ICOM_STATE_CLONE_READ + 1:
        // A reply still outstanding here sends the read back to its first step, which asks for the
        // image again and sets the valid flag afresh.
        if (dev->awaited_reply != 0) {
            dev->awaited_reply = 0;
            state = ICOM_STATE_CLONE_READ;
            return 10;
        }
        return kIcomCivCloneReply; // the blocks come in; the end frame moves on
    case ICOM_STATE_CLONE_READ + 2:
        clone_addressing(dev, false);
        device_command_done(dev);
        return -1;
    case ICOM_STATE_CLONE_WRITE:
        clone_addressing(dev, true);
        icom_clone_send(dev, kCloneIn, sizeof kCloneIn, 0xE4);
        set_position(dev, 0);
        state = ICOM_STATE_CLONE_WRITE + 1;
        return kBlockPeriod;
    case ICOM_STATE_CLONE_WRITE + 1:
        // The next block waits until the previous one has left the line, because the blocks are
        // paced by the line and not by an answer to each.
        if (!line_idle(dev)) return kBlockPeriod;
        if (position(dev) >= ICOM_CLONE_USED) {
            state = ICOM_STATE_CLONE_WRITE + 2;
            return kBlockPeriod;
        }
        send_block(dev);
        return kBlockPeriod;
    case ICOM_STATE_CLONE_WRITE + 2:
        if (!line_idle(dev)) return kBlockPeriod;
        icom_clone_send(dev, kCloneEnd, sizeof kCloneEnd, 0xE6);
        state = ICOM_STATE_CLONE_WRITE + 3;
        return kBlockPeriod;
    case ICOM_STATE_CLONE_WRITE + 3:
        // Normal addressing comes back only after the end frame has gone out and the bus is idle
        // again.
        if (!line_idle(dev)) return kBlockPeriod;
        clone_addressing(dev, false);
        device_command_done(dev);
        return -1;
    default:
        state = ICOM_STATE_IDLE;
        return -1;
    }
}
