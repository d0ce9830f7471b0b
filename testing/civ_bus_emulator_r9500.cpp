// The R9500 station of the CI-V line emulator: its own commands (memory blocks, bank names as
// set-mode items, tone and code, readings) and its own scan between memories 1200 and 1201.
#include "testing/civ_bus_emulator.h"

#include "engine/scan_records.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kCivBusR9500Ok = '\xFB';
constexpr char kCivBusR9500Refused = '\xFA';
constexpr std::size_t kBlock = 52;
constexpr std::uint64_t kScanPeriodMs = 100;

std::uint8_t CivBusR9500Bcd(unsigned value) {
    return std::uint8_t(((value / 10 % 10) << 4) | (value % 10));
}

unsigned CivBusR9500FromBcd(char byte) {
    const auto b = std::uint8_t(byte);
    return unsigned(b >> 4) * 10 + (b & 0x0F);
}

std::string CivBusR9500Frequency(std::uint32_t hz) {
    std::string out;
    for (int k = 0; k < 5; ++k) {
        out += char(CivBusR9500Bcd(hz % 100));
        hz /= 100;
    }
    return out;
}

std::uint32_t CivBusR9500ReadFrequency(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int k = 4; k >= 0; --k)
        value = value * 100 + CivBusR9500FromBcd(bytes[at + std::size_t(k)]);
    return value;
}

std::string CivBusR9500Hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (char c : bytes) {
        std::snprintf(two, sizeof two, "%02X", unsigned(std::uint8_t(c)));
        out += two;
    }
    return out;
}

int CivBusR9500Number(const std::string& two) {
    return int(CivBusR9500FromBcd(two[0]) * 100 + CivBusR9500FromBcd(two[1]));
}

} // namespace

bool CivBusEmulator::R9500Reply(Station& station, const std::string& frame, std::string* reply) {
    const std::uint8_t command = std::uint8_t(frame[2]);
    const std::string data = frame.substr(3);
    const int sub = data.empty() ? -1 : std::uint8_t(data[0]);
    const std::string ok(1, kCivBusR9500Ok);
    switch (command) {
    case 0x02: // the band edges
        *reply =
            Frame(station, "\x02" + CivBusR9500Frequency(5000) + "\x2D" + CivBusR9500Frequency(3335000000u));
        return true;
    case 0x0E:
        if (sub == 0x02) {
            station.scanning = true;
            station.last_scan_frame = NowMs();
        }
        if (sub == 0x00) station.scanning = false;
        *reply = Frame(station, ok);
        return true;
    case 0x08:
        if (data.size() != 2) return false;
        station.selected = CivBusR9500Number(data);
        if (const auto found = station.contents.find(station.selected); found != station.contents.end())
            SetFrequency(station, CivBusR9500ReadFrequency(found->second, 3), false);
        *reply = Frame(station, ok);
        return true;
    case 0x15:
        if (sub == 0x03) {
            // The level as the reading the radio shows: signal byte - 140, in tenths of dB
            // without the fraction.
            const int reading = int(LevelAt(station.vfo->frequency)) - 140;
            const unsigned magnitude = unsigned(std::abs(reading));
            std::string body = "\x15\x03";
            body += char((magnitude / 100) << 4 | (magnitude / 10 % 10));
            body += char((magnitude % 10) << 4);
            body += char(reading < 0 ? 1 : 0);
            *reply = Frame(station, body);
            return true;
        }
        if (sub == 0x04) {
            *reply = Frame(station, std::string("\x15\x04\x01\x28", 4)); // 128: 0 after the offset
            return true;
        }
        return false;
    case 0x16:
        if (data.size() == 1) {
            const int key = command << 8 | sub;
            const int value = station.settings.count(key) ? station.settings[key] : 0;
            *reply = Frame(station, std::string("\x16", 1) + char(sub) + char(value));
            return true;
        }
        return false;
    case 0x1B:
        station.tone = CivBusR9500Hex(data);
        *reply = Frame(station, ok);
        return true;
    case 0x1D:
        if (data.size() == 1) {
            const int key = command << 8 | sub;
            const int value = station.settings.count(key) ? station.settings[key] : 0;
            *reply = Frame(station, std::string("\x1D\x00", 2) + char(value));
            return true;
        }
        if (data.size() >= 2) station.settings[command << 8 | sub] = std::uint8_t(data[1]);
        *reply = Frame(station, ok);
        return true;
    case 0x1A:
        break;
    default:
        return false;
    }

    // 1A: memory blocks, set-mode items (bank names among them) and settings.
    if (sub == 0x00) {
        if (data.size() == 3) {
            const int number = CivBusR9500Number(data.substr(1, 2));
            const auto found = station.contents.find(number);
            if (found == station.contents.end()) {
                *reply = Frame(station, std::string("\x1A\x00", 2) + data.substr(1, 2) + "\xFF");
            } else {
                *reply = Frame(station, std::string("\x1A\x00", 2) + found->second);
            }
            return true;
        }
        if (data.size() != 1 + kBlock) {
            *reply = Frame(station, std::string(1, kCivBusR9500Refused));
            return true;
        }
        const std::string block = data.substr(1);
        station.contents[CivBusR9500Number(block.substr(0, 2))] = block;
        *reply = Frame(station, ok);
        return true;
    }
    if (sub == 0x05 && data.size() >= 3) {
        const int item = int(CivBusR9500FromBcd(data[2])) + (data[1] == 0x01 ? 100 : 0);
        if (data.size() == 3) { // a read
            const auto found = station.banks.find(item);
            std::string name = found == station.banks.end() ? std::string(8, ' ') : found->second;
            *reply = Frame(station, std::string("\x1A\x05", 2) + data.substr(1, 2) + name);
            return true;
        }
        station.banks[item] = data.substr(3);
        *reply = Frame(station, ok);
        return true;
    }
    if (data.size() == 1) {
        const int key = command << 8 | sub;
        const int value = station.settings.count(key) ? station.settings[key] : 0;
        *reply = Frame(station, std::string("\x1A", 1) + char(sub) + char(value));
        return true;
    }
    if (data.size() >= 2) station.settings[command << 8 | sub] = std::uint8_t(data[1]);
    *reply = Frame(station, ok);
    return true;
}

