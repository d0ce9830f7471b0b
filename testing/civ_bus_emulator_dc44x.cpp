// The decoder board stations of the CI-V line emulator: identification, status, codes, DTMF
// digits and trunk IDs of what the line's first station (the receiver) is tuned to.
#include "testing/civ_bus_emulator.h"

#include "engine/drivers/icom_opto/dc44x_scramble.h"

namespace {

constexpr char kCivBusDc44xOk = '\xFB';
// The index of a character is the byte sent for it, so the order matters. The digits take 0 to 9,
// the X places only fill 10 to 15, A to D take 0x10 to 0x13, * is 0x14 and # is 0x15.
constexpr char kDtmfDigits[] = "0123456789XXXXXXABCD*#";

// Packs the last two decimal digits into one byte, so 47 becomes 0x47; higher digits are dropped,
// and callers split larger values first.
char CivBusDc44xBcd(unsigned value) {
    return char(((value / 10 % 10) << 4) | (value % 10));
}

// The board mode in which a code kind decodes.
int ModeOf(int kind) {
    return kind == 3 ? 5 : kind == 2 ? 7 : 0;
}

} // namespace

// Looks at the receiver's frequency in vfo_, not at the board station's own. A code counts only on
// an exact frequency match with a signal there, so a caller can take a nonzero kind as decoded
// now.
std::pair<int, std::uint32_t> CivBusEmulator::BoardCode(const Station& station) const {
    const std::uint32_t hz = vfo_.frequency;
    const auto found = station.codes.find(hz);
    if (found == station.codes.end() || LevelAt(hz) == 0) return {0, 0};
    // A stored code stays hidden while the board is in another mode: a CTCSS code (kind 4) is not
    // seen in mode 5 but shows again once mode 0 is set.
    if (ModeOf(found->second.first) != station.board_mode) return {0, 0};
    return found->second;
}

// The frame holds to, from, command and data without the FE FE and FD, so it must be at least
// three bytes long for the accesses below.
std::string CivBusEmulator::BoardReply(Station& station, const std::string& frame) {
    const std::uint8_t command = std::uint8_t(frame[2]);
    const std::string data = frame.substr(3);
    const std::string ok(1, kCivBusDc44xOk);
    if (command == 0x06) {
        if (data.empty()) return Frame(station, std::string(1, '\xFA'));
        station.board_mode = std::uint8_t(data[0]);
        if (station.board_id != '6') return Frame(station, ok);
        if (data.size() < 3) return Frame(station, std::string(1, '\xFA'));
        // These bytes must equal the ones in the answer below: the key is computed from them, and
        // the PC knows only what it was sent.
        const std::uint8_t answer[3] = {0x11, 0x22, 0x33};
        const std::uint8_t challenge[2] = {std::uint8_t(data[1]), std::uint8_t(data[2])};
        station.key = dc44x_key_register(answer, challenge);
        // Every mode command to an id '6' board restarts the scrambling: new key, position from
        // the second challenge byte, sequence back at 0.
        station.key_position = challenge[1];
        station.sequence = 0;
        return Frame(station, "\x06\x11\x22\x33");
    }
    if (command != 0x7F || data.empty()) return Frame(station, std::string(1, '\xFA'));
    const std::uint8_t sub = std::uint8_t(data[0]);
    const std::pair<int, std::uint32_t> code = BoardCode(station);
    const auto digits = station.dtmf.find(vfo_.frequency);
    const bool dtmf_waits =
        digits != station.dtmf.end() && !digits->second.empty() && LevelAt(vfo_.frequency) != 0;
    switch (sub) {
    case 0x01:
    case 0x02:
        station.remote = sub == 0x02;
        return Frame(station, ok);
    // Example: an id '2' board in mode 0 with a CTCSS code and a DTMF digit waiting answers 24 00;
    // with an LTR code in mode 5 it answers 00 45. An id '0' board uses bit 0x02 for waiting
    // digits and alone reports remote control.
    case 0x05: {
        const bool zero = station.board_id == '0';
        int a = 0;
        int b = station.board_mode & (station.board_id == '6' ? 0x0F : 0x07);
        if (zero && station.remote) a |= 0x01;
        if (code.first == 4) a |= 0x20;
        if (code.first == 5) a |= 0x40;
        if (dtmf_waits) a |= zero ? 0x02 : 0x04;
        if (station.board_id == '6' && !station.pass_out.empty()) a |= 0x08;
        if (code.first == 2 || code.first == 3) b |= 0x40;
        return Frame(station, std::string("\x7F\x05", 2) + char(a) + char(b));
    }
    case 0x06:
        // The explicit length keeps the zero bytes, at which a plain literal would end.
        if (code.first != 4) return Frame(station, std::string("\x7F\x06\x00\x00", 4));
        // Four decimal digits in two BCD bytes: 1273 goes out as 12 73.
        return Frame(station, std::string("\x7F\x06", 2) + CivBusDc44xBcd(code.second / 100) +
                                  CivBusDc44xBcd(code.second % 100));
    case 0x07:
        if (code.first != 5) return Frame(station, std::string("\x7F\x07\x00\x00", 4));
        // The value's three octal digits, the first in its own byte: octal 754 goes out as 07 54.
        return Frame(station, std::string("\x7F\x07", 2) + char(code.second >> 6) +
                                  char(((code.second >> 3) & 7) << 4 | (code.second & 7)));
    case 0x08: {
        if (!dtmf_waits) return Frame(station, std::string("\x7F\x08\x99", 3));
        const char digit = digits->second[0];
        // Reading a digit uses it up, so asking again gives the next one, and 0x99 once the text
        // is empty.
        digits->second.erase(0, 1);
        int index = 0;
        // The test for the closing zero ends the search for a character outside the table, which
        // is then sent as 22.
        while (kDtmfDigits[index] != 0 && kDtmfDigits[index] != digit)
            ++index;
        return Frame(station, std::string("\x7F\x08", 2) + char(index));
    }
    case 0x09:
        // The 44 stands in its own literal because, written straight after \x09, its digits would
        // be read as part of the escape.
        return Frame(station, std::string("\x7F\x09", 2) + "44" + station.board_id + "\x01\x02");
    case 0x36: {
        std::string bytes;
        if (code.first == 2) {
            // One hex digit per byte, and the lowest is not sent: 0x1234 gives 00 01 02 03.
            bytes = {'\x00', char((code.second >> 12) & 0xF), char((code.second >> 8) & 0xF),
                     char((code.second >> 4) & 0xF)};
        } else if (code.first == 3) {
            // The value packs the group in bits 0 to 7, a number in bits 8 to 12 and a flag in bit
            // 13. 0x257B (flag, 5, group 123) gives 01 01 05 11 23.
            const unsigned group = code.second & 0xFF;
            bytes = {CivBusDc44xBcd(1), CivBusDc44xBcd(1), CivBusDc44xBcd((code.second >> 8) & 0x1F),
                     char(((code.second & 0x2000) != 0 ? 0x10 : 0) | group / 100),
                     CivBusDc44xBcd(group % 100)};
        } else {
            return Frame(station, std::string(1, '\xFA'));
        }
        if (station.board_id == '6') {
            // The sequence byte is added before scrambling, so it is scrambled too. It counts 0 to
            // 127 and starts over.
            bytes += char(station.sequence++ & 0x7F);
            std::string scrambled = bytes;
            // Key and position are the station's own, passed by address, so what the call leaves
            // in them is where the next trunk ID starts.
            dc44x_scramble(reinterpret_cast<std::uint8_t*>(scrambled.data()), int(scrambled.size()),
                           &station.key, &station.key_position);
            bytes = scrambled;
        }
        return Frame(station, std::string("\x7F\x36", 2) + bytes);
    }
    case 0xA2:
    case 0xA3:
    case 0xA4:
        return BoardPassReply(station, sub, data.substr(1));
    case 0x30:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x35:
        return Frame(station, ok);
    default:
        return Frame(station, std::string(1, '\xFA'));
    }
}

