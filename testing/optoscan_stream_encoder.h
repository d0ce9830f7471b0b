// Encoders of the OptoCom's raw control-channel streams, for the decoders' tests and the line
// emulators: a Motorola OSW (sync 0xAC, the rate-1/2 code, 19 x 4 interleave, the XOR mask and
// the 10-bit check) and an EDACS frame (sync, two messages of 28 data and 12 check bits, each
// sent three times with the middle copy inverted). Errors are injected by bit position.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace optoscan_stream {

// Packs bits (most significant first within each byte) into bytes, padding with zeros.
inline std::vector<std::uint8_t> Pack(const std::vector<bool>& bits) {
    std::vector<std::uint8_t> out((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) out[i / 8] = std::uint8_t(out[i / 8] | (0x80 >> (i % 8)));
    return out;
}

inline void Append(std::vector<bool>* bits, std::uint64_t value, int count) {
    for (int n = count - 1; n >= 0; --n)
        bits->push_back(((value >> n) & 1) != 0);
}

// The 76 line bits of one OSW after its sync byte; `wrong` flips the given data bits (0..37)
// before the code is applied, as a channel error on those data bits would.
inline std::vector<bool> MotorolaOsw(std::uint16_t address, std::uint16_t command,
                                     std::initializer_list<int> wrong = {}) {
    std::uint16_t table[27];
    std::uint16_t e = 0x1B7;
    for (auto& entry : table) {
        entry = e;
        e = std::uint16_t((e >> 1) ^ ((e & 1) ? 0x225 : 0));
    }
    bool d[38] = {};
    for (int i = 0; i < 16; ++i)
        d[i] = (address >> (15 - i)) & 1;
    for (int i = 0; i < 11; ++i)
        d[16 + i] = (command >> (10 - i)) & 1;
    std::uint16_t check = 0;
    for (int i = 0; i < 27; ++i)
        if (d[i]) check ^= table[i];
    for (int i = 0; i < 10; ++i)
        d[27 + i] = (check >> (9 - i)) & 1;
    for (int i = 0; i < 32; ++i)
        d[i] = d[i] ^ (((0x4D581C33u >> i) & 1) != 0);
    for (int i = 0; i < 6; ++i)
        d[32 + i] = d[32 + i] ^ (((0x1Bu >> i) & 1) != 0);
    bool coded[76];
    for (int i = 0; i < 38; ++i) {
        coded[2 * i] = d[i];
        coded[2 * i + 1] = d[i] ^ (i > 0 && d[i - 1]);
    }
    for (int w : wrong)
        coded[2 * w] = !coded[2 * w];
    std::vector<bool> line(76);
    for (int k = 0; k < 76; ++k) {
        const int at = k < 19   ? 4 * k
                       : k < 38 ? 4 * (k - 19) + 1
                       : k < 57 ? 4 * (k - 38) + 2
                                : 4 * (k - 57) + 3;
        line[std::size_t(k)] = coded[at];
    }
    return line;
}

inline std::vector<std::uint8_t> MotorolaStream(std::uint16_t address, std::uint16_t command,
                                                std::initializer_list<int> wrong = {}) {
    std::vector<bool> bits;
    Append(&bits, 0x00, 8);
    Append(&bits, 0xAC, 8);
    const std::vector<bool> osw = MotorolaOsw(address, command, wrong);
    bits.insert(bits.end(), osw.begin(), osw.end());
    Append(&bits, 0, 12);
    return Pack(bits);
}

// The 40-bit EDACS word (28 data bits, 12 check bits) of a message.
inline std::uint64_t EdacsWord(std::uint32_t data) {
    std::uint16_t e = 0x7D7;
    std::uint16_t check = 0;
    for (int i = 0; i < 28; ++i) {
        if ((data >> (27 - i)) & 1) check ^= e;
        e = std::uint16_t((e >> 1) ^ ((e & 1) ? 0xA9C : 0));
    }
    return (std::uint64_t(data & 0x0FFFFFFF) << 12) | check;
}

// A frame: sync (inverted or straight), then each message three times (the middle copy
// inverted). `wrong_first` flips bits (39 = the first data bit .. 0) of the first message in
// its first and third copies, so the majority keeps the error.
inline std::vector<std::uint8_t> EdacsStream(std::uint32_t first, std::uint32_t second, bool inverted = false,
                                             std::initializer_list<int> wrong_first = {},
                                             bool dotting = false) {
    std::vector<bool> bits;
    if (dotting) Append(&bits, 0x55555555, 32);
    std::vector<bool> frame;
    Append(&frame, 0x57125555, 32);
    for (int m = 0; m < 2; ++m) {
        std::uint64_t word = EdacsWord(m == 0 ? first : second);
        std::uint64_t bad = word;
        if (m == 0)
            for (int w : wrong_first)
                bad ^= std::uint64_t(1) << w;
        Append(&frame, bad, 40);
        Append(&frame, ~word & 0xFFFFFFFFFFull, 40);
        Append(&frame, bad, 40);
    }
    for (std::size_t i = 0; i < frame.size(); ++i)
        bits.push_back(inverted ? !frame[i] : frame[i]);
    Append(&bits, 0, 8);
    return Pack(bits);
}

// A Motorola system's control channel as the emulated boards at the display send it: a channel
// grant, a talk group and the system's scan marker.
inline std::vector<std::uint8_t> SampleMotorolaSystem() {
    std::vector<std::uint8_t> bytes;
    for (const auto& [address, command] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
             {0x1234, 5}, {0x2345, 0x400 | 100}, {0x4A2F, 811}, {0x4A2F, 776}, {0x2C05, 779}}) {
        const std::vector<std::uint8_t> word = MotorolaStream(address, command);
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    return bytes;
}

// An EDACS system's control channel likewise: a site update and a group call.
inline std::vector<std::uint8_t> SampleEdacsSystem() {
    const std::uint32_t update = (7u << 25) | (3u << 22) | (1u << 15) | (1u << 14) | 0x123;
    const std::uint32_t group = (2u << 25) | (3u << 12) | 0x2AB;
    return EdacsStream(update, group);
}

} // namespace optoscan_stream
