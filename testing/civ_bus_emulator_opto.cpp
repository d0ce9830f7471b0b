// The OptoScan and OptoCom board stations of the CI-V line emulator: the board answers for the
// line's receiver (its VFO and the signals set on the line), with its status, switches,
// firmware, link key answer and the OptoCom's memories.
#include "testing/civ_bus_emulator.h"

#include "engine/scan_records.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kCivBusOptoOk = '\xFB';
constexpr char kCivBusOptoRefused = '\xFA';

char CivBusOptoBcd(unsigned value) {
    return char(((value / 10 % 10) << 4) | (value % 10));
}

// Five BCD bytes, lowest digit pair first: 145500000 gives 00 00 50 45 01. Ten digits hold any
// 32-bit value.
std::string CivBusOptoFrequency(std::uint32_t hz) {
    std::string out;
    for (int k = 0; k < 5; ++k) {
        out += CivBusOptoBcd(hz % 100);
        hz /= 100;
    }
    return out;
}

// The reverse of CivBusOptoFrequency. It needs five bytes from `at`; with fewer it returns false
// and leaves *hz untouched.
bool CivBusOptoReadFrequency(const std::string& data, std::size_t at, std::uint32_t* hz) {
    if (data.size() < at + 5) return false;
    std::uint32_t value = 0;
    // The last byte holds the highest digits, so the loop runs backwards.
    for (int k = 4; k >= 0; --k) {
        const auto byte = std::uint8_t(data[at + std::size_t(k)]);
        value = value * 100 + unsigned(byte >> 4) * 10 + (byte & 0x0F);
    }
    *hz = value;
    return true;
}

std::string CivBusOptoHex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (char c : bytes) {
        // Without the step through uint8_t, a signed char such as 0xFA would widen to FFFFFFFA and
        // be cut to FF in the small buffer.
        std::snprintf(two, sizeof two, "%02X", unsigned(std::uint8_t(c)));
        out += two;
    }
    return out;
}

} // namespace