std::string CivBusEmulator::R9500Scan(Station& station) {
    if (!station.scanning || NowMs() - station.last_scan_frame < kScanPeriodMs) return {};
    const auto low = station.contents.find(1200);
    const auto high = station.contents.find(1201);
    if (low == station.contents.end() || high == station.contents.end()) return {};
    const std::uint32_t from = CivBusR9500ReadFrequency(low->second, 3);
    const std::uint32_t to = CivBusR9500ReadFrequency(high->second, 3);
    for (std::size_t tried = 0; tried < station.scan_stops.size(); ++tried) {
        const std::uint32_t hz = station.scan_stops[station.scan_next++ % station.scan_stops.size()];
        if (hz < from || hz > to) continue;
        station.last_scan_frame = NowMs();
        SetFrequency(station, hz, false);
        std::string frame = "\xFE\xFE";
        frame += '\x00';
        frame += char(station.address);
        return frame + '\x00' + CivBusR9500Frequency(hz) + "\xFD";
    }
    return {};
}

std::string CivBusEmulator::R9500Tone(std::uint8_t address) {
    auto hold = LockState();
    Station* station = Find(address);
    return station != nullptr ? station->tone : std::string();
}

std::string CivBusEmulator::R9500Block(std::uint8_t address, int number) {
    auto hold = LockState();
    Station* station = Find(address);
    if (station == nullptr) return {};
    const auto found = station->contents.find(number);
    return found == station->contents.end() ? std::string() : CivBusR9500Hex(found->second);
}

bool CivBusEmulator::R9500Scanning(std::uint8_t address) {
    auto hold = LockState();
    Station* station = Find(address);
    return station != nullptr && station->scanning;
}

void CivBusEmulator::SetR9500ScanStops(std::uint8_t address, const std::vector<std::uint32_t>& stops) {
    auto hold = LockState();
    if (Station* station = Find(address)) station->scan_stops = stops;
}