// All three pass-through commands end here, and each is answered with an A3 frame carrying the
// next piece of the device's answer.
std::string CivBusEmulator::BoardPassReply(Station& station, std::uint8_t sub, const std::string& data) {
    std::string bytes = data;
    if (sub == 0xA4 && !bytes.empty()) {
        // The first byte of an A4 frame is the marker, not data for the device; it is kept until
        // the answer runs out.
        station.pass_marker = bytes[0];
        bytes.erase(0, 1);
    }
    // A3 only reads, so its data never reaches the device.
    if (sub != 0xA3) station.pass_in += bytes;
    // pass_lines is the offset just past the last answered '\n', not a count. After "AB\nC" it is
    // 3, and the open line "C" is answered once its '\n' arrives in a later frame.
    for (std::size_t at = station.pass_in.find('\n', station.pass_lines); at != std::string::npos;
         at = station.pass_in.find('\n', station.pass_lines)) {
        station.pass_lines = at + 1;
        station.pass_out += station.pass_answer;
    }
    // A few bytes per answer, so that a long answer takes several reads.
    constexpr std::size_t kChunk = 8;
    std::string chunk = station.pass_out.substr(0, kChunk);
    station.pass_out.erase(0, chunk.size());
    // A 20-byte answer goes out as 8, 8 and 4 bytes plus the marker. With nothing waiting, the
    // marker goes alone.
    if (station.pass_out.empty()) chunk += station.pass_marker;
    return Frame(station, std::string("\x7F\xA3", 2) + chunk);
}

void CivBusEmulator::SetBoardPassAnswer(std::uint8_t address, const std::string& answer) {
    auto hold = LockState();
    // Only lines completed from now on get the new answer; bytes already queued in pass_out stay
    // as they are.
    if (Station* station = Find(address)) station->pass_answer = answer;
}

std::string CivBusEmulator::BoardPassBytes(std::uint8_t address) {
    auto hold = LockState();
    Station* station = Find(address);
    return station != nullptr ? station->pass_in : std::string();
}

void CivBusEmulator::SetBoardId(std::uint8_t address, char id) {
    auto hold = LockState();
    if (Station* station = Find(address)) station->board_id = id;
}

void CivBusEmulator::SetBoardCode(std::uint8_t address, std::uint32_t frequency, int kind,
                                  std::uint32_t value) {
    auto hold = LockState();
    // One code per frequency: setting another kind for the same frequency replaces the first.
    if (Station* station = Find(address)) station->codes[frequency] = {kind, value};
}

void CivBusEmulator::SetBoardDtmf(std::uint8_t address, std::uint32_t frequency, const std::string& digits) {
    auto hold = LockState();
    // Replaces whatever digits were still unread there; an empty text leaves none waiting.
    if (Station* station = Find(address)) station->dtmf[frequency] = digits;
}

int CivBusEmulator::BoardMode(std::uint8_t address) {
    auto hold = LockState();
    Station* station = Find(address);
    // -1 tells a missing station from mode 0, the mode a board starts in.
    return station != nullptr ? station->board_mode : -1;
}

bool CivBusEmulator::BoardRemote(std::uint8_t address) {
    auto hold = LockState();
    Station* station = Find(address);
    return station != nullptr && station->remote;
}