// Plain CI-V commands are answered in the first switch; 7F leaves it and goes on to the second,
// which picks by sub-command. An empty return means the board stays silent.
std::string CivBusEmulator::OptoReply(Station& station, const std::string& frame) {
    // Any frame for the board means the PC has it back on frames.
    station.streaming = false;
    const std::uint8_t command = std::uint8_t(frame[2]);
    const std::string data = frame.substr(3);
    const std::string ok(1, kCivBusOptoOk);
    Channel& vfo = *station.vfo;
    // Read once, for the frequency at entry. The commands that use it, 15 and 7F 05, do not
    // retune, so it stays right for them.
    const std::uint8_t level = LevelAt(vfo.frequency);
    switch (command) {
    case 0x03:
        return Frame(station, "\x03" + CivBusOptoFrequency(vfo.frequency));
    case 0x04:
        return Frame(station, std::string("\x04", 1) + char(vfo.mode == MOD_AM     ? 0x02
                                                            : vfo.mode == MOD_FM_W ? 0x06
                                                                                   : 0x05));
    case 0x00:
    case 0x05: {
        std::uint32_t hz = 0;
        // A frequency that is too short is refused for 05 only; 00 gets no answer even then.
        if (!CivBusOptoReadFrequency(data, 0, &hz))
            return command == 0x05 ? Frame(station, std::string(1, kCivBusOptoRefused)) : "";
        SetFrequency(station, hz, true);
        return command == 0x05 ? Frame(station, ok) : std::string(); // 00 is answered by nothing
    }
    case 0x06:
        if (data.empty()) return Frame(station, std::string(1, kCivBusOptoRefused));
        // Any byte other than 02 and 06 selects narrow FM, which command 04 reads back as 05.
        vfo.mode = data[0] == '\x02' ? MOD_AM : data[0] == '\x06' ? MOD_FM_W : MOD_FM;
        return Frame(station, ok);
    case 0x15: {
        if (data.empty()) return Frame(station, std::string(1, kCivBusOptoRefused));
        // Only 01 asks for the squelch; every other sub-command byte gets the signal value.
        if (data[0] == '\x01') return Frame(station, std::string("\x15\x01", 2) + char(level != 0 ? 1 : 0));
        // The board reports a strong signal as a low value.
        const unsigned top = station.type == 4 ? 127 : 137;
        // Type 4 gives 127 at level 0 and 77 at level 100, sent as 01 27 and 00 77. The
        // subtraction cannot wrap: level / 2 is at most 127, the smaller of the two tops. Results
        // below 20 are raised to 20.
        unsigned value = top - level / 2u;
        if (value < 20) value = 20;
        return Frame(station, std::string("\x15\x02", 2) + char(value / 100) + CivBusOptoBcd(value % 100));
    }
    case 0x7F:
        break;
    default:
        return Frame(station, std::string(1, kCivBusOptoRefused));
    }
    if (data.empty()) return Frame(station, std::string(1, kCivBusOptoRefused));
    const std::uint8_t sub = std::uint8_t(data[0]);
    const bool optocom = station.type == 41;
    switch (sub) {
    case 0x01:
    case 0x02:
        station.remote = sub == 0x02;
        return Frame(station, ok);
    case 0x03:
    case 0x04:
        // The state is kept under the "on" command whichever of the pair came in, and OptoSwitch
        // looks it up by that number. The pairs below do the same.
        station.opto_switches[0x03] = sub == 0x03;
        return Frame(station, ok);
    case 0x0A:
    case 0x0B:
        station.opto_switches[0x0A] = sub == 0x0A;
        return Frame(station, ok);
    case 0x0C:
    case 0x0D:
        station.opto_switches[0x0C] = sub == 0x0C;
        return Frame(station, ok);
    case 0x0F:
    case 0x10:
        station.opto_switches[0x0F] = sub == 0x0F;
        return Frame(station, ok);
    case 0x05: {
        // The length of the status depends on the board: one byte for type 4 with firmware below
        // 18, two for type 4 from 18 up, three for types other than 4, and four for the OptoCom,
        // whose last byte is its mode.
        const bool old = station.type == 4 && station.firmware[0] < 18;
        // Bit 0x01 is remote control, which an OptoCom reports even when it was not switched on;
        // bit 0x10 is a signal on the receiver's frequency.
        std::string bytes(1, char((station.remote || optocom ? 0x01 : 0) | (level != 0 ? 0x10 : 0)));
        if (!old)
            bytes +=
                char((station.opto_switches[0x03] ? 0x01 : 0) | (station.opto_switches[0x0A] ? 0x02 : 0) |
                     (optocom && station.standalone ? 0x40 : 0));
        if (station.type != 4) bytes += '\x00';
        if (optocom) bytes += char(station.board_mode & 7);
        return Frame(station, std::string("\x7F\x05", 2) + bytes);
    }
    case 0x0E:
        // A preload: the board takes the next channel and tunes to it on the RTS toggle, which
        // the pseudo-terminal does not carry. It answers nothing.
        return {};
    case 0x09: {
        // Three identification letters, followed by the firmware as two plain binary bytes, not
        // BCD: 21 goes out as 0x15.
        const char* id = station.type == 4 ? "456" : optocom ? "PTC" : "535";
        return Frame(station,
                     std::string("\x7F\x09", 2) + id + char(station.firmware[0]) + char(station.firmware[1]));
    }
    case 0x11:
        // Without a mode byte the old mode stays, and the answer is still FB.
        if (data.size() > 1) station.board_mode = std::uint8_t(data[1]);
        return Frame(station, ok);
    case 0x18:
        if (data.size() > 1) station.standalone = data[1] != 0;
        return Frame(station, ok);
    case 0x19: {
        if (!optocom || data.size() < 2) return Frame(station, std::string(1, kCivBusOptoRefused));
        // Memories are found by the channel byte just as it came in the frame; 1A and 1B use the
        // same key.
        const auto found = station.contents.find(std::uint8_t(data[1]));
        // An empty channel is not refused: it reads back as frequency zero, mode 05 and two zero
        // bytes, as long as the answer for a stored one.
        if (found == station.contents.end())
            return Frame(station,
                         std::string("\x7F\x19", 2) + std::string(5, '\0') + std::string("\x05\x00\x00", 3));
        // Stored as written: channel, frequency, mode, LTR flag, flags; read back with the
        // code byte the board reports (04 LTR, 00 tone).
        const std::string& stored = found->second;
        // Indexes 7 and 8 exist because 1A takes no content shorter than nine bytes; loosening its
        // length check would break this read.
        return Frame(station, std::string("\x7F\x19", 2) + stored.substr(1, 6) +
                                  (stored[7] == '\x01' ? '\x04' : '\x00') + stored[8]);
    }
    case 0x1A:
        // Ten bytes are the sub-command, channel, five of frequency, mode, LTR flag and flags.
        if (!optocom || data.size() < 10) return Frame(station, std::string(1, kCivBusOptoRefused));
        station.contents[std::uint8_t(data[1])] = data.substr(1);
        return Frame(station, ok);
    case 0x1B:
        if (!optocom || data.size() < 2) return Frame(station, std::string(1, kCivBusOptoRefused));
        // Clearing a channel that holds nothing is also answered with FB.
        station.contents.erase(std::uint8_t(data[1]));
        return Frame(station, ok);
    case 0x1C:
        if (!optocom) return Frame(station, std::string(1, kCivBusOptoRefused));
        // Without a stream set the command still gets FB, but the board goes on with frames.
        station.streaming = !station.stream.empty();
        station.stream_at = 0;
        return Frame(station, ok);
    case 0x1D:
    case 0xD3:
    case 0xD4:
        return optocom ? Frame(station, ok) : Frame(station, std::string(1, kCivBusOptoRefused));
    case 0x37:
        if (!optocom || data.size() < 3) return Frame(station, std::string(1, kCivBusOptoRefused));
        // The answer is fixed; the two bytes required after the sub-command are checked for
        // presence only.
        return Frame(station, std::string("\x7F\x37\x11\x22\x33", 5));
    default:
        return Frame(station, std::string(1, kCivBusOptoRefused));
    }
}

