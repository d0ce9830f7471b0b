// The CI-V line emulator: see civ_bus_emulator.h.
#include "testing/civ_bus_emulator.h"

#include "engine/scan_records.h"

#include <cstdio>

namespace {

constexpr std::uint8_t kController = 0xE0;
constexpr std::uint8_t kCloneRadio = 0xEE;
constexpr std::uint8_t kCloneController = 0xEF;
constexpr std::uint8_t kOk = 0xFB;
constexpr std::uint8_t kRefused = 0xFA;
constexpr int kCloneUsed = 0x3F00;
constexpr int kCloneBlock = 32;
constexpr std::size_t kMaxStations = 8;

struct ModeRow {
    std::uint8_t modulation;
    std::uint8_t mode;
    int filter; // -1: any filter byte, or none
};

// What each command-set variant sends for the modulations the tests use; the first row that
// matches the received bytes names the modulation.
const std::vector<ModeRow>& ModeRows(std::uint8_t type) {
    static const std::vector<ModeRow> r7000 = {
        {MOD_AM, 0x02, -1}, {MOD_USB, 0x05, 0x00}, {MOD_FM, 0x05, 0x02}, {MOD_FM_W, 0x05, -1}};
    static const std::vector<ModeRow> r7100 = {
        {MOD_AM, 0x02, 0x02}, {MOD_AM_W, 0x02, 0x01}, {MOD_FM_W, 0x06, -1}, {MOD_USB, 0x01, -1},
        {MOD_LSB, 0x00, -1},  {MOD_FM_N, 0x05, 0x02}, {MOD_FM, 0x05, 0x01}};
    static const std::vector<ModeRow> r8500 = {
        {MOD_AM, 0x02, 0x02},   {MOD_AM_N, 0x02, 0x03}, {MOD_AM_W, 0x02, 0x01}, {MOD_FM_W, 0x06, -1},
        {MOD_USB, 0x01, -1},    {MOD_LSB, 0x00, -1},    {MOD_CW_N, 0x03, 0x02}, {MOD_CW, 0x03, -1},
        {MOD_FM_N, 0x05, 0x02}, {MOD_FM, 0x05, -1}};
    static const std::vector<ModeRow> others = {
        {MOD_AM, 0x02, -1}, {MOD_FM_W, 0x06, -1}, {MOD_USB, 0x01, -1}, {MOD_LSB, 0x00, -1},
        {MOD_CW, 0x03, -1}, {MOD_RTTY, 0x04, -1}, {MOD_FM, 0x05, -1}};
    static const std::vector<ModeRow> r9500 = {
        {MOD_FM_N, 0x16, -1}, {MOD_AM, 0x02, -1}, {MOD_FM_W, 0x06, -1}, {MOD_USB, 0x01, -1},
        {MOD_LSB, 0x00, -1},  {MOD_CW, 0x03, -1}, {MOD_RTTY, 0x04, -1}, {MOD_FM, 0x05, -1}};
    switch (type) {
    case 116:
        return r9500;
    case 5:
        return r7000;
    case 6:
    case 7:
        return r7100;
    case 28:
        return r8500;
    default:
        return others;
    }
}

std::uint8_t Bcd(unsigned value) {
    return std::uint8_t(((value / 10 % 10) << 4) | (value % 10));
}

unsigned FromBcd(std::uint8_t byte) {
    return unsigned(byte >> 4) * 10 + (byte & 0x0F);
}

std::string Frequency(std::uint32_t hz) {
    std::string out;
    for (int k = 0; k < 5; ++k) {
        out += char(Bcd(hz % 100));
        hz /= 100;
    }
    return out;
}

bool ReadFrequency(const std::string& data, std::size_t at, std::uint32_t* hz) {
    if (data.size() < at + 5) return false;
    std::uint32_t value = 0;
    for (int k = 4; k >= 0; --k)
        value = value * 100 + FromBcd(std::uint8_t(data[at + std::size_t(k)]));
    *hz = value;
    return true;
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (char c : bytes) {
        std::snprintf(two, sizeof two, "%02X", unsigned(std::uint8_t(c)));
        out += two;
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsR7100(std::uint8_t type) {
    return type == 6 || type == 7;
}

} // namespace

std::uint8_t CivBusEmulator::DefaultAddress(std::uint8_t type) {
    switch (type) {
    case 5:
        return 0x08;
    case 6:
    case 7:
        return 0x34;
    case 8:
        return 0x2A;
    case 21:
        return 0x58;
    case 28:
        return 0x4A;
    case 98:
        return 0x5A;
    case 116:
        return 0x72;
    case 12:
    case 13:
    case 39:
    case 40:
        return 0xA0;
    case 4:
    case 19:
    case 20:
    case 41:
        return 0x80;
    default:
        return 0x52;
    }
}

CivBusEmulator::CivBusEmulator(std::uint8_t type, std::uint8_t address) : image_(16384, 0) {
    stations_.reserve(kMaxStations);
    AddStation(type, address);
    Station& first = stations_.front();
    first.vfo = &vfo_;
    first.memories = &memories_;
    vfo_ = {145000000, MOD_FM, false};
    Start();
}

CivBusEmulator::~CivBusEmulator() {
    Stop();
}

void CivBusEmulator::AddStation(std::uint8_t type, std::uint8_t address) {
    auto hold = LockState();
    if (stations_.size() >= kMaxStations) return;
    Station station;
    station.type = type;
    station.address = address != 0 ? address : DefaultAddress(type);
    station.identity = type == 28 ? 0x4A : station.address;
    station.own_vfo = {145000000, MOD_FM, false};
    stations_.push_back(station);
    Station& added = stations_.back();
    added.vfo = &added.own_vfo;
    added.memories = &added.own_memories;
}

RadioEmulator::Channel CivBusEmulator::StationVfo(std::uint8_t address) {
    auto hold = LockState();
    Station* station = Find(address);
    return station != nullptr ? *station->vfo : Channel{};
}

std::vector<std::uint32_t> CivBusEmulator::StationTunes(std::uint8_t address) {
    auto hold = LockState();
    Station* station = Find(address);
    return station != nullptr ? station->own_tunes : std::vector<std::uint32_t>{};
}

void CivBusEmulator::SetIdentity(std::uint8_t address, std::uint8_t identity) {
    auto hold = LockState();
    if (Station* station = Find(address)) station->identity = identity;
}

void CivBusEmulator::SetRefuseAll(bool refuse) {
    auto hold = LockState();
    refuse_all_ = refuse;
}

void CivBusEmulator::SetChatter(bool chatter) {
    auto hold = LockState();
    chatter_ = chatter;
}

int CivBusEmulator::Setting(std::uint8_t command, int sub) {
    auto hold = LockState();
    const auto found = stations_.front().settings.find(command << 8 | (sub & 0xFF));
    return found == stations_.front().settings.end() ? -1 : found->second;
}

std::string CivBusEmulator::BankName(int bank) {
    auto hold = LockState();
    const auto found = stations_.front().banks.find(bank);
    return found == stations_.front().banks.end() ? std::string() : found->second;
}

std::vector<std::uint8_t> CivBusEmulator::CloneImage() {
    auto hold = LockState();
    return image_;
}

void CivBusEmulator::SetCloneImage(const std::vector<std::uint8_t>& image) {
    auto hold = LockState();
    image_ = image;
    image_.resize(16384);
}

void CivBusEmulator::SetBadChecksumBlock(int block) {
    auto hold = LockState();
    bad_block_ = block;
}

bool CivBusEmulator::CloneInDone() {
    auto hold = LockState();
    return clone_in_done_;
}

std::vector<std::string> CivBusEmulator::Frames() {
    auto hold = LockState();
    return frames_;
}

CivBusEmulator::Station* CivBusEmulator::Find(std::uint8_t address) {
    for (Station& station : stations_) {
        if (station.address == address) return &station;
        if (address == kCloneRadio && station.type == 37) return &station;
    }
    return nullptr;
}

bool CivBusEmulator::TakeCommand(std::string& input, std::string* command) {
    for (;;) {
        const std::size_t start = input.find("\xFE\xFE");
        if (start == std::string::npos) {
            // Keep a lone preamble byte that may start the next frame.
            input.erase(0, input.empty() || input.back() != '\xFE' ? input.size() : input.size() - 1);
            return false;
        }
        input.erase(0, start);
        std::size_t body = 2;
        while (body < input.size() && input[body] == '\xFE')
            ++body;
        const std::size_t end = input.find('\xFD', body);
        if (end == std::string::npos) return false;
        *command = input.substr(body, end - body);
        input.erase(0, end + 1);
        if (command->size() >= 3) return true;
    }
}

std::string CivBusEmulator::Frame(const Station& station, const std::string& body) const {
    const bool clone = station.type == 37 && (body[0] == '\xE4' || body[0] == '\xE5' || body[0] == '\xE6');
    std::string frame = "\xFE\xFE";
    frame += char(clone ? kCloneController : kController);
    frame += char(clone ? kCloneRadio : station.address);
    return frame + body + "\xFD";
}

std::string CivBusEmulator::ModeBytes(const Station& station) const {
    for (const ModeRow& row : ModeRows(station.type))
        if (row.modulation == station.vfo->mode) {
            std::string bytes(1, char(row.mode));
            bytes += char(row.filter >= 0 ? std::uint8_t(row.filter) : station.filter);
            return bytes;
        }
    return std::string("\x05\x01", 2);
}

void CivBusEmulator::SetMode(Station& station, const std::string& bytes) {
    if (bytes.empty()) return;
    const std::uint8_t mode = std::uint8_t(bytes[0]);
    const int filter = bytes.size() > 1 ? std::uint8_t(bytes[1]) : -1;
    if (filter >= 0) station.filter = std::uint8_t(filter);
    for (const ModeRow& row : ModeRows(station.type))
        if (row.mode == mode && (row.filter < 0 || row.filter == filter)) {
            station.vfo->mode = row.modulation;
            return;
        }
}

void CivBusEmulator::SetFrequency(Station& station, std::uint32_t hz, bool log) {
    station.vfo->frequency = hz;
    if (!log) return;
    if (station.vfo == &vfo_) {
        Tune(vfo_);
    } else {
        station.own_tunes.push_back(hz);
    }
}

std::string CivBusEmulator::Answer(const std::string& command) {
    // The line carries the PC's own bytes back to it first.
    const std::string echo = "\xFE\xFE" + command + "\xFD";
    const std::uint8_t to = std::uint8_t(command[0]);
    const std::uint8_t from = std::uint8_t(command[1]);
    if (from != kController && from != kCloneController) return echo; // another station's frame
    frames_.push_back(Hex(echo));
    Station* station = Find(to);
    if (station == nullptr) return echo;
    if (refuse_all_) return echo + Frame(*station, std::string(1, char(kRefused)));
    return echo + Reply(*station, command);
}

std::string CivBusEmulator::Reply(Station& station, const std::string& frame) {
    const std::uint8_t command = std::uint8_t(frame[2]);
    const std::string data = frame.substr(3);
    const std::string ok(1, char(kOk));
    const std::string refused(1, char(kRefused));
    const int sub = data.empty() ? -1 : std::uint8_t(data[0]);
    if (station.type == 12 || station.type == 13 || station.type == 39 || station.type == 40)
        return BoardReply(station, frame);
    if (station.type == 4 || station.type == 19 || station.type == 20 || station.type == 41)
        return OptoReply(station, frame);
    if (station.type == 116) {
        std::string reply;
        if (R9500Reply(station, frame, &reply)) return reply;
    }
    Channel& vfo = *station.vfo;
    // An empty memory reads blank until something is tuned in it.
    const bool blank =
        station.selected >= 0 && !station.edited && station.memories->count(station.selected) == 0;
    switch (command) {
    case 0x00:
    case 0x05: {
        std::uint32_t hz = 0;
        if (!ReadFrequency(data, 0, &hz)) return command == 0x05 ? refused : std::string();
        station.edited = true;
        SetFrequency(station, hz, true);
        return command == 0x05 ? Frame(station, ok) : std::string();
    }
    case 0x01:
    case 0x06:
        station.edited = true;
        SetMode(station, data);
        return command == 0x06 ? Frame(station, ok) : std::string();
    case 0x03:
        if (blank) return Frame(station, "\x03" + std::string(5, '\xFF'));
        return Frame(station, "\x03" + Frequency(vfo.frequency));
    case 0x04:
        if (blank) return Frame(station, "\x04\xFF");
        return Frame(station, "\x04" + ModeBytes(station));
    case 0x07:
        station.selected = -1;
        return Frame(station, ok);
    case 0x08: {
        int number = -1;
        if (data.size() == 1) number = int(FromBcd(std::uint8_t(data[0])));
        if (data.size() == 2) number = std::uint8_t(data[0]) * 100 + int(FromBcd(std::uint8_t(data[1])));
        station.selected = number;
        station.edited = false;
        const auto found = station.memories->find(number);
        if (found != station.memories->end()) {
            vfo.mode = found->second.mode;
            vfo.attenuator = found->second.attenuator;
            SetFrequency(station, found->second.frequency, false);
        }
        return Frame(station, ok);
    }
    case 0x09:
        if (station.selected < 0) return Frame(station, refused);
        (*station.memories)[station.selected] = vfo;
        return Frame(station, ok);
    case 0x0B:
        if (station.selected < 0) return Frame(station, refused);
        station.memories->erase(station.selected);
        return Frame(station, ok);
    case 0x11:
    case 0x12:
        if (data.empty() && station.type == 98) { // the R75 reads them back
            const int value = station.settings.count(command << 8) ? station.settings[command << 8] : 0;
            return Frame(station, std::string(1, char(command)) + char(value));
        }
        station.settings[command << 8] = std::uint8_t(data[0]);
        if (command == 0x11) vfo.attenuator = data[0] != 0;
        return Frame(station, ok);
    case 0x14:
        if (data.size() < 3) return Frame(station, refused);
        station.settings[command << 8 | sub] =
            std::uint8_t(data[1]) * 100 + int(FromBcd(std::uint8_t(data[2])));
        return Frame(station, ok);
    case 0x15: {
        if (sub != 0x01 && sub != 0x02) return Frame(station, refused);
        const std::uint8_t level = LevelAt(vfo.frequency);
        std::string body = "\x15";
        if (!IsR7100(station.type)) body += char(sub);
        if (sub == 0x01) return Frame(station, body + char(level != 0 ? 0x01 : 0x00));
        return Frame(station, body + char(level / 100) + char(Bcd(level % 100)));
    }
    case 0x16:
        if (data.empty()) return Frame(station, refused);
        if (data.size() == 1 && (sub == 0x02 || sub == 0x12 || sub == 0x22 || sub == 0x40 || sub == 0x41)) {
            const int key = command << 8 | sub;
            const int value = station.settings.count(key) ? station.settings[key] : 0;
            return Frame(station, std::string("\x16", 1) + char(sub) + char(value));
        }
        station.settings[command << 8 | sub] = data.size() > 1 ? std::uint8_t(data[1]) : 0xFF;
        return Frame(station, ok);
    case 0x18:
        station.settings[command << 8] = sub;
        return Frame(station, ok);
    case 0x19:
        return Frame(station, std::string("\x19\x00", 2) + char(station.identity));
    case 0x1A:
        break;
    case 0xE2:
        clone_out_next_ = 0;
        return std::string();
    case 0xE3:
        clone_in_done_ = false;
        return std::string();
    case 0xE4: {
        // address (4 hex), length (2 hex), data, checksum
        if (data.size() < 6) return std::string();
        int address = 0;
        int length = 0;
        for (int i = 0; i < 4; ++i)
            address = address * 16 + HexValue(data[std::size_t(i)]);
        length = HexValue(data[4]) * 16 + HexValue(data[5]);
        for (int i = 0; i < length && address + i < int(image_.size()); ++i)
            image_[std::size_t(address + i)] = std::uint8_t(HexValue(data[std::size_t(6 + 2 * i)]) * 16 +
                                                            HexValue(data[std::size_t(7 + 2 * i)]));
        return std::string();
    }
    case 0xE5:
        clone_in_done_ = true;
        return Frame(station, "\xE6");
    default:
        return Frame(station, refused);
    }

    // 1A: memory contents and bank names.
    if (data.size() < 2) return Frame(station, refused);
    const int bank = int(FromBcd(std::uint8_t(data[1])));
    if (sub == 0x02 || sub == 0x03) {
        if (sub == 0x02) {
            station.banks[bank] = data.substr(2, 5);
            return Frame(station, ok);
        }
        const auto found = station.banks.find(bank);
        const std::string name = found == station.banks.end() ? std::string("     ") : found->second;
        return Frame(station, std::string("\x1A\x03", 2) + char(Bcd(unsigned(bank))) + name);
    }
    if (data.size() < 4) return Frame(station, refused);
    const int number = bank * 1000 + std::uint8_t(data[2]) * 100 + int(FromBcd(std::uint8_t(data[3])));
    if (sub == 0x01) {
        const auto found = station.contents.find(number);
        if (found == station.contents.end()) return Frame(station, refused); // an empty memory
        return Frame(station, std::string("\x1A\x01", 2) + found->second);
    }
    if (sub != 0x00 || data.size() < 5) return Frame(station, refused);
    if (std::uint8_t(data[4]) == 0xFF) {
        station.contents.erase(number);
        station.memories->erase(number);
        return Frame(station, ok);
    }
    std::uint32_t hz = 0;
    if (!ReadFrequency(data, 4, &hz) || data.size() < 11) return Frame(station, refused);
    station.contents[number] = data.substr(1);
    Channel channel{hz, vfo.mode, false};
    Station scratch = station;
    Channel mode_holder;
    scratch.vfo = &mode_holder;
    SetMode(scratch, data.substr(9, 2));
    channel.mode = mode_holder.mode;
    (*station.memories)[number] = channel;
    return Frame(station, ok);
}

std::string CivBusEmulator::CloneBlock(int block) const {
    const int address = block * kCloneBlock;
    unsigned sum = unsigned(address >> 8) + unsigned(address & 0xFF) + unsigned(kCloneBlock);
    std::string text;
    char two[5];
    std::snprintf(two, sizeof two, "%04X", unsigned(address));
    text += two;
    std::snprintf(two, sizeof two, "%02X", unsigned(kCloneBlock));
    text += two;
    for (int i = 0; i < kCloneBlock; ++i) {
        const std::uint8_t byte = image_[std::size_t(address + i)];
        sum += byte;
        std::snprintf(two, sizeof two, "%02X", unsigned(byte));
        text += two;
    }
    std::uint8_t checksum = std::uint8_t(0x100 - (sum & 0xFF));
    if (block == bad_block_) checksum = std::uint8_t(checksum + 1);
    std::snprintf(two, sizeof two, "%02X", unsigned(checksum));
    text += two;
    return text;
}

int CivBusEmulator::UnsolicitedDueMs() {
    for (const Station& station : stations_)
        if (station.streaming) return 0;
    return 5;
}

std::string CivBusEmulator::Unsolicited(std::uint64_t) {
    std::string out;
    if (chatter_ && NowMs() - last_chatter_ >= 20) {
        last_chatter_ = NowMs();
        // A transceive broadcast of a station the PC does not know.
        out += std::string("\xFE\xFE\x00\x99\x00", 5) + Frequency(162400000) + "\xFD";
    }
    for (Station& station : stations_) {
        if (station.type == 116) out += R9500Scan(station);
        if (station.type == 41) out += OptoStream(station);
    }
    if (clone_out_next_ >= 0) {
        Station* r10 = Find(kCloneRadio);
        if (r10 == nullptr) {
            clone_out_next_ = -1;
        } else if (clone_out_next_ * kCloneBlock >= kCloneUsed) {
            out += Frame(*r10, "\xE5");
            clone_out_next_ = -1;
        } else {
            out += Frame(*r10, "\xE4" + CloneBlock(clone_out_next_++));
        }
    }
    return out;
}