void CivBusEmulator::SetOptoStream(std::uint8_t address, std::vector<std::uint8_t> bytes) {
    auto hold = LockState();
    if (Station* station = Find(address)) {
        station->stream.assign(bytes.begin(), bytes.end());
        // The position must go back to the start: left beyond the end of a shorter stream, it
        // would make the remaining length in OptoStream wrap around.
        station->stream_at = 0;
    }
}

int CivBusEmulator::OptoStreamRepeats(std::uint8_t address) {
    auto hold = LockState();
    Station* station = Find(address);
    // Neither a new stream nor another 7F 1C sets the count back, so a caller timing one run
    // should compare it with an earlier reading.
    return station ? station->stream_repeats : 0;
}

bool CivBusEmulator::OptoStreaming(std::uint8_t address) {
    auto hold = LockState();
    Station* station = Find(address);
    return station && station->streaming;
}

// Hands out the next 16 bytes of the stream, going round as often as needed, and nothing while the
// board is on frames.
std::string CivBusEmulator::OptoStream(Station& station) {
    // The test for an empty stream is needed as well: the loop below would never fill its chunk
    // from one.
    if (!station.streaming || station.stream.empty()) return {};
    // A stream is paced by the line: one left at no speed would flood it.
    if (WireBaudLocked() == 0) SetWireBaudLocked(9600);
    // A few bytes at a time: the line spends their wire time before the next.
    constexpr std::size_t kChunk = 16;
    std::string out;
    while (out.size() < kChunk) {
        const std::size_t take = std::min(kChunk - out.size(), station.stream.size() - station.stream_at);
        out += station.stream.substr(station.stream_at, take);
        station.stream_at += take;
        // A 10-byte stream fills the first chunk with all ten bytes and the first six again,
        // leaving the position at 6 and one repeat counted. The count rises when the last byte is
        // copied here, before the line has carried it.
        if (station.stream_at == station.stream.size()) {
            station.stream_at = 0;
            ++station.stream_repeats;
        }
    }
    return out;
}

void CivBusEmulator::SetOptoFirmware(std::uint8_t address, std::uint8_t major, std::uint8_t minor) {
    auto hold = LockState();
    if (Station* station = Find(address)) {
        // For type 4 the major number also decides the length of the 7F 05 status, which has its
        // second byte only from 18 up.
        station->firmware[0] = major;
        station->firmware[1] = minor;
    }
}

bool CivBusEmulator::OptoSwitch(std::uint8_t address, std::uint8_t on_command) {
    auto hold = LockState();
    Station* station = Find(address);
    if (station == nullptr) return false;
    // find is used so that asking about a switch adds no entry; one never set counts as off.
    const auto found = station->opto_switches.find(on_command);
    return found != station->opto_switches.end() && found->second;
}

std::string CivBusEmulator::OptoMemory(std::uint8_t address, int channel) {
    auto hold = LockState();
    Station* station = Find(address);
    if (station == nullptr) return {};
    // The stored key is the BCD channel byte, so channel 12 is looked up as 0x12. The mask undoes
    // the sign of a char: channel 80 gives 0x80, which could otherwise become -128 and never
    // match.
    const auto found = station->contents.find(int(CivBusOptoBcd(unsigned(channel % 100))) & 0xFF);
    return found == station->contents.end() ? std::string() : CivBusOptoHex(found->second);
}
